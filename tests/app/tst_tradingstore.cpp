// The trading data store against a loopback REST server and a live channel that never connects (its listeners
// stay queued, so registrations can be counted; messages are fed to the store's listeners directly).

#include "app/trading/accountlist.h"
#include "app/trading/tradingstore.h"
#include "app/workspace/soundcues.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"

#include "accessfixture.h"
#include "envelope.h"
#include "fixedclock.h"
#include "loopbackserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

namespace {

// Turns a literal into a value for an answer or a message. A bare null is handled apart because
// QJsonDocument::fromJson accepts only an object or an array at the top level; other malformed
// text aborts the run, so a typing error cannot pass as an empty answer.
QJsonValue json(const char *text)
{
    if (qstrcmp(text, "null") == 0)
        return QJsonValue(QJsonValue::Null);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", text);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// The role name is also the only permission granted here. A test that needs a further code, such
// as CLIENT_READ, has to append it to the user.
User makeUser(const QString &role, qint64 id, const QString &name)
{
    User u;
    u.id = QJsonValue(double(id));
    u.username = name;
    u.role = role;
    u.permissions = {role};
    return u;
}

const char *kRisk = R"({"balance":100000,"creditBalance":5000,"usedMargin":20000,"blockedMargin":1000,
                        "unrealizedPnL":250})";
// The two records differ on purpose: one has a numeric token and ltp, the other a token as text
// and lastPrice. Their own floating P&L is (105 - 100) x 10 + (200 - 190) x 5 = 100, which differs
// from the 250 in kRisk, so a test can tell which source was used.
const char *kPositions = R"([{"id":1,"symbol":"RELIANCE","instrumentToken":256001,"netQuantity":10,
                              "averagePrice":100,"ltp":105,"productType":"NRML"},
                             {"id":2,"symbol":"TCS","instrumentToken":"257285","netQuantity":-5,
                              "averagePrice":200,"lastPrice":190}])";
const char *kOrders = R"([{"id":11,"orderId":"11","status":"OPEN","symbol":"A"},
                          {"id":12,"orderId":"12","status":"OPEN","symbol":"B"}])";

// Gives a list of figures as one comma-separated text, so that a failed comparison prints the
// whole list; an empty list gives an empty text.
QString joined(const QList<double> &values)
{
    QStringList out;
    for (double v : values)
        out.append(QString::number(v));
    return out.join(u',');
}

} // namespace

// Each test gets its own server, client, channel and store from init, and sets m_user and the
// answers before it makes the store load. Answers travel over real loopback HTTP and therefore
// arrive through the event loop, while messages and quotes are handed to the store by direct
// calls.
class TestTradingStore : public QObject
{
    Q_OBJECT

    /// The REST answers by path (below /api); absent paths answer 404.
    QHash<QByteArray, LoopbackResponse> m_answers;
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<TestSettings> m_settings;
    std::unique_ptr<RecordingSounds> m_sounds;
    std::unique_ptr<RestClient> m_rest;
    std::unique_ptr<LiveChannel> m_live;
    std::unique_ptr<QuoteBook> m_quotes;
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<AccountList> m_accounts;
    std::unique_ptr<TradingStore> m_store;
    std::unique_ptr<SoundCues> m_cues;
    std::optional<User> m_user;

