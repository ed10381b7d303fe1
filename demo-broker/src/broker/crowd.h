#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <random>

class BrokerContext;
struct ClientAccount;
struct Instrument;

/// Seeded clients who trade now and then at a human pace, so that a demo broker's position summaries, risk monitor
/// and activity stream show life: small market and limit orders in lots the exchange allows, cancels, closes, and
/// now and then a deposit or withdrawal request. Busier in the first minutes after the market opens, quiet while
/// every exchange is shut (Indian time). Off unless the broker is started with --crowd.
class Crowd : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        int meanGapMs = 4000;           // one action on average this often across the whole broker
        bool allHours = false;          // act whatever the hour (demos at night, tests)
        std::optional<quint64> seed;    // fixed seed: the same choices every run
        std::function<QDateTime()> now; // UTC clock; default QDateTime::currentDateTimeUtc
        int traders = 10;               // how many of the seeded clients take part
    };

    Crowd(BrokerContext &context, Options options, QObject *parent = nullptr);
    ~Crowd() override;

    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

    /// One action now, whatever the hour; what was done ("client4 BUY 25 SBIN"), empty when nothing could be.
    QString actOnce();
    /// The wait before the next action at `moment`: shorter in the first minutes after 09:15 IST, longer when
    /// only the commodity and currency markets trade, a one-minute look-out while every market is shut.
    int nextGapMs(const QDateTime &moment);

Q_SIGNALS:
    /// A client of the crowd did something (its live pushes have gone out).
    void acted(const QString &what);

private:
    enum class Action { MarketOrder, LimitOrder, Cancel, Close, Deposit, Withdrawal };

    QDateTime now() const;
    void tick();
    bool anyMarketOpen(const QDateTime &moment) const;
    const ClientAccount *pickTrader();
    const Instrument *pickInstrument(const QDateTime &moment);
    double quantityFor(const Instrument &instrument, double price);
    double roundToTick(double price, double tick) const;
    Action pickAction(const ClientAccount &client);

    QString placeOrder(const ClientAccount &client, bool limit);
    QString cancelOrder(const ClientAccount &client);
    QString closePosition(const ClientAccount &client);
    QString requestFunds(const ClientAccount &client, bool deposit);
    int workingOrders(qint64 clientId) const;
    int openPositions(qint64 clientId) const;

    BrokerContext &m_context;
    Options m_options;
    std::mt19937_64 m_rng;
    QList<qint64> m_traders;
    QList<qint64> m_instruments; ///< tokens of the cash stocks and futures the crowd trades
    QTimer m_timer;
    quint64 m_serial = 0;
};
