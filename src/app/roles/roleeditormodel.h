#pragma once

#include "app/roles/rolerecord.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QTimer;
class RestClient;

/// The rules of the role editor: the normalised name, the ticked codes by group, saving and the timed close.
class RoleEditorModel : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultCloseDelayMs = 1200;

    /// `userHolds` tells whether the signed-in user holds a code: codes of the role the user lacks start unticked.
    RoleEditorModel(RestClient &rest, std::function<bool(const QString &)> userHolds, QStringList catalogue,
                    std::optional<RoleRecord> role, int closeDelayMs = defaultCloseDelayMs, QObject *parent = nullptr);

    bool isNew() const { return !m_role.has_value(); }
    std::optional<qint64> roleId() const { return m_role ? std::optional<qint64>(m_role->id) : std::nullopt; }
    QString title() const;
    bool nameReadOnly() const;

    /// Upper case, every blank turned into "_".
    static QString normalizeName(const QString &typed);
    QString name() const { return m_name; }
    void setName(const QString &typed);
    QString description() const { return m_description; }
    void setDescription(const QString &text) { m_description = text; }

    const QStringList &catalogue() const { return m_catalogue; }
    bool isTicked(const QString &code) const { return m_ticked.contains(code); }
    void setTicked(const QString &code, bool ticked);
    /// Ticked codes, catalogue codes first in catalogue order, then any others.
    QStringList tickedCodes() const;

    int groupIndex() const { return m_group; }
    void setGroupIndex(int index);
    QStringList groupCodes(int index) const;
    /// Every catalogue code of the group is ticked (and it has some).
    bool groupAllTicked(int index) const;
    /// "Select Group" ticks every code of the group; "Deselect Group" (all ticked) unticks them all.
    void toggleGroup(int index);
    QString groupButtonText(int index) const;

    QJsonObject body() const;
    /// Saves; false when nothing was sent (empty name, or a save already running).
    bool save();
    bool saving() const { return m_saving; }
    QString message() const { return m_message; }
    bool messageIsError() const { return m_messageIsError; }

Q_SIGNALS:
    void nameChanged(const QString &name);
    void tickedChanged();
    void groupChanged(int index);
    void savingChanged(bool saving);
    void messageChanged();
    /// The role was saved: the list reloads.
    void saved();
    /// The close delay after a save ran out.
    void closeRequested();

private:
    void setMessage(const QString &text, bool isError);
    void setSaving(bool saving);

    RestClient &m_rest;
    QStringList m_catalogue;
    std::optional<RoleRecord> m_role;
    QString m_name;
    QString m_description;
    QSet<QString> m_ticked;
    int m_group = 0;
    bool m_saving = false;
    QString m_message;
    bool m_messageIsError = false;
    QTimer *m_closeTimer;
};