    // Replaces any earlier answer for the path, which lets a test change what the next load
    // receives. The data must be an object, an array or null, since json() aborts on anything
    // else.
    void answer(const QByteArray &path, const char *data, int status = 200, int delayMs = 0)
    {
        m_answers.insert("/api" + path, LoopbackResponse{status, envelope(json(data)), delayMs});
    }
    // Covers the three paths requested when a staff user loads a client. All three share one
    // delay, so a whole load can be made slower than another.
    void answerClient(const QByteArray &id, int delayMs = 0, const char *risk = kRisk)
    {
        answer("/risk/client/" + id, risk, 200, delayMs);
        answer("/positions/client/" + id, kPositions, 200, delayMs);
        answer("/orders/client/" + id, kOrders, 200, delayMs);
    }
    // Counts what the server has received so far. A request still under way is not included, so a
    // count that should rise needs a QTRY macro or a finished load before it. The query string is
    // not part of the compared path.
    int requestsTo(const QByteArray &path) const
    {
        int n = 0;
        for (const LoopbackRequest &r : m_server->requests())
            n += r.path() == "/api" + path ? 1 : 0;
        return n;
    }
    QList<LoopbackRequest> requestsOf(const QByteArray &path) const
    {
        QList<LoopbackRequest> out;
        for (const LoopbackRequest &r : m_server->requests()) {
            if (r.path() == "/api" + path)
                out.append(r);
        }
        return out;
    }
    // Runs the event loop until the store stops loading, and returns at once if nothing is being
    // loaded. A true result does not mean success: a failed load ends loading too, so callers
    // check error() or the data as well.
    bool waitLoaded()
    {
        return QTest::qWaitFor([this] { return !m_store->loading(); }, 15000);
    }
    /// Staff user, client 7 selected and loaded.
    bool selectSeven()
    {
        m_user = makeUser(QStringLiteral("ROLE_DEALER"), 3, QStringLiteral("dealer1"));
        answerClient("7");
        // The navigator form of the id is passed in, while the answers are registered under plain
        // 7; the load works only if the store strips the prefix first.
        m_store->setSelectedClient(QJsonValue(QStringLiteral("client-7")), QStringLiteral("Seven"));
        // The count of positions catches a load that ended with an error, which waitLoaded alone
        // would let through.
        return waitLoaded() && m_store->positions().size() == 2;
    }
    // Returns a default Position when the id is absent, so a comparison on it fails in the
    // ordinary way instead of reading out of range.
    Position positionWithId(qint64 id) const
    {
        for (const Position &p : m_store->positions()) {
            if (p.id == id)
                return p;
        }
        return {};
    }

private Q_SLOTS:
    void init()
    {
        m_answers.clear();
        m_server = std::make_unique<LoopbackServer>();
        // The table is read when a request arrives, not when the handler is set, so answers added
        // later in a test are used. A path without an answer gets 404 with a null payload.
        m_server->setHandler([this](const LoopbackRequest &r) {
            return m_answers.value(r.path(), LoopbackResponse{404, envelope(QJsonValue())});
        });
        // The store subscribes to quotes after a load; this general answer spares each test from
        // registering one.
        m_answers.insert("/api/market/subscribe", LoopbackResponse{200, envelope(QJsonObject{})});
        m_network = std::make_unique<QNetworkAccessManager>();
        m_settings = std::make_unique<TestSettings>();
        m_sounds = std::make_unique<RecordingSounds>();
        const QString base = m_server->url(QStringLiteral("/api")).toString();
        m_rest = std::make_unique<RestClient>(
            *m_network, [base] { return base; }, [] { return QStringLiteral("token"); }, [] {});
        // No broker: the channel never connects, every registration stays queued.
        m_live =
            std::make_unique<LiveChannel>([] { return QString(); }, [] { return QString(); }, [] { return QString(); });
        // A fixed time makes the date range in the orders query predictable.
        m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 10), QTime(12, 30, 15), Qt::UTC));
        m_user.reset();
        m_quotes = std::make_unique<QuoteBook>(*m_rest, *m_live);
        m_accounts = std::make_unique<AccountList>(*m_rest);
        // The user is fetched through a lambda that reads m_user at each call, so a test may set
        // or replace the user after the store has been built. The other collaborators are passed
        // by reference and have to outlive the store.
        m_store = std::make_unique<TradingStore>(
            *m_rest, *m_live, *m_quotes, *m_accounts, **m_settings, *m_clock, [this] { return m_user; }, 40);
        m_cues = std::make_unique<SoundCues>(*m_sounds);
        // The cues are attached before the test body runs, so that the sound for the very first
        // selection is recorded too.
        m_cues->follow(*m_store);
    }

    // Tears down in reverse order of dependence: the cues follow the store, the store refers to
    // the accounts, quotes, channel and REST client, and the server goes last so that no client is
    // left without its peer. What is not reset here is replaced by the next init.
    void cleanup()
    {
        m_cues.reset();
        m_store.reset();
        m_accounts.reset();
        m_quotes.reset();
        m_live.reset();
        m_rest.reset();
        m_server.reset();
    }

    void cleanId_data()
    {
        // The id is a QJsonValue because it may come as a node name, as plain text or as a number;
        // all forms of one client must give the same text, since paths and topics are built from
        // it.
        QTest::addColumn<QJsonValue>("id");
        QTest::addColumn<QString>("clean");
        QTest::newRow("navigator node") << QJsonValue(QStringLiteral("client-42")) << QStringLiteral("42");
        QTest::newRow("standalone node") << QJsonValue(QStringLiteral("client-standalone-42")) << QStringLiteral("42");
        QTest::newRow("number") << QJsonValue(42) << QStringLiteral("42");
        QTest::newRow("plain text") << QJsonValue(QStringLiteral("42")) << QStringLiteral("42");
        // Only one prefix is removed, so "client-client-9" gives "client-9" and not "9".
        QTest::newRow("only the first prefix")
            << QJsonValue(QStringLiteral("client-client-9")) << QStringLiteral("client-9");
        QTest::newRow("absent") << QJsonValue() << QString();
    }

    void cleanId()
    {
        QFETCH(QJsonValue, id);
        QFETCH(QString, clean);
        QCOMPARE(TradingStore::cleanId(id), clean);
    }

    void selectingAClientLoadsAndFollowsIt()
    {
        QSignalSpy selected(m_store.get(), &TradingStore::selectedClientChanged);
        QVERIFY(selectSeven());
        // One signal for the selection, although three answers arrive after it.
        QCOMPARE(selected.count(), 1);
        QCOMPARE(m_store->selectedClientId(), QStringLiteral("7"));
        QCOMPARE(m_store->selectedClientName(), QStringLiteral("Seven"));
        QVERIFY(m_store->error().isEmpty());

        // Equity is 100000 + 5000 + 250 = 105250. Taking off the used 20000 and the blocked 1000
        // leaves 84250, and the margin level is 105250 / 20000 x 100 = 526.25. Right after a load
        // the P&L is the server's 250, not the 100 that the positions add up to.
        const AccountSummary s = *m_store->balance();
        QCOMPARE(s.balance, 100000.0);
        QCOMPARE(s.credit, 5000.0);
        QCOMPARE(s.totalPnl, 250.0);
        QCOMPARE(s.equity, 105250.0);
        QCOMPARE(s.availableMargin, 84250.0);
        QCOMPARE(s.freeMargin, 84250.0);
        QCOMPARE(s.marginLevel, 526.25);
        QCOMPARE(m_store->rawRisk()->usedMargin, 20000.0);

        QCOMPARE(m_store->positions()[0].ltp, 105.0);
        QCOMPARE(m_store->positions()[1].ltp, 190.0); // lastPrice stands in
        QCOMPARE(m_store->positions()[1].instrumentToken, qint64(257285));
        QCOMPARE(m_store->orders().size(), 2);

        // Selecting also saves the client, with the cleaned id; initializeClient can restore it
        // from there.
        QCOMPARE(m_settings->store->readLastClient()->id, QStringLiteral("7"));
        QCOMPARE(m_settings->store->readLastClient()->name, QStringLiteral("Seven"));
        QCOMPARE(m_sounds->played, QStringList{QStringLiteral("client_select")});
        // The comparison depends on order: the shared ticks topic first, then risk, orders and
        // positions of the client.
        QCOMPARE(m_store->listenedDestinations(),
                 (QStringList{QStringLiteral("/topic/ticks"), QStringLiteral("/topic/user/7/risk"),
                              QStringLiteral("/topic/user/7/orders"), QStringLiteral("/topic/user/7/positions")}));
        QCOMPARE(m_live->queuedCount(), 4);

        // The subscription is sent on its own and may reach the server after loading has ended,
        // hence the wait. Both tokens travel in one request, in the order of the positions, and
        // the one received as text is sent as a number.
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo("/market/subscribe"), 1, 15000);
        QCOMPARE(QJsonDocument::fromJson(requestsOf("/market/subscribe")[0].body).object(),
                 json(R"({"tokens":[256001,257285]})").toObject());
    }

    void changingClientReplacesItsTopics()
    {
        QVERIFY(selectSeven());
        answerClient("8");
        m_store->setSelectedClient(QJsonValue(8), QStringLiteral("Eight"));
        QVERIFY(waitLoaded());
        // Same client again: reloaded, sound again.
        m_store->setSelectedClient(QJsonValue(QStringLiteral("client-standalone-8")), QStringLiteral("Eight"));
        QVERIFY(waitLoaded());

        // No topic of client 7 may remain, otherwise its messages would be merged into the data of
        // client 8.
        QCOMPARE(m_store->listenedDestinations(),
                 (QStringList{QStringLiteral("/topic/ticks"), QStringLiteral("/topic/user/8/risk"),
                              QStringLiteral("/topic/user/8/orders"), QStringLiteral("/topic/user/8/positions")}));
        QCOMPARE(m_live->queuedCount(), 4); // the quote listener stays, one set of client topics
        QCOMPARE(requestsTo("/risk/client/8"), 2);
        // One sound for Seven and two for Eight: choosing the same client again counts as a
        // selection.
        QCOMPARE(m_sounds->played.count(QStringLiteral("client_select")), 3);
    }

    void clientLoadsThroughTraderPaths()
    {
        // A client user is selected as their own account, with id and name taken from the user
        // record. The load goes through the /trader paths, which carry no client id.
        m_user = makeUser(QStringLiteral("ROLE_CLIENT"), 55, QStringLiteral("client55"));
        answer("/trader/risk", kRisk);
        answer("/trader/positions/open", kPositions);
        // The orders come as a page here, with the list under "content", whereas the staff path
        // answers with a bare array.
        answer("/trader/orders", R"({"content":[{"id":1,"orderId":"1","status":"FILLED"}],"totalElements":1})");
        QSignalSpy initialized(m_store.get(), &TradingStore::clientInitialized);
        m_store->initializeClient();
        // The signal is already out when initializeClient returns; it reports that the selection
        // is settled, not that the data has arrived.
        QCOMPARE(initialized.count(), 1);
        QVERIFY(waitLoaded());

        QCOMPARE(m_store->selectedClientId(), QStringLiteral("55"));
        QCOMPARE(m_store->selectedClientName(), QStringLiteral("client55"));
        QCOMPARE(m_store->orders().size(), 1);
        QCOMPARE(m_store->positions().size(), 2);
        // value(0) gives an empty request when none was received, so the checks below fail instead
        // of indexing an empty list.
        const QUrlQuery query(QString::fromLatin1(requestsOf("/trader/orders").value(0).query()));
        QCOMPARE(query.queryItemValue(QStringLiteral("page")), QStringLiteral("0"));
        QCOMPARE(query.queryItemValue(QStringLiteral("size")), QStringLiteral("100"));
        // The range is the 30 days up to the fixed clock: from 10 March 2026, ten days lead back
        // to 28 February and twenty more to 8 February. Full decoding makes the comparison
        // independent of whether the colons were percent-encoded.
        QCOMPARE(query.queryItemValue(QStringLiteral("startDate"), QUrl::FullyDecoded),
                 QStringLiteral("2026-02-08T12:30:15"));
        QCOMPARE(query.queryItemValue(QStringLiteral("endDate"), QUrl::FullyDecoded),
                 QStringLiteral("2026-03-10T12:30:15"));
        // The list of clients is a staff matter; a client user must not cause a request for it.
        QCOMPARE(requestsTo("/clients"), 0);
        QVERIFY(m_store->listenedDestinations().contains(QStringLiteral("/topic/user/55/orders")));
    }

    void staleAnswersNeverOverwriteTheNewClient()
    {
        m_user = makeUser(QStringLiteral("ROLE_DEALER"), 3, QStringLiteral("dealer1"));
        // The old client answers after 300 ms and the new one after 900 ms, so the answers for 7
        // arrive while 8 is selected and still loading, which is when a late answer could do harm.
        answerClient("7", 300, R"({"balance":777})");
        answerClient("8", 900, R"({"balance":888})");
        QList<double> balances;
        // The signal may also be emitted while there is no balance, so only present values are
        // collected. A 777 that was shown briefly and then replaced would still end up in this
        // list.
        connect(m_store.get(), &TradingStore::balanceChanged, this, [&] {
            if (m_store->balance())
                balances.append(m_store->balance()->balance);
        });
        m_store->setSelectedClient(QJsonValue(7), QStringLiteral("Seven"));
        m_store->setSelectedClient(QJsonValue(8), QStringLiteral("Eight"));
        QTRY_VERIFY_WITH_TIMEOUT(m_store->balance().has_value(), 15000);
        QVERIFY(waitLoaded());
        // Exactly one entry: the balance of 7 was never shown, and that of 8 was set once.
        QCOMPARE(joined(balances), QStringLiteral("888"));
        QCOMPARE(m_store->selectedClientId(), QStringLiteral("8"));
    }

    void failedLoadKeepsWhatWasShown()
    {
        QVERIFY(selectSeven());
        // Only the positions call fails; risk and orders still answer normally. One failed
        // positions call is enough to make the load an error, and the data already shown stays.
        answer("/positions/client/7", "{}", 500);
        m_store->fetchInitialData(QStringLiteral("7"));
        // Loading is true as soon as fetchInitialData returns, so the wait below cannot end before
        // the reload has begun.
        QVERIFY(m_store->loading());
        QVERIFY(waitLoaded());
        QCOMPARE(m_store->error(), QStringLiteral("Failed to fetch client data"));
        QCOMPARE(m_store->positions().size(), 2);
        QCOMPARE(m_store->balance()->balance, 100000.0);

        // The next load mends it; a failed orders call only empties the orders.
        answerClient("7");
        // This has to come after answerClient, which would otherwise put the good orders answer
        // back.
        answer("/orders/client/7", "{}", 500);
        m_store->fetchInitialData(QStringLiteral("7"));
        QVERIFY(waitLoaded());
        QVERIFY(m_store->error().isEmpty());
        QVERIFY(m_store->orders().isEmpty());
        QCOMPARE(m_store->positions().size(), 2);
    }

    void riskAnswerWithoutRecordChangesNothing()
    {
        QVERIFY(selectSeven());
        // A null risk record in a successful answer makes the store skip the whole load. The empty
        // positions list that comes with it is not applied either, so both old positions remain,
        // and no error is reported.
        answer("/risk/client/7", "null");
        answer("/positions/client/7", "[]");
        m_store->fetchInitialData(QStringLiteral("7"));
        QVERIFY(waitLoaded());
        QVERIFY(m_store->error().isEmpty());
        QCOMPARE(m_store->positions().size(), 2);
        QCOMPARE(m_store->balance()->balance, 100000.0);
    }

    void positionFormula_data()
    {
        // The expected pnl is (exit price - 100) x quantity, where a long position exits at the
        // bid, a short one at the ask, and ltp stands in for a side that is 0. A long 10 at bid
        // 109 gives 90; a short 10 at ask 111 gives -110.
        QTest::addColumn<double>("netQuantity");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("ltp");
        QTest::addColumn<double>("bid");
        QTest::addColumn<double>("ask");
        QTest::addColumn<double>("pnl");
        QTest::addColumn<double>("total");
        // average price 100 in every row
        QTest::newRow("long exits at the bid") << 10.0 << 0.0 << 110.0 << 109.0 << 111.0 << 90.0 << 90.0;
        QTest::newRow("long without bid exits at ltp") << 10.0 << 0.0 << 110.0 << 0.0 << 111.0 << 100.0 << 100.0;
        QTest::newRow("short exits at the ask") << -10.0 << 0.0 << 110.0 << 109.0 << 111.0 << -110.0 << -110.0;
        QTest::newRow("short without ask exits at ltp") << -10.0 << 0.0 << 90.0 << 89.0 << 0.0 << 100.0 << 100.0;
        // The sign is taken from the quantity actually used: 5 is long, so it exits at the bid,
        // (109 - 100) x 5 = 45.
        QTest::newRow("quantity when netQuantity is 0") << 0.0 << 5.0 << 110.0 << 109.0 << 111.0 << 45.0 << 45.0;
        // The only row where the two results differ. The position itself shows (0 - 100) x 10 =
        // -1000, but without a last price it is left out of the account total, so a missing quote
        // does not look like a huge loss.
        QTest::newRow("no last price adds nothing") << 10.0 << 0.0 << 0.0 << 0.0 << 0.0 << -1000.0 << 0.0;
    }

    void positionFormula()
    {
        QFETCH(double, netQuantity);
        QFETCH(double, quantity);
        QFETCH(double, ltp);
        QFETCH(double, bid);
        QFETCH(double, ask);
        QFETCH(double, pnl);
        QFETCH(double, total);
        m_user = makeUser(QStringLiteral("ROLE_DEALER"), 3, QStringLiteral("dealer1"));
        // The 999 matches no expected total, so it shows clearly whether the server's figure has
        // been replaced. The credit is sent as text to check that it is read as a number.
        answer("/risk/client/7", R"({"balance":1000,"creditBalance":"50","usedMargin":100,"unrealizedPnL":999})");
        const QJsonObject position{{"id", 1},
                                   {"symbol", "X"},
                                   {"instrumentToken", 9},
                                   {"netQuantity", netQuantity},
                                   {"quantity", quantity},
                                   {"averagePrice", 100}};
        m_answers.insert("/api/positions/client/7", LoopbackResponse{200, envelope(QJsonArray{position})});
        answer("/orders/client/7", "[]");
        m_store->setSelectedClient(QJsonValue(7), QStringLiteral("Seven"));
        QVERIFY(waitLoaded());
        // Until a quote arrives the summary uses the server's figure, even though a position
        // exists.
        QCOMPARE(m_store->balance()->totalPnl, 999.0);

        Tick t;
        t.token = 9;
        t.ltp = ltp;
        t.bid = bid;
        t.ask = ask;
        // updateTicks applies the quotes before it returns, unlike queueTick, so the results can
        // be read without waiting.
        m_store->updateTicks({{9, t}});
        QCOMPARE(m_store->positions()[0].ltp, ltp);
        QCOMPARE(m_store->positions()[0].pnl, pnl);
        const AccountSummary s = *m_store->balance();
        QCOMPARE(s.totalPnl, total);
        QCOMPARE(s.balance, 1000.0);
        QCOMPARE(s.credit, 50.0);
        // Balance 1000 and credit 50 give 1050 before P&L. With a total of 90, equity is 1140,
        // free margin 1140 - 100 = 1040, and the margin level 1140 / 100 x 100 = 1140.
        QCOMPARE(s.equity, 1050.0 + total);
        QCOMPARE(s.freeMargin, 950.0 + total);
        QCOMPARE(s.marginLevel, (1050.0 + total) / 100.0 * 100.0);
    }

    void quotesAreAppliedOncePerBatch()
    {
        QVERIFY(selectSeven());
        // The spies start after the load, so they count only what the queued quotes cause.
        QSignalSpy ticks(m_store.get(), &TradingStore::ticksChanged);
        QSignalSpy balance(m_store.get(), &TradingStore::balanceChanged);
        m_store->queueTick(json(R"({"token":256001,"ltp":101,"bid":0,"ask":0})"));
        m_store->queueTick(json(R"({"token":"257285","ltp":210,"bid":209,"ask":211})"));
        m_store->queueTick(json(R"({"ltp":5})")); // no token: ignored
        // A second quote for the same token within the batch: the later one wins, and 101 is never
        // applied on its own.
        m_store->queueTick(json(R"({"token":256001,"ltp":102,"bid":0,"ask":0})"));
        QVERIFY(ticks.wait(15000));
        // Four queued messages lead to one change of the quotes and one of the balance, which
        // keeps a burst of quotes from redrawing the views for each message.
        QCOMPARE(ticks.count(), 1);
        QCOMPARE(balance.count(), 1);
        QCOMPARE(m_store->ticks().size(), 2);
        QCOMPARE(m_store->tick(256001)->ltp, 102.0);
        QCOMPARE(positionWithId(1).ltp, 102.0);
        QCOMPARE(positionWithId(1).pnl, 20.0);  // (102 - 100) x 10
        QCOMPARE(positionWithId(2).pnl, -55.0); // (200 - 211) x 5
        QCOMPARE(m_store->balance()->totalPnl, -35.0);
        // The total of -35 is 20 - 55 from the positions and replaces the server's 250; balance
        // and credit together still give 105000.
        QCOMPARE(m_store->balance()->equity, 105000.0 - 35.0);
    }

    void riskMessage()
    {
        QVERIFY(selectSeven());
        // With positions the floating P&L comes from the quotes, not from the server's figure.
        m_store->handleRiskMessage(json(R"({"walletBalance":"5000","balance":0,"creditBalance":"100",
                                            "usedMargin":1000,"blockedMargin":"50","unrealizedPnL":-50})"));
        AccountSummary s = *m_store->balance();
        QCOMPARE(s.balance, 5000.0);
        QCOMPARE(s.totalPnl, m_store->positionsPnl());
        QCOMPARE(s.totalPnl, 50.0 + 50.0); // (105 - 100) x 10 + (200 - 190) x 5

        // Without positions: the server's figure.
        m_store->handlePositionsMessage(json(R"([{"id":1,"netQuantity":0},{"id":2,"netQuantity":0}])"));
        QVERIFY(m_store->positions().isEmpty());
        m_store->handleRiskMessage(json(R"({"walletBalance":"5000","balance":0,"creditBalance":"100",
                                            "usedMargin":1000,"blockedMargin":"50","unrealizedPnL":-50})"));
        s = *m_store->balance();
        QCOMPARE(s.totalPnl, -50.0);
        // 5000 + 100 - 50 = 5050. Less the used 1000 and the blocked 50 this leaves 4000, and 5050
        // / 1000 x 100 gives the level of 505.
        QCOMPARE(s.equity, 5050.0);
        QCOMPARE(s.availableMargin, 4000.0);
        QCOMPARE(s.marginLevel, 505.0);
        QCOMPARE(m_store->rawRisk()->blockedMargin, 50.0);
    }

    void positionsMessage_data()
    {
        // ids, quantities and ltps describe the complete list after the message, in order.
        // newSounds counts the sounds for new positions, and an empty subscribed means that no
        // further subscription request is expected.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("ids");
        QTest::addColumn<QString>("quantities");
        QTest::addColumn<QString>("ltps");
        QTest::addColumn<int>("newSounds");
        QTest::addColumn<QString>("subscribed");
        // Stored: 1 RELIANCE NRML (10 @ 100, quote ltp 106), 2 TCS NRML (-5 @ 200, ltp 190).
        QTest::newRow("update by id takes the quote's ltp") << R"({"id":1,"netQuantity":20,"ltp":1})"
                                                            << "1,2"
                                                            << "20,-5"
                                                            << "106,190" << 0 << "";
        // Without an id the match is made on symbol and product. No quote is stored for this token
        // and the message carries no price, so the old 190 stays.
        QTest::newRow("update by symbol and product keeps its ltp without quote")
            << R"({"symbol":"TCS","productType":"NRML","instrumentToken":257285,"netQuantity":-8})"
            << "1,2"
            << "10,-8"
            << "106,190" << 0 << "";
        // Neither the id nor the symbol is known, so the position is added in front, with the
        // message's own ltp because its token has no quote yet.
        QTest::newRow("new position goes first")
            << R"({"id":3,"symbol":"INFY","instrumentToken":258571,"netQuantity":4,"ltp":12})"
            << "3,1,2"
            << "4,10,-5"
            << "12,106,190" << 1 << "258571";
        // The same symbol with another product is a separate position. Its token was already
        // subscribed for position 1, yet the new position asks for it again.
        QTest::newRow("new position takes a stored quote")
            << R"({"id":3,"symbol":"RELIANCE","productType":"MIS","instrumentToken":256001,"netQuantity":1,"ltp":50})"
            << "3,1,2"
            << "1,10,-5"
            << "106,106,190" << 1 << "256001";
        QTest::newRow("quantity 0 removes") << R"({"id":2,"netQuantity":0})"
                                            << "1"
                                            << "10"
                                            << "106" << 0 << "";
        QTest::newRow("quantity read from quantity") << R"({"id":2,"quantity":0})"
                                                     << "1"
                                                     << "10"
                                                     << "106" << 0 << "";
        // The status decides on its own: the position goes although its quantity is still 10.
        QTest::newRow("status CLOSED removes") << R"({"id":1,"netQuantity":10,"status":"CLOSED"})"
                                               << "2"
                                               << "-5"
                                               << "190" << 0 << "";
        // A closing message for something not held must not add a row, play the sound or subscribe
        // to its token.
        QTest::newRow("closing an unknown position changes nothing")
            << R"({"id":9,"symbol":"SBIN","instrumentToken":7,"netQuantity":0})"
            << "1,2"
            << "10,-5"
            << "106,190" << 0 << "";
        // Symbol and product would match position 2, but a message with neither id nor token is
        // dropped before any matching counts.
        QTest::newRow("neither id nor token is ignored") << R"({"symbol":"TCS","productType":"NRML","netQuantity":3})"
                                                         << "1,2"
                                                         << "10,-5"
                                                         << "106,190" << 0 << "";
        // Entries are applied one after the other: 3 goes to the front, 4 goes before it, then the
        // second entry for 3 updates it in place to 6. Its ltp is 0 as no price was sent. Two
        // sounds are played, but the new tokens share one request.
        QTest::newRow("a list in order") << R"([{"id":3,"symbol":"INFY","instrumentToken":258571,"netQuantity":4},
                   {"id":4,"symbol":"SBIN","instrumentToken":779521,"netQuantity":-2,"ltp":7},
                   {"id":3,"netQuantity":6}])"
                                         << "4,3,1,2"
                                         << "-2,6,10,-5"
                                         << "7,0,106,190" << 2 << "258571,779521";
    }

    void positionsMessage()
    {
        QFETCH(QString, message);
        QFETCH(QString, ids);
        QFETCH(QString, quantities);
        QFETCH(QString, ltps);
        QFETCH(int, newSounds);
        QFETCH(QString, subscribed);
        QVERIFY(selectSeven());
        // The subscription from the load has to arrive first; if it came late, it would be counted
        // as one caused by the message.
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo("/market/subscribe"), 1, 15000);
        Tick quote;
        quote.token = 256001;
        quote.ltp = 106;
        // This gives position 1 the ltp of 106 that the expected rows rely on, and it is done
        // before the spy is created so that it is not counted.
        m_store->updateTicks({{256001, quote}});
        const qsizetype soundsBefore = m_sounds->played.size();
        QSignalSpy changed(m_store.get(), &TradingStore::positionsChanged);

        m_store->handlePositionsMessage(json(message.toUtf8().constData()));

        QStringList gotIds, gotQuantities;
        QList<double> gotLtps;
        for (const Position &p : m_store->positions()) {
            gotIds.append(QString::number(p.id));
            // effectiveQuantity also covers a record that carries quantity but no netQuantity.
            gotQuantities.append(QString::number(p.effectiveQuantity()));
            gotLtps.append(p.ltp);
        }
        QCOMPARE(gotIds.join(u','), ids);
        QCOMPARE(gotQuantities.join(u','), quantities);
        QCOMPARE(joined(gotLtps), ltps);
        QCOMPARE(int(m_sounds->played.size() - soundsBefore), newSounds);
        for (qsizetype i = soundsBefore; i < m_sounds->played.size(); ++i)
            QCOMPARE(m_sounds->played[i], QStringLiteral("position_new"));
        // positionsChanged is emitted once per message, however many entries it holds, and not at
        // all when the message changed nothing. A row counts as unchanged when ids and quantities
        // both equal the starting state.
        QCOMPARE(changed.count(), ids == QStringLiteral("1,2") && quantities == QStringLiteral("10,-5") ? 0 : 1);
        // Without new tokens the count must still be 1; otherwise the second request is awaited
        // and its tokens are compared in order.
        if (subscribed.isEmpty()) {
            QCOMPARE(requestsTo("/market/subscribe"), 1);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(requestsTo("/market/subscribe"), 2, 15000);
            QStringList tokens;
            const QJsonObject body = QJsonDocument::fromJson(requestsOf("/market/subscribe")[1].body).object();
            for (const QJsonValue &t : body.value("tokens").toArray())
                tokens.append(QString::number(t.toInteger()));
            QCOMPARE(tokens.join(u','), subscribed);
        }
    }

    void ordersMessage_data()
    {
        // keys is the merged list in order, as read right after the message; reloads tells whether
        // the message also starts a full load of the client.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("reloads");
        // Stored: 11 OPEN, 12 OPEN.
        QTest::newRow("replaces by orderId") << R"({"id":12,"orderId":"12","status":"PLACED"})"
                                             << "11,12" << false;
        // An orderId sent as a number must find the order stored under the text "11"; otherwise
        // the order would appear twice.
        QTest::newRow("numeric orderId") << R"({"orderId":11,"status":"PARTIALLY_FILLED"})"
                                         << "11,12" << false;
        QTest::newRow("new order goes first") << R"({"orderId":"13","status":"OPEN"})"
                                              << "13,11,12" << false;
        // Each new order goes to the front, so the last one in the message ends up first.
        QTest::newRow("a list") << R"([{"orderId":"13","status":"OPEN"},{"orderId":"14","status":"PENDING"}])"
                                << "14,13,11,12" << false;
        QTest::newRow("filled in lower case reloads") << R"({"orderId":"12","status":"filled"})"
                                                      << "11,12" << true;
        QTest::newRow("cancelled reloads") << R"({"orderId":"11","status":"CANCELLED"})"
                                           << "11,12" << true;
        // An order not seen before is added to the list even though its status starts a reload as
        // well.
        QTest::newRow("rejected reloads") << R"({"orderId":"15","status":"REJECTED"})"
                                          << "15,11,12" << true;
        // One finished order anywhere in the list is enough to start the reload, here the second
        // entry.
        QTest::newRow("complete reloads")
            << R"([{"orderId":"15","status":"OPEN"},{"orderId":"12","status":"COMPLETE"}])"
            << "15,11,12" << true;
        QTest::newRow("success is not a reload status") << R"({"orderId":"12","status":"SUCCESS"})"
                                                        << "11,12" << false;
    }

    void ordersMessage()
    {
        QFETCH(QString, message);
        QFETCH(QString, keys);
        QFETCH(bool, reloads);
        QVERIFY(selectSeven());
        QSignalSpy changed(m_store.get(), &TradingStore::ordersChanged);
        m_store->handleOrdersMessage(json(message.toUtf8().constData()));
        QCOMPARE(changed.count(), 1);
        QStringList got;
        // The list is read before the event loop runs again. A reload would fetch the fixed answer
        // with 11 and 12 only, and a new order such as 15 would be gone.
        for (const Order &o : m_store->orders())
            got.append(o.mergeKey());
        QCOMPARE(got.join(u','), keys);
        // The reload starts within the message call, so loading already shows it here.
        QCOMPARE(m_store->loading(), reloads);
        QVERIFY(waitLoaded());
        // The risk path stands for the whole load: one request comes from selecting the client, a
        // second only from a reload.
        QCOMPARE(requestsTo("/risk/client/7"), reloads ? 2 : 1);
    }

    void staffRestoresTheLastClient_data()
    {
        // status and clients form the answer of /clients. selected is the id expected afterwards,
        // empty for none, and keptSaved tells whether the saved client is still stored.
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("clients");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("keptSaved");
        QTest::newRow("nothing saved") << false << 200 << "[]"
                                       << "" << false;
        QTest::newRow("listed by id") << true << 200 << R"([{"id":3},{"id":7,"username":"x"}])"
                                      << "7" << true;
        // The saved 7 is compared with userId as well as id, so a record whose own id is 70 still
        // counts as a match.
        QTest::newRow("listed by userId") << true << 200 << R"([{"id":70,"userId":"7"}])"
                                          << "7" << true;
        // Neither id nor userId gives 7 here; the saved name "Seven" matches the username.
        QTest::newRow("listed by username") << true << 200 << R"([{"id":70,"username":"Seven"}])"
                                            << "7" << true;
        QTest::newRow("paged answer") << true << 200 << R"({"content":[{"id":7}]})"
                                      << "7" << true;
        // The list was read and the client is not in it, so the saved entry is deleted.
        QTest::newRow("no longer accessible") << true << 200 << R"([{"id":70,"username":"other"}])"
                                              << "" << false;
        // A failed check proves nothing about access: no client is selected, but the saved one is
        // kept for the next start.
        QTest::newRow("check fails") << true << 500 << "[]"
                                     << "" << true;
    }

    void staffRestoresTheLastClient()
    {
        QFETCH(bool, saved);
        QFETCH(int, status);
        QFETCH(QString, clients);
        QFETCH(QString, selected);
        QFETCH(bool, keptSaved);
        m_user = makeUser(QStringLiteral("ROLE_MANAGER"), 2, QStringLiteral("manager1"));
        // Without this code the check against the client list would be skipped.
        m_user->permissions.append(QStringLiteral("CLIENT_READ"));
        if (saved)
            m_settings->store->saveLastClient(LastClient{QStringLiteral("7"), QStringLiteral("Seven")});
        answer("/clients", clients.toUtf8().constData(), status);
        answerClient("7");
        QSignalSpy initialized(m_store.get(), &TradingStore::clientInitialized);
        m_store->initializeClient();
        // With nothing saved the signal may come during the call; otherwise it waits for the
        // /clients answer. Testing the count first avoids waiting for a signal that has already
        // been emitted.
        QVERIFY(initialized.count() == 1 || initialized.wait(15000));
        QCOMPARE(m_store->selectedClientId(), selected.isEmpty() ? QString() : selected);
        QCOMPARE(m_settings->store->readLastClient().has_value(), keptSaved);
        // Without a saved client there is nothing to check, so no request is made.
        QCOMPARE(requestsTo("/clients"), saved ? 1 : 0);
        if (!selected.isEmpty()) {
            QCOMPARE(m_store->selectedClientName(), QStringLiteral("Seven"));
            QVERIFY(waitLoaded());
            QCOMPARE(m_store->positions().size(), 2);
        }
    }

    void restoringNeedsClientRead_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("risk viewer") << QStringLiteral("ROLE_RISK_VIEWER") << QStringList{QStringLiteral("RISK_READ")};
        QTest::newRow("dealer without the code")
            << QStringLiteral("ROLE_DEALER") << QStringList{QStringLiteral("USER_READ")};
        // Permission codes are compared with regard to case, so "client_read" does not count as
        // CLIENT_READ, not even for an admin role.
        QTest::newRow("code in another case")
            << QStringLiteral("ROLE_ADMIN") << QStringList{QStringLiteral("client_read")};
    }

    void restoringNeedsClientRead()
    {
        // The client list would answer 403 to a user without the code, and a 403 ends the session: the check is
        // not made at all, and the saved client stays for whoever works here next.
        QFETCH(QString, role);
        QFETCH(QStringList, codes);
        m_user = makeUser(role, 8, QStringLiteral("riskdesk"));
        m_user->permissions.append(codes);
        m_settings->store->saveLastClient(LastClient{QStringLiteral("7"), QStringLiteral("Seven")});
        // The body does list client 7, so a skipped check, and not a missing entry, is what leaves
        // the selection empty.
        answer("/clients", R"([{"id":7}])", 403);
        QSignalSpy initialized(m_store.get(), &TradingStore::clientInitialized);
        m_store->initializeClient();
        // The signal must come within the call, since no answer is awaited; startup goes on
        // without a client.
        QCOMPARE(initialized.count(), 1);
        QVERIFY(!m_store->hasSelectedClient());
        // Counting requests at the server would miss one that was just sent, so the test looks for
        // a pending reply object below the REST client.
        QVERIFY(m_rest->findChildren<QNetworkReply *>().isEmpty()); // nothing under way
        QCOMPARE(m_settings->store->readLastClient()->id, QStringLiteral("7"));
    }

    void signingInAgainDropsThePreviousSelection()
    {
        QVERIFY(selectSeven());
        m_user = makeUser(QStringLiteral("ROLE_DEALER"), 4, QStringLiteral("dealer2"));
        // Selecting Seven saved that client. Clearing the entry leaves nothing to restore, so a
        // selection found afterwards could only be left over from the previous user.
        m_settings->store->saveLastClient(std::nullopt);
        m_store->initializeClient();
        QVERIFY(!m_store->hasSelectedClient());
        QVERIFY(m_store->positions().isEmpty());
        QVERIFY(!m_store->balance());
        // The client's three topics are dropped, while the shared ticks listener stays because it
        // does not depend on a selection.
        QCOMPARE(m_store->listenedDestinations(), QStringList{QStringLiteral("/topic/ticks")});
    }
};

// The macro creates the application object whose event loop the network calls and signal waits
// need. The moc file is included after it because the class with Q_OBJECT is declared in a source
// file, not in a header.
QTEST_MAIN(TestTradingStore)
#include "tst_tradingstore.moc"
