#pragma once

// The workspace creates it when the "pending-withdrawal" or "pending-deposit" bottom tab opens and deletes it when
// the tab closes:
//
//     auto *view = new WalletQueueView(rest, live, auth, WalletQueueModel::Kind::Withdrawals, parent);
//     QObject::connect(view->model(), &WalletQueueModel::clientChosen, ...); // the workspace decides what follows

#include "admin/wallet/walletcelldelegate.h"
#include "app/wallet/walletqueuemodel.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

class AuthStore;
class DataTable;
class LiveChannel;
class PanelFrame;
class QLabel;
class RefreshButton;
class RestClient;
class WalletDecisionDialog;

/// A pending withdrawals or deposits queue: the requests waiting for a staff decision, kept current by the wallet
/// topic, each approved or rejected in a dialog; withdrawals expand to their full details and copy them.
class WalletQueueView : public QWidget
{
    Q_OBJECT
public:
    WalletQueueView(RestClient &rest, LiveChannel &live, AuthStore &auth, WalletQueueModel::Kind kind,
                    QWidget *parent = nullptr, int animationMs = 160);
    ~WalletQueueView() override;

    WalletQueueModel *model() const { return m_model; }
    PanelFrame *panel() const { return m_panel; }
    DataTable *table() const { return m_table; }
    WalletCellDelegate *delegate() const { return m_delegate; }
    /// The open decision dialog; null when none is open.
    WalletDecisionDialog *dialog() const;

    /// Where a button of a request's actions cell is drawn, in the table viewport's coordinates (null when the row
    /// or the button is not there).
    QRect actionRect(qint64 id, WalletCellDelegate::Action action) const;
    /// Opens the decision dialog for a request (nothing without FINANCE_MANAGE).
    void askDecision(qint64 id, bool approve);
    /// Puts a withdrawal's details on the clipboard.
    void copyDetails(qint64 id);

private:
    void buildActions();
    QWidget *buildTable();
    QWidget *buildFooter();
    void showState();
    void onAction(const QString &rowId, WalletCellDelegate::Action action);

    WalletQueueModel *m_model = nullptr;
    int m_animationMs;
    PanelFrame *m_panel = nullptr;
    RefreshButton *m_refresh = nullptr;
    DataTable *m_table = nullptr;
    WalletCellDelegate *m_delegate = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_total = nullptr;
    QPointer<WalletDecisionDialog> m_dialog;
};
