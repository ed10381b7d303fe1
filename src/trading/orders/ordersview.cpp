/*
 * Shows an account's orders in a framed table and turns button clicks and key presses into modify,
 * cancel or accept requests. OrdersModel holds the data: its changed signal runs refresh, which
 * copies the model's state into the widgets. Delegate clicks and table keys meet in requestAction,
 * which looks the order up again and then either calls the modify callback or stores the order id
 * and action and opens the confirmation. The confirmed handler reads those two fields, so they
 * have to be set before the dialog is asked.
 */
#include "trading/orders/ordersview.h"

#include "app/orders/ordersmodel.h"
#include "app/table/kittablemodel.h"
#include "app/workspace/keymap.h"
#include "trading/orders/orderstatusdelegate.h"
#include "ui/kit/confirmdialog.h"
#include "ui/kit/datatable.h"
#include "ui/kit/hintpage.h"
#include "ui/kit/icons.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/refreshbutton.h"
#include "ui/kit/searchfield.h"
#include "ui/kit/theme.h"
#include "ui/kit/toast.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Builds one icon-and-text pair for the footer. The widget is created without a parent, so the
// caller has to put it into a layout that takes it over.
QWidget *legend(Icons::Name icon, const QColor &color, const QString &text)
{
    auto *w = new QWidget;
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    auto *i = new QLabel(w);
    i->setPixmap(Icons::icon(icon, color).pixmap(QSize(11, 11)));
    l->addWidget(i);
    l->addWidget(new QLabel(text, w));
    return w;
}

} // namespace

OrdersView::OrdersView(RestClient &rest, TradingStore &store, AuthStore &auth, LiveChannel &live, const Clock &clock,
                       OpenModify openModify, QWidget *parent, int refreshMs, int afterMessageMs)
    : QWidget(parent)
    , m_openModify(std::move(openModify))
{
    setObjectName(QStringLiteral("ordersView"));
    // The model comes first because the delegate, the table and the connections below all use it.
    m_vm = new OrdersModel(rest, store, auth, live, clock, refreshMs, afterMessageMs, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panel = new PanelFrame(this);
    m_panel->setObjectName(QStringLiteral("ordersPanel"));
    m_panel->setTitle(OrdersModel::title());
    m_panel->setMaximizable(true);
    layout->addWidget(m_panel);

    m_filter = new SearchField;
    m_filter->setObjectName(QStringLiteral("ordersFilter"));
    m_filter->setPlaceholderText(QStringLiteral("Filter Symbol..."));
    m_panel->addAction(m_filter);
    m_refresh = new RefreshButton(QStringLiteral("Refresh Orders"));
    m_refresh->setObjectName(QStringLiteral("refreshOrdersButton"));
    m_panel->addAction(m_refresh);

    // Page 0 is the table and page 1 the hint. refresh picks the page by these numbers, so the
    // order of the two addWidget calls matters.
    m_stack = new QStackedWidget;
    m_table = new DataTable;
    m_table->setObjectName(QStringLiteral("ordersTable"));
    // The allowed actions are looked up from the model when the delegate asks, not stored per row,
    // so they follow the order's present state. A row with no order behind it gets an empty set.
    m_delegate = new OrderStatusDelegate(m_table, [this](const QModelIndex &index) {
        const std::optional<Order> o = m_vm->orderForRow(m_vm->table()->rowId(index.row()));
        return o ? m_vm->actionsFor(*o) : OrdersModel::Actions();
    });
    m_table->setItemDelegate(m_delegate);
    m_table->setUniformRowHeight(34);
    m_table->setModel(m_vm->table());
    // Lets eventFilter see the table's key presses before the table handles them.
    m_table->installEventFilter(this);
    m_stack->addWidget(m_table);
    auto *hint = new HintPage(OrdersModel::hintText(), QStringLiteral("ordersHint"));
    m_hint = hint->label();
    m_stack->addWidget(hint);
    m_panel->setContent(m_stack);

    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("ordersFooter"));
    auto *fl = new QHBoxLayout(footer);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(18);
    m_total = new QLabel(footer);
    m_total->setObjectName(QStringLiteral("totalPendingLabel"));
    m_partial = new QLabel(footer);
    m_partial->setObjectName(QStringLiteral("partiallyFilledLabel"));
    fl->addWidget(m_total);
    fl->addWidget(m_partial);
    fl->addStretch(1);
    fl->addWidget(legend(Icons::Name::Edit, Theme::accent(), QStringLiteral("Modify Order")));
    fl->addWidget(legend(Icons::Name::Close, Theme::danger(), QStringLiteral("Cancel Order")));
    m_panel->setFooter(footer);

    m_confirm = new ConfirmDialog(this);
    m_confirm->setObjectName(QStringLiteral("orderActionConfirm"));
    m_toast = new Toast(m_panel->body(), 0);
    m_toast->setObjectName(QStringLiteral("ordersErrorToast"));
    m_toast->setCorner(Qt::BottomRightCorner);
    m_toast->setMargins(QMargins(12, 12, 12, 38));

    connect(m_filter, &SearchField::searchChanged, m_vm, &OrdersModel::setFilter);
    connect(m_refresh, &QToolButton::clicked, m_vm, [this] { m_vm->load(OrdersModel::LoadMode::Refresh); });
    connect(m_delegate, &OrderStatusDelegate::actionTriggered, this,
            [this](const QModelIndex &index, OrdersModel::Action action) {
                // The row is turned into an order id at once, since row numbers can shift when the
                // list changes while an id keeps naming the same order.
                if (const std::optional<Order> o = m_vm->orderForRow(m_vm->table()->rowId(index.row())))
                    requestAction(o->id, action);
            });
    connect(m_confirm, &ConfirmDialog::confirmed, this, [this] {
        if (m_pendingAction == OrdersModel::CancelAction)
            m_vm->cancelOrder(m_pendingOrder);
        else if (m_pendingAction == OrdersModel::AcceptAction)
            m_vm->acceptOrder(m_pendingOrder);
        // Both fields are cleared once the request is handed over, so nothing stays pending. If
        // the dialog is closed without confirming they keep their values until the next request
        // overwrites them.
        m_pendingOrder = 0;
        m_pendingAction = 0;
    });
    // An empty error string means there is no error, and takes the toast down.
    connect(m_vm, &OrdersModel::errorChanged, this, [this](const QString &error) {
        if (error.isEmpty())
            m_toast->dismiss();
        else
            m_toast->showError(error);
    });
    connect(m_toast, &Toast::dismissed, m_vm, &OrdersModel::clearError);
    connect(m_vm, &OrdersModel::changed, this, &OrdersView::refresh);
    // Fills the widgets from the model's starting state, without waiting for its first changed
    // signal.
    refresh();
}

