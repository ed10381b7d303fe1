#pragma once

// The workspace creates it when the "orders" bottom tab opens and deletes it when the tab closes; the modify window
// is opened through the callback, and its success should call reloadSilently():
//     auto *v = new OrdersView(rest, tradingStore, auth, live, clock, [&](const Order &o) { openModify(o); }, parent);

#include "model/order.h"

#include <QWidget>

#include <functional>

class AuthStore;
class Clock;
class ConfirmDialog;
class DataTable;
class OrderStatusDelegate;
class OrdersModel;
class PanelFrame;
class QLabel;
class QStackedWidget;
class RefreshButton;
class RestClient;
class SearchField;
class Toast;
class TradingStore;
class LiveChannel;

/// The bottom-panel view of the account's working orders with modify, cancel and (staff) accept.
class OrdersView : public QWidget
{
    Q_OBJECT
public:
    using OpenModify = std::function<void(const Order &order)>;

    OrdersView(RestClient &rest, TradingStore &store, AuthStore &auth, LiveChannel &live, const Clock &clock,
               OpenModify openModify, QWidget *parent = nullptr, int refreshMs = 5000, int afterMessageMs = 300);
    ~OrdersView() override;

    OrdersModel *viewModel() const { return m_vm; }
    PanelFrame *panel() const { return m_panel; }
    DataTable *table() const { return m_table; }
    ConfirmDialog *confirmDialog() const { return m_confirm; }
    Toast *errorToast() const { return m_toast; }
    QLabel *hintLabel() const { return m_hint; }
    /// Where an order's action button is drawn, in the table viewport's coordinates (empty when it has none).
    QRect actionButtonRect(qint64 orderId, int action) const;

    /// Reloads the list without the loading state (after the modify window's success).
    void reloadSilently();
    /// What the buttons do: modify at once, cancel and accept after their confirmation.
    void requestAction(qint64 orderId, int action);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    /// Enter and Delete on the table's current row: modify and cancel, as the row's buttons do.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    OrdersModel *m_vm = nullptr;
    OpenModify m_openModify;
    PanelFrame *m_panel = nullptr;
    QStackedWidget *m_stack = nullptr;
    DataTable *m_table = nullptr;
    OrderStatusDelegate *m_delegate = nullptr;
    QLabel *m_hint = nullptr;
    SearchField *m_filter = nullptr;
    RefreshButton *m_refresh = nullptr;
    QLabel *m_total = nullptr;
    QLabel *m_partial = nullptr;
    ConfirmDialog *m_confirm = nullptr;
    Toast *m_toast = nullptr;
    qint64 m_pendingOrder = 0;
    int m_pendingAction = 0;
};
