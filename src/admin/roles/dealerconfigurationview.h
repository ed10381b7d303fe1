#pragma once

// Usage (workspace, tab `dealer-policy`): new DealerConfigurationView(rest, auth, parent). It loads roles and the
// permission catalogue when constructed; destroy it when the tab closes.

#include "admin/policies/policieslistwidget.h"
#include "admin/policies/policyeditorwindow.h"
#include "admin/roles/roleeditorwindow.h"
#include "admin/roles/roleslistwidget.h"
#include "ui/kit/dialogwindow.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class AuthStore;
class KitButton;
class PanelFrame;
class PoliciesModel;
class QLabel;
class QToolButton;
class RestClient;
class RolesModel;

/// The Dealer Configuration view: the roles mode lists and edits roles; the margins mode edits trading policies.
class DealerConfigurationView : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { Roles, Margins };

    /// `closeDelayMs`: how long the role editor shows its success text before closing; `animationMs`: dialogs.
    DealerConfigurationView(RestClient &rest, AuthStore &auth, QWidget *parent = nullptr, int closeDelayMs = 1200,
                            int animationMs = 160);
    ~DealerConfigurationView() override;

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    RolesModel *rolesModel() const { return m_roles; }
    PanelFrame *frame() const { return m_frame; }
    RolesListWidget *rolesList() const { return m_list; }
    RoleEditorWindow *roleEditor() const { return m_editor; }
    PoliciesModel *policiesModel() const { return m_policies; }
    PoliciesListWidget *policiesList() const { return m_policyList; }
    PolicyEditorWindow *policyEditor() const { return m_policyEditor; }
    DialogWindow *deleteDialog() const { return m_deleteDialog; }

    void openRoleEditor(std::optional<qint64> roleId);
    void askDeleteRole(qint64 roleId);
    /// The margins mode's editor; nullopt: a new policy.
    void openPolicyEditor(std::optional<qint64> policyId);
    void refresh();

private:
    QWidget *buildSwitch();
    void showMode();
    QWidget *buildMargins();
    void updateBusy();
    void updateFooter();

    RestClient &m_rest;
    AuthStore &m_auth;
    int m_closeDelayMs;
    int m_animationMs;
    Mode m_mode = Mode::Roles;
    QString m_rolesSearch;
    QString m_marginsSearch;
    QString m_editorTab = QStringLiteral("config");
    RolesModel *m_roles;
    PoliciesModel *m_policies;
    bool m_canManagePolicies;
    QString m_policyTab = QStringLiteral("settings");
    QString m_policySection = QStringLiteral("brokerage");
    PanelFrame *m_frame = nullptr;
    QToolButton *m_rolesSwitch = nullptr;
    QToolButton *m_marginsSwitch = nullptr;
    KitButton *m_newButton = nullptr;
    KitButton *m_refreshButton = nullptr;
    QLabel *m_total = nullptr;
    QPointer<RolesListWidget> m_list;
    QPointer<RoleEditorWindow> m_editor;
    QPointer<PoliciesListWidget> m_policyList;
    QPointer<PolicyEditorWindow> m_policyEditor;
    QPointer<DialogWindow> m_deleteDialog;
    qint64 m_deleteId = 0;
};
