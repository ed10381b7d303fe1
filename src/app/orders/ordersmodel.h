#pragma once

#include "model/order.h"
#include "net/live/livesubscription.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class AuthStore;
class Clock;
class KitTableModel;
class RestClient;
class RestPath;
class TradingStore;
class LiveChannel;

/// The logic of the orders view: its own list of the account's orders (loaded on account change, by the user,
/// every few seconds and shortly after each live order message), the working orders as table rows, and cancel,
/// accept and modify of one order.
class OrdersModel : public QObject
{
    Q_OBJECT
public:
    enum Column {
        IdColumn,
        ScriptColumn,
        SideColumn,
        TypeColumn,
        ProductColumn,
        QuantityColumn,
        OrderPriceColumn,
        CurrentPriceColumn,
        StopLossColumn,
        TakeProfitColumn,
        TimeColumn,
        StatusColumn,
        ColumnCount
    };
    /// The action buttons of an order's status cell.
    enum Action { NoAction = 0, AcceptAction = 1, ModifyAction = 2, CancelAction = 4 };
    Q_DECLARE_FLAGS(Actions, Action)

    /// How a load shows itself: with the table's loading state, with the refresh button turning, or not at all.
    enum class LoadMode { Loading, Refresh, Silent };

    OrdersModel(RestClient &rest, TradingStore &store, AuthStore &auth, LiveChannel &live, const Clock &clock,
                int refreshMs = 5000, int afterMessageMs = 300, QObject *parent = nullptr);
    ~OrdersModel() override;

    // The account of the view: a client's own id, or the active client's clean id for staff; empty when none.
    QString account() const { return m_account; }
    bool hasAccount() const { return !m_account.isEmpty(); }
    bool isClient() const;
    static QString title() { return QStringLiteral("Pending Orders"); }
    QString subtitle() const;
    static QString hintText() { return QStringLiteral("Double-click a client in the Navigator to view orders"); }

    /// The periodic refresh and the live listener run only while the view is shown (and has an account).
    void setShown(bool shown);
    bool isShown() const { return m_shown; }
    bool isFollowingLive() const { return m_ordersSub.isActive(); }
    bool isRefreshTimerActive() const { return m_refreshTimer.isActive(); }

    /// The listener of the account's orders topic (public so recorded messages can be replayed): a load follows
    /// shortly after, one for a whole burst of messages.
    void handleOrdersMessage(const QJsonValue &message);

    /// Loads the account's orders (nothing without an account).
    void load(LoadMode mode);
    /// A load with the table's loading state under way.
    bool loading() const { return m_loading; }
    /// A load started by the user or with the loading state is under way (the refresh button turns).
    bool refreshing() const { return m_loading || m_refreshing; }

    /// Every loaded order, newest first.
    const QList<Order> &orders() const { return m_orders; }
    /// The orders with a working status that pass the filter, newest first.
    QList<Order> shownOrders() const;
    std::optional<Order> orderById(qint64 id) const;
    KitTableModel *table() const { return m_table; }
    static QString rowKey(const Order &order, int index);
    std::optional<Order> orderForRow(const QString &rowKey) const;

    QString filter() const { return m_filter; }
    void setFilter(const QString &text);
    QString emptyText() const;

    int workingCount() const;
    int partiallyFilledCount() const;
    QString footerText() const;
    QString partiallyFilledText() const;

    /// Buttons for an order status: only "PENDING", "OPEN" and "TRIGGER_PENDING" have any; accept is for staff.
    static Actions actionsFor(const QString &status, bool client);
    Actions actionsFor(const Order &order) const { return actionsFor(order.status, isClient()); }
    /// The current price of an order: the quote of its token with a last price, else the last price of a quote
    /// for its symbol; nullopt when none.
    std::optional<double> currentPrice(const Order &order) const;

    static QString cancelTitle() { return QStringLiteral("Cancel Order?"); }
    static QString cancelMessage(const Order &order);
    static QString acceptTitle() { return QStringLiteral("Accept & Execute Order?"); }
    static QString acceptMessage(const Order &order);
    /// The endpoint the modify window sends the change to.
    static QString modifyEndpoint(qint64 orderId, bool client);

    void cancelOrder(qint64 id);
    void acceptOrder(qint64 id);
    bool busy() const { return m_busy; }
    /// The error toast's text; empty when none is shown.
    QString error() const { return m_error; }
    void clearError();

    /// The list in an orders answer: data.content, else content, else data, else the body; else empty.
    static QList<Order> ordersFromAnswer(const QJsonValue &body);
    /// "{UTC date 30 days before today}T00:00:00" and "{UTC date today}T23:59:59".
    static QString startDate(const QDateTime &now);
    static QString endDate(const QDateTime &now);

Q_SIGNALS:
    /// Anything besides the table cells changed (account, sub-title, counts, loading, busy, filter).
    void changed();
    void errorChanged(const QString &error);

private:
    void accountMaybeChanged();
    void updateFollowing();
    void rebuild();
    void setBusy(bool busy);
    void setError(const QString &error);
    void runAction(const RestPath &path, const QString &fallback);

    RestClient &m_rest;
    TradingStore &m_store;
    AuthStore &m_auth;
    LiveChannel &m_live;
    const Clock &m_clock;
    KitTableModel *m_table;

    QString m_account;
    bool m_shown = false;
    QList<Order> m_orders;
    QString m_filter;
    bool m_loading = false;
    bool m_refreshing = false;
    bool m_busy = false;
    QString m_error;

    /// Bumped on every account change; answers for an older account are dropped.
    quint64 m_generation = 0;
    quint64 m_nextLoad = 0;
    quint64 m_appliedLoad = 0;
    quint64 m_loadingLoad = 0;
    quint64 m_refreshLoad = 0;

    QTimer m_refreshTimer;
    QTimer m_messageTimer;
    LiveSubscription m_ordersSub;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(OrdersModel::Actions)
