#pragma once

// The workspace creates it when the "live-sessions" bottom tab opens and deletes it when the tab closes:
//
//     auto *view = new SessionsView(rest, live, auth, parent);
//     QObject::connect(view->model(), &SessionsModel::clientChosen, ...); // the workspace decides what follows

#include <QPointer>
#include <QWidget>

class AuthStore;
class ContextMenu;
class DataTable;
class ForceLogoutDialog;
class KitButton;
class LiveChannel;
class PanelFrame;
class QLabel;
class QTimer;
class RefreshButton;
class RestClient;
class SessionCellDelegate;
class SessionsModel;

/// The Live Sessions view ("Live Users"): every signed-in user of the broker as they come and go, and forcing them
/// out one or several at a time.
class SessionsView : public QWidget
{
    Q_OBJECT
public:
    /// `refreshMs`: the reload period; `animationMs`: the confirmation's fade.
    SessionsView(RestClient &rest, LiveChannel &live, AuthStore &auth, QWidget *parent = nullptr, int refreshMs = 60000,
                 int animationMs = 160);
    ~SessionsView() override;

    SessionsModel *model() const { return m_model; }
    PanelFrame *panel() const { return m_panel; }
    DataTable *table() const { return m_table; }
    ContextMenu *contextMenu() const { return m_menu; }
    /// The open confirmation; null when none is open.
    ForceLogoutDialog *dialog() const;

    /// The context menu of a row at a point of the window.
    void openContextMenu(const QString &sessionId, const QPoint &windowPos);
    /// The confirmation for these sessions (nothing without SESSION_MANAGE).
    void confirmForceLogout(const QStringList &sessionIds, bool fromSelection);

private:
    void buildActions();
    QWidget *buildContent();
    QWidget *buildFooter();
    void showState();

    SessionsModel *m_model = nullptr;
    int m_animationMs;
    PanelFrame *m_panel = nullptr;
    KitButton *m_forceButton = nullptr;
    RefreshButton *m_refresh = nullptr;
    QLabel *m_error = nullptr;
    DataTable *m_table = nullptr;
    SessionCellDelegate *m_delegate = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_selected = nullptr;
    QTimer *m_spinTimer = nullptr;
    ContextMenu *m_menu = nullptr;
    QPointer<ForceLogoutDialog> m_dialog;
};
