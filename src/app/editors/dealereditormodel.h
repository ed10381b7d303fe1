#pragma once

#include "app/editors/editormodel.h"
#include "app/editors/noderef.h"

#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class RestClient;

/// The rules of the dealer editor: form values, validation of the shown tab, the create and update bodies, the
/// save and the delete.
class DealerEditorModel : public EditorModel
{
    Q_OBJECT
public:
    struct Form
    {
        QString username;
        QString email;
        QString password;
        QStringList roles; ///< ticked role names
        bool multiSession = false;
    };

    /// `dealer`: the dealer node to edit, nullopt for a new user. `parentNodeId`: for a new user, the dealer node
    /// it was opened on ("dealer-flat-3", or a bare id); empty for none.
    DealerEditorModel(RestClient &rest, std::optional<NodeRef> dealer, const QString &parentNodeId,
                      QObject *parent = nullptr);

    bool isNew() const { return !m_dealer.has_value(); }
    QString userId() const { return m_dealer ? NodeRef::dealerId(m_dealer->id) : QString(); }
    QString title() const;
    QString subtitle() const;
    QString submitLabel() const;

    Form &form() { return m_form; }
    const Form &form() const { return m_form; }
    static Form initialForm(const std::optional<NodeRef> &dealer);
    /// The role names of a staff user record (`roles` holds names or Role records).
    static QStringList recordRoles(const QJsonObject &record);
    /// A role's check box label: the name without a leading "ROLE_".
    static QString roleLabel(const QString &name);

    void setRoleTicked(const QString &name, bool ticked);
    bool isRoleTicked(const QString &name) const { return m_form.roles.contains(name); }

    /// Names of the roles from GET /roles; empty until loaded.
    QStringList availableRoles() const { return m_available; }
    bool rolesLoading() const { return m_rolesLoading; }

    /// The first problem of the fields on tab `tabId` ("common", "security", "permissions"), or empty.
    QString validate(const QString &tabId) const;
    QJsonObject createBody() const;
    QJsonObject updateBody() const;

    void loadRoles();
    /// Validates the tab on display and sends. Returns false when nothing was sent.
    bool save(const QString &tabId);
    /// DELETE /users/{id} (the window asks first).
    void remove();

    QString deleteQuestion() const;

    static QString saveFailureText() { return QStringLiteral("Firm-wide infrastructure fault detected"); }
    static QString deleteFailureText() { return QStringLiteral("Deletion failed. Check for child nodes."); }

Q_SIGNALS:
    void rolesChanged();
    void rolesLoadingChanged(bool loading);
    void formChanged();
    /// Saved or deleted: the opener reloads.
    void done();

private:
    RestClient &m_rest;
    std::optional<NodeRef> m_dealer;
    QString m_parentNodeId;
    Form m_form;
    QStringList m_available;
    bool m_rolesLoading = false;
};
