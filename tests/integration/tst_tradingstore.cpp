// The trading data store against the demo broker: a client and a dealer follow an account live (REST loads, the
// per-client topics, quotes over the live channel) while orders are placed over REST.

#include "app/trading/tradingstore.h"
#include "net/auth/authstore.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"

#include "accessfixture.h"
#include "demobrokerprocess.h"
#include "signedinrun.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <cmath>

namespace {

constexpr int kWaitMs = 20000;

/// One signed-in run: REST client, sign-in, live channel and the store, built the way the terminal builds them.
struct Run : SignedInRun
{
    Run(DemoBrokerProcess &broker, TestSettings &settings)
        : SignedInRun(broker, &settings)
    {
    }

    bool waitLoaded(int positions)
    {
        return QTest::qWaitFor([&] { return !store->loading() && store->positions().size() == positions; }, kWaitMs);
    }

    std::optional<Position> position(const QString &symbol) const
    {
        for (const Position &p : store->positions()) {
            if (p.symbol == symbol)
                return p;
        }
        return std::nullopt;
    }

    bool hasOrder(const QString &symbol) const
    {
        for (const Order &o : store->orders()) {
            if (o.symbol == symbol)
                return true;
        }
        return false;
    }

    /// After a quote batch, the summary's floating P&L is the one of the positions over the stored quotes.
    bool figuresFollowQuotes() const
    {
        if (!store->balance())
            return false;
        const AccountSummary s = *store->balance();
        return std::abs(s.totalPnl - store->positionsPnl()) < 1e-6 &&
            std::abs(s.equity - (s.balance + s.credit + s.totalPnl)) < 1e-6;
    }

    /// Waits for the next quote batch and checks the figures at the moment it was applied.
    bool nextBatchFollowsQuotes()
    {
        std::optional<bool> consistent;
        const auto connection = QObject::connect(store, &TradingStore::ticksChanged, store, [&] {
            if (!consistent)
                consistent = figuresFollowQuotes();
        });
        (void)QTest::qWaitFor([&] { return consistent.has_value(); }, kWaitMs);
        QObject::disconnect(connection);
        return consistent.value_or(false);
    }
};

QJsonObject marketOrder(const QString &symbol, double quantity)
{
    return QJsonObject{{"symbol", symbol},
                       {"exchange", "NSE"},
                       {"side", "BUY"},
                       {"type", "MARKET"},
                       {"productType", "NRML"},
                       {"quantity", quantity},
                       {"clientRequestId", QUuid::createUuid().toString(QUuid::WithoutBraces)}};
}

} // namespace

class TestTradingStoreLive : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    std::unique_ptr<TestSettings> m_settings;

    /// Places a market order for client1 with its own token and checks the broker took it.
    void placeAsClient(const QString &token, const QString &symbol)
    {
        const auto reply = m_broker->api("POST", QStringLiteral("/trader/orders"), marketOrder(symbol, 2), token);
        QVERIFY2(reply.success(), qPrintable(reply.message()));
    }

    /// The position of `symbol` arrives live, sounds once, and is revalued by its quotes.
    void followNewPosition(Run &run, const QString &symbol)
    {
        QTRY_VERIFY_WITH_TIMEOUT(run.position(symbol).has_value(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(run.hasOrder(symbol), kWaitMs);
        QCOMPARE(run.sounds.played.count(QStringLiteral("position_new")), 1);
        const qint64 token = run.position(symbol)->instrumentToken;
        QVERIFY(token != 0);
        // Its instrument was asked for: quotes for it arrive and revalue it.
        QTRY_VERIFY_WITH_TIMEOUT(run.store->tick(token) != nullptr, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(run.position(symbol)->ltp == run.store->tick(token)->ltp, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            std::abs(run.position(symbol)->pnl - run.position(symbol)->pnlAt(run.store->tick(token))) < 1e-6, kWaitMs);
        QVERIFY(run.nextBatchFollowsQuotes());
        QCOMPARE(run.forcedLogouts(), 0);
    }

private Q_SLOTS:
    void init()
    {
        m_broker = std::make_unique<DemoBrokerProcess>(
            QStringList{QStringLiteral("--tick-interval-ms"), QStringLiteral("100")});
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_settings = std::make_unique<TestSettings>();
    }

    void cleanup()
    {
        m_settings.reset();
        m_broker.reset();
    }

    void clientFollowsOwnAccount()
    {
        Run run(*m_broker, *m_settings);
        QVERIFY(run.signIn(QStringLiteral("client1"), QStringLiteral("Client@123")));
        QCOMPARE(run.store->selectedClientId(), run.auth->user()->idText());
        QCOMPARE(run.store->selectedClientName(), QStringLiteral("client1"));
        QVERIFY(run.waitLoaded(4));
        QVERIFY(run.store->error().isEmpty());
        QVERIFY(!run.store->orders().isEmpty());
        QCOMPARE(run.sounds.played.count(QStringLiteral("client_select")), 1);

        // The seeded positions' quotes stream in and the account figures follow them.
        QVERIFY(run.nextBatchFollowsQuotes());

        placeAsClient(run.settings->readToken(), QStringLiteral("INFY"));
        followNewPosition(run, QStringLiteral("INFY"));
    }

    void staffRestoresLastClientAndFollowsIt()
    {
        {
            Run first(*m_broker, *m_settings);
            QVERIFY(first.signIn(QStringLiteral("dealer1"), QStringLiteral("Dealer@123")));
            QVERIFY(!first.store->hasSelectedClient());
            // Picked in the navigator.
            first.store->setSelectedClient(QJsonValue(QStringLiteral("client-101")), QStringLiteral("client1"));
            QVERIFY(first.waitLoaded(4));
        }
        m_settings->reopen(); // the next run

        Run run(*m_broker, *m_settings);
        QSignalSpy initialized(run.store, &TradingStore::clientInitialized);
        QVERIFY(run.signIn(QStringLiteral("dealer1"), QStringLiteral("Dealer@123")));
        QVERIFY(!initialized.isEmpty() || initialized.wait(kWaitMs));
        QCOMPARE(run.store->selectedClientId(), QStringLiteral("101"));
        QCOMPARE(run.store->selectedClientName(), QStringLiteral("client1"));
        QVERIFY(run.waitLoaded(4));
        QVERIFY(run.store->listenedDestinations().contains(QStringLiteral("/topic/user/101/positions")));

        const QString clientToken = m_broker->login(QStringLiteral("client1"), QStringLiteral("Client@123"));
        QVERIFY(!clientToken.isEmpty());
        placeAsClient(clientToken, QStringLiteral("TCS"));
        followNewPosition(run, QStringLiteral("TCS"));
    }

    void staffLastClientOutOfReachIsDiscarded()
    {
        // A saved client that the dealer's list does not hold.
        m_settings->store->saveLastClient(LastClient{QStringLiteral("999999"), QStringLiteral("nobody")});
        Run run(*m_broker, *m_settings);
        QSignalSpy initialized(run.store, &TradingStore::clientInitialized);
        QVERIFY(run.signIn(QStringLiteral("dealer1"), QStringLiteral("Dealer@123")));
        QVERIFY(!initialized.isEmpty() || initialized.wait(kWaitMs));
        QVERIFY(!run.store->hasSelectedClient());
        QVERIFY(!m_settings->store->readLastClient().has_value());
    }
};

QTEST_MAIN(TestTradingStoreLive)
#include "tst_tradingstore.moc"