OrdersView::~OrdersView()
{
    // The dialog lives on the window, not inside this view.
    delete m_confirm;
}

void OrdersView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_vm->setShown(true);
}

void OrdersView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_vm->setShown(false);
}

void OrdersView::reloadSilently()
{
    m_vm->load(OrdersModel::LoadMode::Silent);
}

void OrdersView::refresh()
{
    const bool account = m_vm->hasAccount();
    m_panel->setSubtitle(m_vm->subtitle());
    m_stack->setCurrentIndex(account ? 0 : 1);
    m_filter->setVisible(account);
    m_refresh->setVisible(account);
    // The footer's parent is hidden rather than the footer itself, so that the strip around it
    // goes as well.
    if (QWidget *holder = m_panel->footer() ? m_panel->footer()->parentWidget() : nullptr)
        holder->setVisible(account);
    // Written only when the texts differ. Typing runs setFilter, and a refresh that follows must
    // not rewrite the field under the user's cursor.
    if (m_filter->text() != m_vm->filter())
        m_filter->setText(m_vm->filter());
    m_table->setLoading(m_vm->loading());
    m_table->setEmptyMessage(m_vm->emptyText());
    m_refresh->setSpinning(m_vm->refreshing());
    m_total->setText(m_vm->footerText());
    m_partial->setText(m_vm->partiallyFilledText());
    m_partial->setVisible(m_vm->partiallyFilledCount() > 0);
}

QRect OrdersView::actionButtonRect(qint64 orderId, int action) const
{
    // Table rows are keyed by the order id as decimal text, so order 42 is looked up as "42". A
    // negative row means the order is not in the table.
    const int row = m_vm->table()->rowOf(QString::number(orderId));
    if (row < 0)
        return QRect();
    const QModelIndex index = m_vm->table()->index(row, OrdersModel::StatusColumn);
    const std::optional<Order> o = m_vm->orderById(orderId);
    if (!o)
        return QRect();
    // Uses the same allowed actions as the delegate's callback, so a button that the order does
    // not offer has no rectangle here and the result is empty.
    for (const auto &[a, rect] : OrderStatusDelegate::buttonRects(m_table->visualRect(index), m_vm->actionsFor(*o))) {
        if (a == action)
            return rect;
    }
    return QRect();
}

bool OrdersView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        // The binding's context is compared again below, so a key that belongs to another context
        // passes on to the table. Within the Orders context, a binding other than ModifyOrder is
        // treated as cancel.
        const auto b = KeyMap::find(KeyContext::Orders, static_cast<QKeyEvent *>(event)->keyCombination());
        const int row = m_table->currentIndex().row();
        if (b && b->context == KeyContext::Orders && row >= 0 && row < m_vm->table()->rowCount()) {
            const qint64 id = m_vm->table()->rowId(row).toLongLong();
            requestAction(id,
                          b->action == KeyAction::ModifyOrder ? OrdersModel::ModifyAction : OrdersModel::CancelAction);
            // The key is consumed even if requestAction turns the request down, so the table does
            // not act on it too.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OrdersView::requestAction(qint64 orderId, int action)
{
    // The order is fetched afresh and its allowed actions checked, because it may have changed or
    // gone since the button was drawn. Keys need this check as well, as they can ask for an action
    // the row does not show.
    const std::optional<Order> o = m_vm->orderById(orderId);
    if (!o || !m_vm->actionsFor(*o).testFlag(OrdersModel::Action(action)))
        return;
    switch (action) {
    case OrdersModel::ModifyAction:
        if (m_openModify)
            m_openModify(*o);
        return;
    case OrdersModel::CancelAction:
        // While the model is busy no new confirmation opens, which also keeps the pending fields
        // from being overwritten. Modify has no such check, as it only hands the order to the
        // callback.
        if (m_vm->busy())
            return;
        m_pendingOrder = orderId;
        m_pendingAction = action;
        m_confirm->ask(OrdersModel::cancelTitle(), OrdersModel::cancelMessage(*o), ConfirmDialog::Severity::Danger);
        return;
    case OrdersModel::AcceptAction:
        if (m_vm->busy())
            return;
        m_pendingOrder = orderId;
        m_pendingAction = action;
        m_confirm->ask(OrdersModel::acceptTitle(), OrdersModel::acceptMessage(*o), ConfirmDialog::Severity::Info);
        return;
    default:
        break;
    }
}
