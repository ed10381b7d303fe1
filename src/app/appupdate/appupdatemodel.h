#pragma once

// The workspace creates it with the app update view and deletes it with the view:
//
//     auto *model = new AppUpdateModel(rest, auth.hasPermission(Permission::AppUpdateManage), view);
//     model->load(); // GET /app-updates
//
// The view asks before deleting; the model sends, marks the row busy meanwhile and reports a refusal (failed) for
// the view to show. Without the managing code nothing but the list is ever sent.

#include "app/appupdate/releaseform.h"
#include "app/appupdate/releaserecord.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

class KitTableModel;
class RestClient;
struct RestResult;

/// The logic of the app update view: the broker's release records with their registry rows, the active record and
/// the status texts, the form "New Release Payload" and publishing it, and switching and deleting records.
class AppUpdateModel : public QObject
{
    Q_OBJECT
public:
    /// Columns of the registry, in order.
    enum Column { StatusColumn, VersionColumn, MinColumn, PolicyColumn, DeployedColumn, ActionsColumn };
    using Field = ReleaseForm::Field;

    /// `canManage`: the user holds APP_UPDATE_MANAGE; publishing, switching and deleting are offered and sent only
    /// then.
    AppUpdateModel(RestClient &rest, bool canManage, QObject *parent = nullptr);
    ~AppUpdateModel() override;

    bool canManage() const { return m_canManage; }

    // ---- the registry ----
    /// GET /app-updates; an accepted answer replaces the list, anything else is logged and the list stays. An
    /// answer to an earlier load that comes after a later one is dropped.
    void load();
    bool loading() const { return m_loading; }
    const QList<ReleaseRecord> &records() const { return m_records; }
    std::optional<ReleaseRecord> record(qint64 id) const;
    /// The first record of the list in force.
    std::optional<ReleaseRecord> activeRecord() const;
    KitTableModel *table() const { return m_table; }

    bool isBusy(qint64 id) const { return m_busy.contains(id); }
    /// PUT /app-updates/{id}/toggle with the row busy meanwhile; reloads when accepted. False when nothing was sent
    /// (no managing code, unknown id, or that row busy already).
    bool toggle(qint64 id);
    /// DELETE /app-updates/{id}, as toggle(). The view asks first.
    bool remove(qint64 id);
    /// The record's installer address when it is an http or https address; an empty URL otherwise.
    QUrl payloadUrl(qint64 id) const;

    // ---- the form ----
    const ReleaseForm &form() const { return m_form; }
    void setText(Field field, const QString &text);
    void setForceUpdate(bool on);
    /// A code field shown as the number it reads as (when the field is left).
    void settleCode(Field field);
    bool publishing() const { return m_publishing; }
    /// The footer button: enabled unless a publication runs or "Version String" is empty.
    bool canPublish() const { return m_canManage && !m_publishing && !m_form.latestVersion.isEmpty(); }
    /// The footer button: POST /app-updates with the form's values; accepted resets the form and reloads.
    bool publish();
    /// Enter in a field: the form's marks first (invalidField names the first one not met), then publish().
    bool submit();

    // ---- texts ----
    static QString title() { return QStringLiteral("App Distribution & Version Control"); }
    static QString subtitle() { return QStringLiteral("Core Trading System Deployment Management"); }
    static QString formTitle() { return QStringLiteral("New Release Payload"); }
    static QString latestGroup() { return QStringLiteral("Target Latest Version"); }
    static QString minimumGroup() { return QStringLiteral("Minimum Compatibility Threshold"); }
    static QString caption(Field field);
    static QString placeholder(Field field);
    static QString forceCaption() { return QStringLiteral("Force Installation"); }
    static QString forceNote() { return QStringLiteral("Block all older versions immediately"); }
    static QString publishLabel() { return QStringLiteral("Deploy & Publish Release"); }
    static QString registryTitle() { return QStringLiteral("Deployment Registry"); }
    QString totalText() const { return QStringLiteral("Total Records: %1").arg(m_records.size()); }
    static QString emptyText() { return QStringLiteral("No Deployment History Found"); }
    /// "POLICY ACTIVE" while a record is in force, else "STALE STATE".
    QString statusText() const;
    /// "Active: v{latestVersion} (Code {latestVersionCode})" of the active record, or "No Policy Deployed".
    QString footerText() const;
    static QString viewPayloadTitle() { return QStringLiteral("View Payload"); }
    static QString deleteRecordTitle() { return QStringLiteral("Delete Record"); }
    static QString deleteConfirmTitle() { return QStringLiteral("Delete Release Record"); }
    static QString deleteConfirmMessage()
    {
        return QStringLiteral("Are you sure you want to permanently delete this release payload record? This action "
                              "cannot be undone.");
    }
    static QString publishFailedTitle() { return QStringLiteral("Publication Failed"); }
    static QString toggleFailedTitle() { return QStringLiteral("Operation Failed"); }
    static QString deleteFailedTitle() { return QStringLiteral("Delete Failed"); }
    /// "Deployed At": the short date and time of the system's format, or "---".
    static QString deployedText(const QString &createdAt);

Q_SIGNALS:
    /// The list, the busy marks or the loading state changed (the registry rows are already updated).
    void changed();
    /// A value of the form or the publishing state changed.
    void formChanged();
    /// Publishing from a field stopped at this field's mark.
    void invalidField(AppUpdateModel::Field field);
    /// The record was published; the form shows the defaults again and the list reloads.
    void published();
    /// A call failed: the dialog's title and the error text.
    void failed(const QString &title, const QString &message);

private:
    void setBusy(qint64 id, bool busy);
    void rebuildRows();
    /// Reloads when accepted; alerts `title` when the call failed; a 2xx refusal changes and shows nothing.
    bool settled(const RestResult &r, const QString &title, const char *what);

    RestClient &m_rest;
    bool m_canManage;
    KitTableModel *m_table;
    QList<ReleaseRecord> m_records;
    QSet<qint64> m_busy;
    bool m_loading = true;
    quint64 m_generation = 0;
    ReleaseForm m_form;
    bool m_publishing = false;
};
