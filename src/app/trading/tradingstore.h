#pragma once

#include "app/trading/quotebook.h"
#include "model/accountsummary.h"
#include "model/order.h"
#include "model/position.h"
#include "model/risk.h"
#include "model/tick.h"
#include "net/auth/user.h"
#include "net/live/livesubscription.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class AccountList;
class Clock;
class RestClient;
class SettingsStorage;
class LiveChannel;
struct RestResult;

/// The trading picture of the active client (risk, positions, orders, quotes), kept live and revalued on quotes.
class TradingStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString selectedClientId READ selectedClientId NOTIFY selectedClientChanged)
    Q_PROPERTY(QString selectedClientName READ selectedClientName NOTIFY selectedClientChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
public:
    /// The signed-in user, or nullopt when nobody is signed in (read whenever the store needs it).
    using UserProvider = std::function<std::optional<User>()>;

    /// `tickBatchMs` is the quote batching interval: quotes that arrive within it are applied together once.
    /// Quotes come from `quotes`, which also streams the instruments the store asks for; `accounts` tells whether a
    /// staff user may still trade for the client selected last time.
    TradingStore(RestClient &rest, LiveChannel &live, QuoteBook &quotes, AccountList &accounts,
                 SettingsStorage &settings, const Clock &clock, UserProvider currentUser, int tickBatchMs = 150,
                 QObject *parent = nullptr);
    ~TradingStore() override;

    // State.
    std::optional<AccountSummary> balance() const { return m_balance; }
    std::optional<Risk> rawRisk() const { return m_rawRisk; }
    const QList<Position> &positions() const { return m_positions; }
    const QList<Order> &orders() const { return m_orders; }
    /// The latest quote of every token the store follows, for valuation: prices and symbol, without the quote's
    /// time (the quote book keeps that).
    const QHash<qint64, Tick> &ticks() const { return m_ticks; }
    /// The active client's id in clean form; null when none is selected.
    QString selectedClientId() const { return m_selectedClientId; }
    QString selectedClientName() const { return m_selectedClientName; }
    bool hasSelectedClient() const { return !m_selectedClientId.isNull(); }
    /// The account a trading view shows: a signed-in client's own id, else the selected client's (null for none).
    QString viewedAccountId() const;
    bool loading() const { return m_loading; }
    /// "Failed to fetch client data" after a failed load; empty otherwise.
    QString error() const { return m_error; }

    /// The floating P&L of the open positions over the stored quotes (positions without any last price add
    /// nothing).
    double positionsPnl() const;
    /// The quote stored for a token, or nullptr.
    const Tick *tick(qint64 token) const;
    /// How fresh the quotes are (the quote book's feed state).
    const FeedState &feedState() const { return m_quotes.feedState(); }

    /// The bare id of a navigator node id ("client-7", "client-standalone-7") or a plain id (number or text).
    static QString cleanId(const QJsonValue &id);
    static QString cleanId(const QString &id) { return cleanId(QJsonValue(id)); }

    /// Makes that account the active client: previous topics dropped, data cleared, saved as the last client,
    /// loaded and followed live.
    void setSelectedClient(const QJsonValue &id, const QString &name);
    /// At sign-in: a client selects itself; staff get their last client back when it is still accessible.
    void initializeClient();
    /// Asks for the active account's risk figures again (after a correction changed its money), without reloading
    /// positions and orders; a live message that arrives first is simply overwritten by the same figures.
    void refreshRisk();
    /// Drops the active client and its data without touching the saved last client (used at sign-out).
    void clearSelection();
    /// (Re)loads risk, positions and orders of a client.
    void fetchInitialData(const QString &clientId);

    void subscribeToRisk(const QString &clientId);
    void subscribeToOrders(const QString &clientId);
    void subscribeToPositions(const QString &clientId);
    /// Starts listening to quotes (once for the life of the store).
    void subscribeToTicks();
    /// Stops listening to the active client's risk, orders and positions topics.
    void unsubscribeAll();

    /// Merges a batch of quotes and revalues the positions and the account summary once.
    void updateTicks(const QHash<qint64, Tick> &batch);
    /// Asks the server to stream these instruments (an empty list does nothing); the store holds them in the quote
    /// book until the active client changes.
    void subscribeMarketTicks(const QList<qint64> &tokens);

    // The listeners of the live topics (public so recorded messages can be replayed into the store).
    void handleRiskMessage(const QJsonValue &message);
    void handleOrdersMessage(const QJsonValue &message);
    void handlePositionsMessage(const QJsonValue &message);
    /// Queues a quote for the next batch.
    void queueTick(const QJsonValue &message);

    /// The destinations the store listens to now (quotes first when followed, then the client's topics).
    QStringList listenedDestinations() const;

Q_SIGNALS:
    void selectedClientChanged();
    /// A client became the active one (picked, or selected at sign-in); not emitted when the selection is cleared.
    void clientSelected(const QString &clientId);
    /// A position the store did not hold arrived on the live channel.
    void positionOpened(qint64 instrumentToken);
    /// The account summary or the kept risk figures changed.
    void balanceChanged();
    void positionsChanged();
    void ordersChanged();
    /// A batch of quotes was merged.
    void ticksChanged();
    void loadingChanged(bool loading);
    void errorChanged(const QString &error);
    /// initializeClient() has decided (a client selected or not).
    void clientInitialized();
    /// Once after any of the changes above (one per quote batch, message, load or selection).
    void changed();

private:
    enum Change : unsigned {
        NoChange = 0,
        SelectionChange = 1,
        BalanceChange = 2,
        PositionsChange = 4,
        OrdersChange = 8,
        TicksChange = 16,
        LoadingChange = 32,
        ErrorChange = 64
    };
    struct Load;

    void notify(unsigned changes);
    unsigned setLoading(bool loading);
    unsigned setError(const QString &error);
    unsigned clearData();
    void flushTicks();
    void queueQuote(const QuoteBook::Quote &quote);
    bool followsQuotes() const;
    void releaseHeldTokens();
    void finishLoad(const std::shared_ptr<Load> &load);
    QString topicId(const QString &clientId) const;
    bool currentUserIsClient() const;
    qsizetype matchPosition(const Position &incoming) const;
    double lastQuotePrice(qint64 token) const;

    RestClient &m_rest;
    LiveChannel &m_live;
    QuoteBook &m_quotes;
    SettingsStorage &m_settings;
    AccountList &m_accounts;
    const Clock &m_clock;
    UserProvider m_currentUser;

    std::optional<AccountSummary> m_balance;
    std::optional<Risk> m_rawRisk;
    QList<Position> m_positions;
    QList<Order> m_orders;
    QHash<qint64, Tick> m_ticks;
    QString m_selectedClientId;
    QString m_selectedClientName;
    bool m_loading = false;
    QString m_error;

    /// Bumped on every change of the active client; answers of an older generation are dropped.
    quint64 m_generation = 0;
    /// Numbers the loads; an answer older than the last applied load of the same client is dropped.
    quint64 m_loadCounter = 0;
    quint64 m_appliedLoad = 0;
    quint64 m_latestLoad = 0;

    LiveSubscription m_riskSub;
    LiveSubscription m_ordersSub;
    LiveSubscription m_positionsSub;
    quint64 m_quoteListener = 0;
    /// The tokens this store holds in the quote book (asked for since the active client was chosen).
    QSet<qint64> m_heldTokens;
    // Quotes are read when they arrive, so a batch only revalues; the newest quote of a token wins. Both hashes
    // are emptied in place after a batch and keep their storage: freeing them every batch costs more than the
    // revaluation.
    QHash<qint64, Tick> m_pendingTicks;
    QHash<qint64, Tick> m_batch;
    QTimer m_batchTimer;
};
