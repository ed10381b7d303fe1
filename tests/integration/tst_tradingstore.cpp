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

using namespace Qt::Literals::StringLiterals;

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
        const auto reply = m_broker->api("POST", u"/trader/orders"_s, marketOrder(symbol, 2), token);
        QVERIFY2(reply.success(), qPrintable(reply.message()));
    }

    /// The position of `symbol` arrives live, sounds once, and is revalued by its quotes.
    void followNewPosition(Run &run, const QString &symbol)
    {
        QTRY_VERIFY_WITH_TIMEOUT(run.position(symbol).has_value(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(run.hasOrder(symbol), kWaitMs);
        QCOMPARE(run.sounds.played.count(u"position_new"_s), 1);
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
        m_broker = std::make_unique<DemoBrokerProcess>(QStringList{u"--tick-interval-ms"_s, u"100"_s});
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
        QVERIFY(run.signIn(u"client1"_s, u"Client@123"_s));
        QCOMPARE(run.store->selectedClientId(), run.auth->user()->idText());
        QCOMPARE(run.store->selectedClientName(), u"client1"_s);
        QVERIFY(run.waitLoaded(4));
        QVERIFY(run.store->error().isEmpty());
        QVERIFY(!run.store->orders().isEmpty());
        QCOMPARE(run.sounds.played.count(u"client_select"_s), 1);

        // The seeded positions' quotes stream in and the account figures follow them.
        QVERIFY(run.nextBatchFollowsQuotes());

        placeAsClient(run.settings->readToken(), u"INFY"_s);
        followNewPosition(run, u"INFY"_s);
    }

    void staffRestoresLastClientAndFollowsIt()
    {
        {
            Run first(*m_broker, *m_settings);
            QVERIFY(first.signIn(u"dealer1"_s, u"Dealer@123"_s));
            QVERIFY(!first.store->hasSelectedClient());
            // Picked in the navigator.
            first.store->setSelectedClient(QJsonValue(u"client-101"_s), u"client1"_s);
            QVERIFY(first.waitLoaded(4));
        }
        m_settings->reopen(); // the next run

        Run run(*m_broker, *m_settings);
        QSignalSpy initialized(run.store, &TradingStore::clientInitialized);
        QVERIFY(run.signIn(u"dealer1"_s, u"Dealer@123"_s));
        QVERIFY(!initialized.isEmpty() || initialized.wait(kWaitMs));
        QCOMPARE(run.store->selectedClientId(), u"101"_s);
        QCOMPARE(run.store->selectedClientName(), u"client1"_s);
        QVERIFY(run.waitLoaded(4));
        QVERIFY(run.store->listenedDestinations().contains(u"/topic/user/101/positions"_s));

        const QString clientToken = m_broker->login(u"client1"_s, u"Client@123"_s);
        QVERIFY(!clientToken.isEmpty());
        placeAsClient(clientToken, u"TCS"_s);
        followNewPosition(run, u"TCS"_s);
    }

    void staffLastClientOutOfReachIsDiscarded()
    {
        // A saved client that the dealer's list does not hold.
        m_settings->store->saveLastClient(LastClient{u"999999"_s, u"nobody"_s});
        Run run(*m_broker, *m_settings);
        QSignalSpy initialized(run.store, &TradingStore::clientInitialized);
        QVERIFY(run.signIn(u"dealer1"_s, u"Dealer@123"_s));
        QVERIFY(!initialized.isEmpty() || initialized.wait(kWaitMs));
        QVERIFY(!run.store->hasSelectedClient());
        QVERIFY(!m_settings->store->readLastClient().has_value());
    }
};

QTEST_MAIN(TestTradingStoreLive)
#include "tst_tradingstore.moc"
