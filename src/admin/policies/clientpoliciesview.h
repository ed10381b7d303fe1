#pragma once

// Usage (workspace, tab `client-policy`): new ClientPoliciesView(rest, auth, parent). It loads the policies and the
// exchange list when constructed; destroy it when the tab closes.

#include "admin/policies/policieslistwidget.h"
#include "admin/policies/policyeditorwindow.h"

#include <QPointer>
#include <QWidget>

class AuthStore;
class KitButton;
class PanelFrame;
class PoliciesModel;
class QLabel;
class RestClient;

/// The Client Policies view: the trading policies with their status, segments, brokerage and trade types, and the
/// full policy editor.
class ClientPoliciesView : public QWidget
{
    Q_OBJECT
public:
    /// `animationMs`: dialogs; the two delays are the editor's ("Saved!" time, search pause).
    ClientPoliciesView(RestClient &rest, AuthStore &auth, QWidget *parent = nullptr,
                       int animationMs = DialogWindow::defaultAnimationMs,
                       int savedMs = PolicyEditorModel::savedShownMs, int searchMs = PolicyEditorModel::searchDelayMs);
    ~ClientPoliciesView() override;

    PoliciesModel *policies() const { return m_policies; }
    PanelFrame *frame() const { return m_frame; }
    PoliciesListWidget *list() const { return m_list; }
    PolicyEditorWindow *editor() const { return m_editor; }
    DialogWindow *deleteDialog() const { return m_deleteDialog; }
    QLabel *footerLabel() const { return m_total; }

    /// nullopt: a new policy.
    void openEditor(std::optional<qint64> policyId);

private:
    void buildFrame();
    void askDelete();
    void updateFooter();

    RestClient &m_rest;
    bool m_canManage;
    int m_animationMs;
    int m_savedMs;
    int m_searchMs;
    QString m_section = QStringLiteral("brokerage");
    PoliciesModel *m_policies;
    PanelFrame *m_frame = nullptr;
    KitButton *m_refresh = nullptr;
    QLabel *m_total = nullptr;
    PoliciesListWidget *m_list = nullptr;
    QPointer<PolicyEditorWindow> m_editor;
    QPointer<DialogWindow> m_deleteDialog;
};
