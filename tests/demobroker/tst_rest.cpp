// The demo broker's REST behaviour over real HTTP: directory, envelope and paging, accounts, funds, watchlist,
// trading wiring, test controls.

#include "common/brokertime.h"
#include "demobrokerprocess.h"
#include "server/serveroptions.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {
// Stands for a request without a body. It differs from QJsonValue(), a JSON null, which the tests
// put inside bodies to send a field explicitly as null.
const QJsonValue kNoBody(QJsonValue::Undefined);
// The number never changes while the contract behind it does, so a test that needs the trading
// symbol has to look it up through the search.
constexpr qint64 kNiftyNearFuture = 9024482; // the nearest NIFTY future whatever the day: lots of 75
} // namespace

// One broker process serves almost all tests: initTestCase() starts it and logs in an admin and a
// client, and the tests then talk to it over HTTP with those two tokens. After each test function
// or data row cleanup() asks the broker to reset, so a test may count on the seeded state but not
// on what another test left. Tests about start options launch a process of their own, and
// advertisedHost() needs none. A failed check leaves the test function at once, so later steps may
// rely on earlier ones.
class TestRest : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that the process starts in initTestCase(), where a failed start can be
    // reported, and ends in cleanupTestCase().
    std::unique_ptr<DemoBrokerProcess> m_broker;
    // Fetched once and never renewed, so the tests depend on this token and the next one staying
    // valid across the reset in cleanup().
    QString m_admin;
    QString m_client;

    // Dereferences without a check, so it may be used only between initTestCase() and
    // cleanupTestCase().
    DemoBrokerProcess &broker() { return *m_broker; }
    // The argument n chooses which of the two demo brokers is asked. A token belongs to the broker
    // that issued it, so asking broker 2 takes a login made with 2 as well.
    DemoBrokerProcess::Reply get(const QString &path, const QString &token, int n = 1)
    {
        return broker().api("GET", path, kNoBody, token, n);
    }

private Q_SLOTS:
    // When a check fails here, Qt Test skips the test functions, so none of them has to test for a
    // missing process or an empty token.
    void initTestCase()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        // The output of another process arrives with a delay, so this polls for the text instead
        // of looking once.
        QTRY_VERIFY(m_broker->output().contains(QStringLiteral("admin / Admin@123")));
        m_admin = broker().login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        m_client = broker().login(QStringLiteral("client1"), QStringLiteral("Client@123"));
        // login() gives an empty token when the broker refuses the login; clientLifecycle() uses
        // the same sign to prove that a deleted user is locked out.
        QVERIFY(!m_admin.isEmpty() && !m_client.isEmpty());
    }

    // Qt Test calls this after each test function and each data row, failed ones too. Exact
    // expectations depend on it, such as the three funding requests in fundingRequests() or the
    // unchanged list sizes in watchlistPerUser().
    void cleanup() { broker().control(QStringLiteral("reset"), {}); }
    // Ends the process before the application object goes away, rather than when the test object
    // is destroyed.
    void cleanupTestCase() { m_broker.reset(); }

    void directoryListsBothBrokers()
    {
        // Sent without a token: a program has to read the directory before it knows where to log
        // in.
        const auto reply = broker().request("GET", broker().directoryUrl());
        QCOMPARE(reply.status, 200);
        const QJsonObject directory = reply.object();
        QCOMPARE(directory.value(QStringLiteral("latestVersion")).toString(), QStringLiteral("1.1.3"));
        // The default is the opposite of the expected value, so a missing key fails the test
        // instead of passing as false.
        QCOMPARE(directory.value(QStringLiteral("forceUpdate")).toBool(true), false);
        const QJsonArray companies = directory.value(QStringLiteral("companies")).toArray();
        QCOMPARE(companies.size(), 2);
        const QJsonObject first = companies.at(0).toObject();
        const QJsonObject second = companies.at(1).toObject();
        // The two companies differ on purpose in the type of their id, a number here and the
        // string "demo2" below. toInt() and toString() do not convert between the types, so each
        // check pins the type too.
        QCOMPARE(first.value(QStringLiteral("id")).toInt(), 1);
        QCOMPARE(first.value(QStringLiteral("name")).toString(), QStringLiteral("Quorvex Demo"));
        QCOMPARE(first.value(QStringLiteral("apiUrl")).toString(), broker().apiUrl(1));
        // The first company carries all four optional links, each leading to a page this broker
        // really serves. The second carries none, so a reader of the directory meets both shapes.
        for (const char *key : {"forgot_password_url", "register_url", "deposit_external", "withdrawal_external"}) {
            const QString url = first.value(QLatin1String(key)).toString();
            QVERIFY2(url.startsWith(broker().baseUrl()), key);
            QCOMPARE(broker().request("GET", url).status, 200);
            QVERIFY(!second.contains(QLatin1String(key)));
        }
        QCOMPARE(second.value(QStringLiteral("id")).toString(), QStringLiteral("demo2"));
        QCOMPARE(second.value(QStringLiteral("apiUrl")).toString(), broker().apiUrl(2));
    }

    // Changes the version record through the test controls and reads it back from the directory,
    // which shows that the directory is answered from the current record and not from a copy made
    // at start.
    void versionRecordIsSettable()
    {
        const QJsonObject answer = broker().control(QStringLiteral("version"),
                                                    {{"latestVersion", "v1.2.0"},
                                                     {"forceUpdate", true},
                                                     {"downloadUrl", "https://example.test/setup.exe"},
                                                     {"releaseNotes", "Big"}});
        QVERIFY(answer.value(QStringLiteral("success")).toBool());
        const QJsonObject directory = broker().request("GET", broker().directoryUrl()).object();
        QCOMPARE(directory.value(QStringLiteral("latestVersion")).toString(), QStringLiteral("v1.2.0"));
        QCOMPARE(directory.value(QStringLiteral("forceUpdate")).toBool(), true);
        QCOMPARE(directory.value(QStringLiteral("releaseNotes")).toString(), QStringLiteral("Big"));
        // Puts back the two values that directoryListsBothBrokers() expects.
        broker().control(QStringLiteral("version"), {{"latestVersion", "1.1.3"}, {"forceUpdate", false}});
    }

    // The rows cover a full page, a page near the end, one beyond it and one larger than the list.
    // What each should hold is worked out in the test from the real number of clients, so the seed
    // can grow without new numbers here.
    void pagedListsCarryTotals_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("size");
        QTest::newRow("first page") << 0 << 7;
        QTest::newRow("last partial page") << 4 << 7;
        QTest::newRow("past the end") << 9 << 7;
        QTest::newRow("one page holds all") << 0 << 500;
    }

    void pagedListsCarryTotals()
    {
        QFETCH(int, page);
        QFETCH(int, size);
        // Without page and size the same address answers with a plain array. That full list is the
        // yardstick for the paged answer, in count as well as in order.
        const QJsonArray all = get(QStringLiteral("/clients"), m_admin).data().toArray();
        QVERIFY(all.size() >= 28);
        const auto reply = get(QStringLiteral("/clients?page=%1&size=%2").arg(page).arg(size), m_admin);
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.success());
        const QJsonObject data = reply.data().toObject();
        QCOMPARE(data.value(QStringLiteral("totalElements")).toInt(), all.size());
        // Integer division rounded up: 30 clients in pages of 7 give (30 + 6) / 7 = 5 pages, and
        // in pages of 500 give 529 / 500 = 1.
        QCOMPARE(data.value(QStringLiteral("totalPages")).toInt(), int((all.size() + size - 1) / size));
        const QJsonArray content = data.value(QStringLiteral("content")).toArray();
        // What is left after the skipped pages, kept between nothing and a full page. With 30
        // clients page 4 of 7 holds 30 - 28 = 2, and page 9 gives 30 - 63, which becomes 0: an
        // empty page with status 200, not an error.
        const int expected = std::clamp(int(all.size()) - page * size, 0, size);
        QCOMPARE(content.size(), expected);
        // An empty array has no first element, so the check that the page starts at the right
        // client runs only when something is expected.
        if (expected > 0)
            QCOMPARE(content.first(), all.at(page * size));

        // The client's own orders are always paged.
        const QJsonObject orders = get(QStringLiteral("/trader/orders?page=0&size=2"), m_client).data().toObject();
        // The page must be cut to 2 although at least 2 orders exist; totalElements counts the
        // whole list, not the page.
        QCOMPARE(orders.value(QStringLiteral("content")).toArray().size(), 2);
        QVERIFY(orders.value(QStringLiteral("totalElements")).toInt() >= 2);
    }

    void clientRecordsCarryMoneyAndPolicy()
    {
        // Client 101 is the user client1 behind m_client, so the admin's view and the client's own
        // view can be compared below.
        const QJsonObject client = get(QStringLiteral("/clients/101"), m_admin).data().toObject();
        QCOMPARE(client.value(QStringLiteral("username")).toString(), QStringLiteral("client1"));
        QCOMPARE(client.value(QStringLiteral("parentId")).toInt(), 3);
        // The policy comes twice, as a bare id and as a nested object, and both must name the same
        // policy.
        QCOMPARE(client.value(QStringLiteral("tradingPolicyId")).toInt(), 1);
        QCOMPARE(client.value(QStringLiteral("tradingPolicy")).toObject().value(QStringLiteral("id")).toInt(), 1);
        QVERIFY(client.value(QStringLiteral("walletBalance")).toDouble() > 0);
        QVERIFY(client.value(QStringLiteral("creditBalance")).isDouble());
        // Each flag has to be present as a real boolean; a missing key or a 0 would fail, and the
        // message names the flag.
        for (const char *flag :
             {"withdrawalAllowed", "depositAllowed", "tradingFrozen", "ignoreLiquidation", "multiSession", "enabled"})
            QVERIFY2(client.value(QLatin1String(flag)).isBool(), flag);
        // Both views must show the same balance. Nothing between the two requests moves money on
        // this account.
        QCOMPARE(get(QStringLiteral("/trader/me"), m_client).data().toObject().value(QStringLiteral("walletBalance")),
                 client.value(QStringLiteral("walletBalance")));
        QCOMPARE(get(QStringLiteral("/clients/9999"), m_admin).status, 404);
    }

    // Follows one client from creation through login, change, deposit and deletion. The steps
    // build on each other: the token taken after creation is used to see the later changes and
    // finally to see itself refused.
    void clientLifecycle()
    {
        // The input is untidy on purpose: the email has blanks around it, the mobile is nothing
        // but blanks, and policyId is a string while tradingPolicyId is a number. The broker is
        // expected to trim the email and store the blank mobile as null.
        const QJsonObject create{{"username", "newclient"},   {"email", "  new@example.com "},
                                 {"mobile", "   "},           {"password", "Secret1"},
                                 {"policyId", "2"},           {"tradingPolicyId", 2},
                                 {"withdrawalAllowed", true}, {"depositAllowed", false},
                                 {"tradingFrozen", false},    {"ignoreLiquidation", false},
                                 {"multiSession", false},     {"parentId", 4}};
        const auto created = broker().api("POST", QStringLiteral("/clients"), create, m_admin);
        QCOMPARE(created.status, 200);
        const QJsonObject record = created.data().toObject();
        // The broker picks the id, so all later addresses are built from this answer.
        const qint64 id = record.value(QStringLiteral("id")).toInteger();
        QCOMPARE(record.value(QStringLiteral("email")).toString(), QStringLiteral("new@example.com"));
        QVERIFY(record.value(QStringLiteral("mobile")).isNull());
        QCOMPARE(record.value(QStringLiteral("depositAllowed")).toBool(), false);
        QCOMPARE(record.value(QStringLiteral("walletBalance")).toDouble(), 0.0);

        // The same body again collides with the existing client and must be answered as a
        // conflict, not create a second record.
        QCOMPARE(broker().api("POST", QStringLiteral("/clients"), create, m_admin).status, 409);
        // Independent brokers: demo2 knows nothing of it.
        QCOMPARE(get(QStringLiteral("/clients/%1").arg(id), broker().login("admin", "Admin@123", 2), 2).status, 404);

        // Proves that the password given at creation works, and keeps a session open from before
        // the changes that follow.
        const QString own = broker().login(QStringLiteral("newclient"), QStringLiteral("Secret1"));
        QVERIFY(!own.isEmpty());
        // The default of true makes a missing key fail, since false is expected.
        QCOMPARE(get(QStringLiteral("/trader/me"), own)
                     .data()
                     .toObject()
                     .value(QStringLiteral("depositAllowed"))
                     .toBool(true),
                 false);

        // Sends just the two fields to change, so an update need not carry the whole record.
        const auto updated = broker().api("PUT", QStringLiteral("/clients/%1").arg(id),
                                          QJsonObject{{"depositAllowed", true}, {"tradingPolicyId", 1}}, m_admin);
        QCOMPARE(updated.status, 200);
        QCOMPARE(updated.data().toObject().value(QStringLiteral("tradingPolicyId")).toInt(), 1);
        // The token is the one from before the update: a changed permission reaches a running
        // session without a new login.
        QCOMPARE(
            get(QStringLiteral("/trader/me"), own).data().toObject().value(QStringLiteral("depositAllowed")).toBool(),
            true);

        // The wallet started at 0, so one deposit of 2500.5 must give exactly that balance. The
        // null transactionDate has to be accepted as no date given.
        const auto money = broker().api(
            "POST", QStringLiteral("/clients/%1/transactions").arg(id),
            QJsonObject{
                {"type", "DEPOSIT"}, {"amount", 2500.5}, {"description", "cheque"}, {"transactionDate", QJsonValue()}},
            m_admin);
        QCOMPARE(money.status, 200);
        QCOMPARE(get(QStringLiteral("/clients/%1").arg(id), m_admin)
                     .data()
                     .toObject()
                     .value(QStringLiteral("walletBalance"))
                     .toDouble(),
                 2500.5);

        // Deletion has to take effect in three places: the open session is refused with 401, the
        // record is gone with 404, and a new login fails. The money left in the wallet does not
        // prevent it.
        QCOMPARE(broker().api("DELETE", QStringLiteral("/clients/%1").arg(id), kNoBody, m_admin).status, 200);
        QCOMPARE(get(QStringLiteral("/trader/me"), own).status, 401);
        QCOMPARE(get(QStringLiteral("/clients/%1").arg(id), m_admin).status, 404);
        QVERIFY(broker().login(QStringLiteral("newclient"), QStringLiteral("Secret1")).isEmpty());
    }

    void clientWithOpenPositionsIsNotDeleted()
    {
        // Client 102 holds open positions in the seed. The second request shows that the refusal
        // left the record in place, not just that the status was right.
        const auto reply = broker().api("DELETE", QStringLiteral("/clients/102"), kNoBody, m_admin);
        QCOMPARE(reply.status, 409);
        QCOMPARE(get(QStringLiteral("/clients/102"), m_admin).status, 200);
    }

    void fundingRequests()
    {
        // The client is offered only active ways to pay, among them one of type UPI.
        const QJsonArray gateways = get(QStringLiteral("/trader/funds/bank-details"), m_client).data().toArray();
        QVERIFY(gateways.size() >= 2);
        for (const QJsonValue &gateway : gateways)
            QVERIFY(gateway.toObject().value(QStringLiteral("active")).toBool());
        QVERIFY(std::any_of(gateways.begin(), gateways.end(),
                            [](const QJsonValue &g) { return g.toObject().value("type") == "UPI"; }));

        // A deposit is a request first: it is recorded as PENDING and not reported as done.
        const auto deposit =
            broker().api("POST", QStringLiteral("/trader/funds/deposit"),
                         QJsonObject{{"amount", 5000}, {"method", "UPI"}, {"referenceId", "UTR-TEST-1"}}, m_client);
        QCOMPARE(deposit.status, 200);
        QCOMPARE(deposit.data().toObject().value(QStringLiteral("status")).toString(), QStringLiteral("PENDING"));
        // Repeats the body unchanged. The repeated referenceId is a conflict, so one payment
        // cannot be claimed twice.
        QCOMPARE(broker()
                     .api("POST", QStringLiteral("/trader/funds/deposit"),
                          QJsonObject{{"amount", 5000}, {"method", "UPI"}, {"referenceId", "UTR-TEST-1"}}, m_client)
                     .status,
                 409);

        // Far more than the seeded client owns. The check takes any 4xx status but insists on a
        // message, because the user needs to be told why.
        const auto tooMuch =
            broker().api("POST", QStringLiteral("/trader/funds/withdraw"),
                         QJsonObject{{"amount", 90000000}, {"method", "BANK"}, {"details", "acct"}}, m_client);
        QVERIFY(tooMuch.status >= 400 && tooMuch.status < 500);
        QVERIFY(!tooMuch.message().isEmpty());
        const auto withdraw =
            broker().api("POST", QStringLiteral("/trader/funds/withdraw"),
                         QJsonObject{{"amount", 1000}, {"method", "BANK"}, {"details", "HDFC 123"}}, m_client);
        QCOMPARE(withdraw.status, 200);
        // The seeded request plus the accepted deposit and withdrawal make 3; the repeated deposit
        // and the oversized withdrawal must leave no entry.
        QCOMPARE(get(QStringLiteral("/trader/funds/requests"), m_client).data().toArray().size(),
                 3); // one from the seed

        // client6 may not deposit.
        const QString blocked = broker().login(QStringLiteral("client6"), QStringLiteral("Client@123"));
        // The body itself is well formed, so the refusal comes from the account's permission, with
        // 422 where a repeated reference gives 409.
        const auto refused =
            broker().api("POST", QStringLiteral("/trader/funds/deposit"),
                         QJsonObject{{"amount", 500}, {"method", "BANK"}, {"referenceId", "R1"}}, blocked);
        QCOMPARE(refused.status, 422);
        QCOMPARE(refused.success(), false);
    }

    void watchlistPerUser()
    {
        // The starting size is kept as the measure for the rest of the test, so the seed may hold
        // any list of five or more.
        const QJsonArray initial =
            get(QStringLiteral("/trader/watchlist/db?watchlistName=Default"), m_client).data().toArray();
        QVERIFY(initial.size() >= 5);
        const QJsonObject search = get(QStringLiteral("/market/search?query=sbin"), m_client).data().toObject();
        const QJsonArray results = search.value(QStringLiteral("content")).toArray();
        QVERIFY(!results.isEmpty());
        const QJsonObject sbin = results.first().toObject();
        // Search gives the instrument token as a number, while the watchlist takes and returns it
        // as a string, so it is converted once here and compared as text below.
        const QString token = QString::number(sbin.value(QStringLiteral("instrumentToken")).toInteger());

        const QJsonObject item{{"instrumentToken", token},
                               {"symbol", sbin.value("tradingsymbol")},
                               {"exchange", sbin.value("exchange")},
                               {"expiry", ""},
                               {"watchlistName", "Default"}};
        // Adding is repeatable: the second identical request also succeeds, yet the list grows by
        // one entry only, at its end.
        QCOMPARE(broker().api("POST", QStringLiteral("/trader/watchlist/db"), item, m_client).status, 200);
        QCOMPARE(broker().api("POST", QStringLiteral("/trader/watchlist/db"), item, m_client).status, 200);
        const QJsonArray after =
            get(QStringLiteral("/trader/watchlist/db?watchlistName=Default"), m_client).data().toArray();
        QCOMPARE(after.size(), initial.size() + 1);
        QCOMPARE(after.last().toObject().value(QStringLiteral("instrumentToken")).toString(), token);

        // Staff have their own list.
        QCOMPARE(get(QStringLiteral("/trader/watchlist/db"), m_admin).data().toArray().size(), initial.size());

        // Removing, unlike adding, is not repeatable: the first request succeeds and the second
        // finds nothing and answers 404.
        QCOMPARE(broker()
                     .api("DELETE",
                          QStringLiteral("/trader/watchlist/db?watchlistName=Default&instrumentToken=") + token,
                          kNoBody, m_client)
                     .status,
                 200);
        QCOMPARE(broker()
                     .api("DELETE",
                          QStringLiteral("/trader/watchlist/db?watchlistName=Default&instrumentToken=") + token,
                          kNoBody, m_client)
                     .status,
                 404);
        QCOMPARE(get(QStringLiteral("/trader/watchlist/db"), m_client).data().toArray().size(), initial.size());
    }

    void marketEndpoints()
    {
        const QJsonArray exchanges = get(QStringLiteral("/market/exchanges"), m_client).data().toArray();
        QVERIFY(exchanges.contains(QStringLiteral("NSE")) && exchanges.contains(QStringLiteral("MCX")));
        // One token asked for, one tick back, and it must be the tick of that token.
        const QJsonArray ticks = get(QStringLiteral("/market/ticks?tokens=256001"), m_client).data().toArray();
        QCOMPARE(ticks.size(), 1);
        QCOMPARE(ticks.first().toObject().value(QStringLiteral("token")).toInteger(), 256001);
        // The second token is unknown to the broker. It is left out of the answer without failing
        // the request, so a caller has to read the returned list to learn what it really
        // subscribed to.
        const auto subscribed = broker().api("POST", QStringLiteral("/market/subscribe"),
                                             QJsonObject{{"tokens", QJsonArray{256001, 999999999}}}, m_client);
        QCOMPARE(subscribed.status, 200);
        QCOMPARE(subscribed.data().toObject().value(QStringLiteral("subscribed")).toArray(), QJsonArray{256001});
    }

    // Runs orders through their main outcomes: filled, repeated, rejected, placed by staff and
    // cancelled. The order of the steps matters, because the staff order sells exactly what the
    // client bought first.
    void tradingGoesThroughTheEngine()
    {
        // The seed already holds open positions, so the later counts are compared with this number
        // instead of fixed ones.
        const int before = get(QStringLiteral("/trader/positions/open"), m_client).data().toArray().size();
        const QJsonObject order{
            {"symbol", "SBIN"},      {"side", "BUY"},        {"type", "MARKET"},  {"quantity", 10},
            {"price", QJsonValue()}, {"productType", "MIS"}, {"exchange", "NSE"}, {"clientRequestId", "rest-test-1"}};
        const auto placed = broker().api("POST", QStringLiteral("/trader/orders"), order, m_client);
        QCOMPARE(placed.status, 200);
        QCOMPARE(placed.data().toObject().value(QStringLiteral("status")).toString(), QStringLiteral("FILLED"));
        // The same clientRequestId returns the order already placed, with the same id. A client
        // can therefore resend after a lost answer without buying twice, and each new order in
        // these tests needs an id of its own.
        const auto again = broker().api("POST", QStringLiteral("/trader/orders"), order, m_client);
        QCOMPARE(again.data().toObject().value(QStringLiteral("id")),
                 placed.data().toObject().value(QStringLiteral("id")));
        QCOMPARE(get(QStringLiteral("/trader/positions/open"), m_client).data().toArray().size(), before + 1);

        // A refusal by the rules is an answer, not an error: status REJECTED with its reason.
        const QJsonObject huge{{"symbol", "SBIN"},
                               {"side", "BUY"},
                               {"type", "MARKET"},
                               {"quantity", 9000000},
                               {"productType", "NRML"},
                               {"exchange", "NSE"},
                               {"clientRequestId", "rest-test-2"}};
        // 9,000,000 stays under the limit of 1,000,000,000 that orderQuantitiesAreChecked() meets,
        // so the order is not turned away as malformed with 400. It reaches the trading rules and
        // comes back as a rejected order.
        const auto rejected = broker().api("POST", QStringLiteral("/trader/orders"), huge, m_client);
        QCOMPARE(rejected.status, 200);
        QCOMPARE(rejected.success(), false);
        QCOMPARE(rejected.data().toObject().value(QStringLiteral("status")).toString(), QStringLiteral("REJECTED"));
        QVERIFY(!rejected.data().toObject().value(QStringLiteral("rejectionReason")).toString().isEmpty());

        // Staff place for a client in reach; out of reach is unknown to them.
        const QString dealer1 = broker().login(QStringLiteral("dealer1"), QStringLiteral("Dealer@123"));
        // The staff body differs from the client's: it names the client, as a string, and calls
        // the kind of order orderType instead of type.
        const QJsonObject staffOrder{{"clientId", "101"},
                                     {"symbol", "SBIN"},
                                     {"exchange", "NSE"},
                                     {"side", "SELL"},
                                     {"quantity", 10},
                                     {"price", 0},
                                     {"triggerPrice", QJsonValue()},
                                     {"orderType", "MARKET"},
                                     {"productType", "MIS"},
                                     {"clientRequestId", "rest-test-3"}};
        const auto staffPlaced = broker().api("POST", QStringLiteral("/orders/place"), staffOrder, dealer1);
        QCOMPARE(staffPlaced.status, 200);
        // Selling 10 SBIN under the same product closes the 10 bought above, so the number of open
        // positions is back where it started.
        QCOMPARE(get(QStringLiteral("/positions/client/101"), dealer1).data().toArray().size(), before);
        const QString dealer2 = broker().login(QStringLiteral("dealer2"), QStringLiteral("Dealer@123"));
        // The answer is 404 and not a refusal of rights, so dealer2 does not even learn that the
        // client exists.
        QCOMPARE(broker().api("POST", QStringLiteral("/orders/place"), staffOrder, dealer2).status, 404);

        // The working LIMIT order of the seed: cancel by its owner.
        const QJsonArray orders = get(QStringLiteral("/trader/orders?page=0&size=100"), m_client)
                                      .data()
                                      .toObject()
                                      .value("content")
                                      .toArray();
        // Stays 0 when no order is OPEN, which the check after the loop reports. With several open
        // orders the last one in the list is used.
        qint64 working = 0;
        for (const QJsonValue &o : orders) {
            if (o.toObject().value(QStringLiteral("status")).toString() == QLatin1String("OPEN"))
                working = o.toObject().value(QStringLiteral("id")).toInteger();
        }
        QVERIFY(working > 0);
        // Cancelling works once. A second attempt finds the order already closed and gets 409,
        // while an id that does not exist gets 404.
        const auto cancelled =
            broker().api("POST", QStringLiteral("/trader/orders/%1/cancel").arg(working), kNoBody, m_client);
        QCOMPARE(cancelled.status, 200);
        QCOMPARE(cancelled.data().toObject().value(QStringLiteral("status")).toString(), QStringLiteral("CANCELLED"));
        QCOMPARE(
            broker().api("POST", QStringLiteral("/trader/orders/%1/cancel").arg(working), kNoBody, m_client).status,
            409);
        QCOMPARE(broker().api("POST", QStringLiteral("/trader/orders/99999999/cancel"), kNoBody, m_client).status, 404);
    }

    void failRuleAnswersGivenStatusCountTimes()
    {
        // The rule matches the path as the server sees it, with the broker's prefix, and not the
        // short form that get() takes. It answers the next two requests with 403 and is then used
        // up, so the third succeeds.
        broker().control(QStringLiteral("fail"), {{"path", "/demo1/api/clients"}, {"status", 403}, {"count", 2}});
        for (int i = 0; i < 2; ++i) {
            const auto reply = get(QStringLiteral("/clients"), m_admin);
            QCOMPARE(reply.status, 403);
            // An injected failure still comes in the usual envelope with a message, so a caller's
            // normal error handling can be tested with it.
            QCOMPARE(reply.success(), false);
            QVERIFY(!reply.message().isEmpty());
        }
        QCOMPARE(get(QStringLiteral("/clients"), m_admin).status, 200);

        // Without a count the rule serves one answer, and a given body replaces the default one.
        // The next directory request is normal again.
        broker().control(QStringLiteral("fail"),
                         {{"path", "/companies/companies.json"},
                          {"status", 500},
                          {"body", QJsonObject{{"success", false}, {"message", "Duplicate"}}}});
        const auto custom = broker().request("GET", broker().directoryUrl());
        QCOMPARE(custom.status, 500);
        QCOMPARE(custom.message(), QStringLiteral("Duplicate"));
        QCOMPARE(broker().request("GET", broker().directoryUrl()).status, 200);
    }

    // Two requests run side by side in one event loop. The later one has to finish while the
    // delayed one is still waiting, which shows that the broker holds back the one answer and not
    // the whole server.
    void delayRuleHoldsOnlyMatchingAnswers()
    {
        broker().control(QStringLiteral("delay"), {{"path", "/companies/companies.json"}, {"ms", 1500}});
        QNetworkAccessManager network;
        // Started first, so a server that handled requests strictly one after another would make
        // the second wait as well.
        QNetworkReply *slow = network.get(QNetworkRequest(QUrl(broker().directoryUrl())));
        QNetworkRequest fastRequest(QUrl(broker().apiUrl() + QStringLiteral("/public/notifications")));
        QNetworkReply *fast = network.get(fastRequest);
        // Created before the event loop runs again, so the finished signal cannot slip by unseen.
        QSignalSpy fastDone(fast, &QNetworkReply::finished);
        QVERIFY(fastDone.wait(10000));
        QVERIFY(!slow->isFinished());
        QSignalSpy slowDone(slow, &QNetworkReply::finished);
        // The delayed reply may end before this spy exists, and its signal would then be missed.
        // That is why its state is asked before waiting.
        QVERIFY(slow->isFinished() || slowDone.wait(10000));
        QCOMPARE(slow->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QVERIFY(QJsonDocument::fromJson(slow->readAll()).object().contains(QStringLiteral("companies")));
        // The caller owns the replies. Deleting them here is fine because no event loop runs on
        // their signals any more.
        delete slow;
        delete fast;

        // Lifts the delay within the test, so the request that follows shows the directory
        // answering promptly again.
        broker().control(QStringLiteral("delay"), {{"path", "/companies/companies.json"}, {"ms", 0}});
        QCOMPARE(broker().request("GET", broker().directoryUrl(), {}, {}, {}, 1000).status, 200);
    }

    void directoryNamesTheConfiguredHost()
    {
        // Whatever Host a caller sends, the addresses handed out are the broker's own.
        const auto reply =
            broker().request("GET", broker().directoryUrl(), {}, {}, {{"Host", "attacker.example:8080"}});
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.object().value("companies").toArray().at(0).toObject().value("apiUrl").toString(),
                 broker().apiUrl(1));

        // The public host is a start option, so this needs a second broker. It picks a port of its
        // own, and the expected addresses have to be built from published.port().
        DemoBrokerProcess published(QStringList{QStringLiteral("--public-host"), QStringLiteral("broker.example")});
        QVERIFY2(published.isReady(), qPrintable(published.errorString()));
        const QJsonObject first =
            published.request("GET", published.directoryUrl()).object().value("companies").toArray().at(0).toObject();
        QCOMPARE(first.value("apiUrl").toString(),
                 QStringLiteral("http://broker.example:%1/demo1/api").arg(published.port()));
        QVERIFY(first.value("register_url")
                    .toString()
                    .startsWith(QStringLiteral("http://broker.example:%1/").arg(published.port())));
        // The address printed at start must use the public name too, since that is the one a user
        // copies.
        QVERIFY(
            published.output().contains(QStringLiteral("http://broker.example:%1/companies").arg(published.port())));
    }

    // A public host, when given, wins over the listening host. A wildcard is good for listening
    // but not for connecting, so it becomes the loopback address of the same family. IPv6
    // addresses get brackets, because their colons would otherwise run into the port.
    void advertisedHost_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("publicHost");
        QTest::addColumn<QString>("advertised");
        QTest::newRow("loopback") << "127.0.0.1"
                                  << ""
                                  << "127.0.0.1";
        QTest::newRow("an interface") << "192.168.1.20"
                                      << ""
                                      << "192.168.1.20";
        QTest::newRow("IPv4 wildcard") << "0.0.0.0"
                                       << ""
                                       << "127.0.0.1";
        QTest::newRow("IPv6 wildcard") << "::"
                                       << ""
                                       << "[::1]";
        QTest::newRow("IPv6 loopback") << "::1"
                                       << ""
                                       << "[::1]";
        QTest::newRow("named") << "0.0.0.0"
                               << "broker.example"
                               << "broker.example";
        QTest::newRow("named IPv6") << "::"
                                    << "fd00::7"
                                    << "[fd00::7]";
        // Brackets that are already there must not be doubled.
        QTest::newRow("named IPv6, bracketed") << "::"
                                               << "[fd00::7]"
                                               << "[fd00::7]";
    }

    void advertisedHost()
    {
        QFETCH(QString, host);
        QFETCH(QString, publicHost);
        QFETCH(QString, advertised);
        // Tests the options object directly, with no process or network, so the listening hosts in
        // the rows need not exist on this machine.
        ServerOptions options;
        options.host = host;
        options.publicHost = publicHost;
        QCOMPARE(options.advertisedHost(), advertised);
    }

    // The option takes a bare host. A scheme, a port or a path would end up in the middle of the
    // addresses built from it, and a blank would leave them without a host.
    void badPublicHostIsRefusedAtStart_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("a URL") << "http://broker.example";
        QTest::newRow("with a port") << "broker.example:8080";
        QTest::newRow("a path") << "broker.example/x";
        QTest::newRow("blank") << " ";
    }

    void badPublicHostIsRefusedAtStart()
    {
        QFETCH(QString, value);
        QProcess process;
        // DemoBrokerProcess is made for a broker that comes up; here the process is expected to
        // exit, so it is run directly. Port 0 lets the system choose a free one.
        process.start(QStringLiteral(DEMO_BROKER_EXE),
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                       QStringLiteral(DEMO_BROKER_SEED), QStringLiteral("--public-host"), value});
        // A broker that accepted the value would keep running, so the timeout is what turns a
        // missing refusal into a failure.
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 2);
        // The message has to name the option, so that the user knows which argument to correct.
        QVERIFY(process.readAllStandardError().contains("--public-host"));
    }

    void marketDayPinsTheContracts()
    {
        // A pinned day long after the seed's: search lists the contracts current then, nearest first.
        DemoBrokerProcess broker({QStringLiteral("--market-day"), QStringLiteral("2028-06-14")});
        // The local variable hides the broker() method, and get() would ask the shared process, so
        // this test calls api() on its own broker.
        QVERIFY2(broker.isReady(), qPrintable(broker.errorString()));
        const QString token = broker.login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        const auto reply = broker.api("GET", QStringLiteral("/market/search?q=NIFTY&exchange=NFO&page=0&size=2"),
                                      QJsonValue(QJsonValue::Undefined), token);
        QCOMPARE(reply.status, 200);
        // Takes either form of the answer, a plain array or a page with content.
        const QJsonValue data = reply.data();
        const QJsonArray rows =
            data.isArray() ? data.toArray() : data.toObject().value(QStringLiteral("content")).toArray();
        QVERIFY(!rows.isEmpty());
        // On 14 June 2028 the June contract of that year is still running, so it has to come
        // first.
        QCOMPARE(rows.first().toObject().value(QStringLiteral("tradingsymbol")).toString(),
                 QStringLiteral("NIFTY28JUNFUT"));

        // 30 February has the right form but does not exist. It must stop the start instead of
        // being moved to a nearby day.
        QProcess process;
        process.start(QStringLiteral(DEMO_BROKER_EXE),
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                       QStringLiteral(DEMO_BROKER_SEED), QStringLiteral("--market-day"), QStringLiteral("2028-02-30")});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardError().contains("--market-day"));
    }

    // One accepted quantity and three refused ones. The expected text is a fragment, and its %1 is
    // filled in later with the symbol of the contract that is nearest on the day of the run.
    void orderQuantitiesAreChecked_data()
    {
        QTest::addColumn<QJsonValue>("quantity");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("one lot") << QJsonValue(75) << 200 << "";
        QTest::newRow("10 units of a 75 lot")
            << QJsonValue(10) << 400 << "is not a whole number of lots: %1 trades in lots of 75";
        // A valid JSON number that fits no integer type, so it has to be caught while it is still
        // a double.
        QTest::newRow("1e308") << QJsonValue(1e308) << 400 << "quantity is too large: at most 1,000,000,000";
        QTest::newRow("zero") << QJsonValue(0) << 400 << "quantity must be greater than 0";
    }

    void orderQuantitiesAreChecked()
    {
        QFETCH(QJsonValue, quantity);
        QFETCH(int, status);
        QFETCH(QString, message);
        // Uses another client than most tests do, with its own list of orders to count.
        const QString client = broker().login(QStringLiteral("client2"), QStringLiteral("Client@123"));
        // Reads totalElements rather than the length of the page, so the count stays right even
        // with more orders than fit on one page.
        auto orderCount = [&] {
            return get(QStringLiteral("/trader/orders?page=0&size=1000"), client)
                .data()
                .toObject()
                .value("totalElements")
                .toInt();
        };
        const int before = orderCount();
        // The row's name serves as clientRequestId, which keeps the ids distinct; with a shared id
        // the broker could answer with an earlier order instead of checking the quantity.
        const QJsonObject order{{"instrumentToken", kNiftyNearFuture},
                                {"side", "BUY"},
                                {"type", "LIMIT"},
                                {"price", 100},
                                {"quantity", quantity},
                                {"productType", "NRML"},
                                {"exchange", "NFO"},
                                {"clientRequestId", QString::fromLatin1(QTest::currentDataTag())}};
        const auto placed = broker().api("POST", QStringLiteral("/trader/orders"), order, client);
        QCOMPARE(placed.status, status);
        if (status != 200) {
            // The contract's symbol depends on the day, so it is taken from the first search
            // result, which is the nearest one.
            const QString symbol = get(QStringLiteral("/market/search?query=NIFTY&exchange=NFO"), client)
                                       .data()
                                       .toObject()
                                       .value("content")
                                       .toArray()
                                       .at(0)
                                       .toObject()
                                       .value("tradingsymbol")
                                       .toString();
            // arg() is applied only to a text with a placeholder, as Qt prints a warning when
            // there is none to replace.
            QVERIFY2(placed.message().contains(message.contains(QLatin1String("%1")) ? message.arg(symbol) : message),
                     qPrintable(placed.message()));
            QCOMPARE(placed.success(), false);
            // A malformed quantity leaves no trace: unlike an order turned down by the trading
            // rules, it is not given back as an order with a status.
            QCOMPARE(orderCount(), before);
        } else {
            QCOMPARE(orderCount(), before + 1);
        }
    }

    void timesAreIndianWallTime()
    {
        const QJsonObject order{{"symbol", "ITC"},
                                {"side", "BUY"},
                                {"type", "MARKET"},
                                {"quantity", 1},
                                {"productType", "MIS"},
                                {"exchange", "NSE"},
                                {"clientRequestId", "rest-ist"}};
        const auto placed = broker().api("POST", QStringLiteral("/trader/orders"), order, m_client);
        QCOMPARE(placed.status, 200);
        const QString createdAt = placed.data().toObject().value("createdAt").toString();
        QCOMPARE(createdAt.size(), 19); // "yyyy-MM-ddTHH:mm:ss", no zone, as Indian brokers write it
        // Seconds from the order's time to now. Indian time is 5:30 ahead of UTC, so UTC text read
        // as Indian time would be 19,800 seconds off and fail at once. The limits of -5 and 120
        // leave room for the cut-off fraction of a second and a slow machine.
        const qint64 skew = BrokerTime::fromText(createdAt).secsTo(QDateTime::currentDateTimeUtc());
        QVERIFY2(skew >= -5 && skew < 120, qPrintable(createdAt));

        // the seeded history lies in the past, whatever the hour the broker started at
        const QJsonArray orders = get(QStringLiteral("/trader/orders?page=0&size=1000"), m_client)
                                      .data()
                                      .toObject()
                                      .value("content")
                                      .toArray();
        // Makes sure that seeded orders are in the list and not just the one placed above;
        // otherwise the loop would prove little.
        QVERIFY(orders.size() > 3);
        for (const QJsonValue &v : orders) {
            const QString at = v.toObject().value("createdAt").toString();
            // The 5 seconds allow for the order placed a moment ago.
            QVERIFY2(BrokerTime::fromText(at) <= QDateTime::currentDateTimeUtc().addSecs(5), qPrintable(at));
        }

        const QJsonArray sessions = get(QStringLiteral("/sessions/active"), m_admin).data().toArray();
        // The admin's own login guarantees at least one session, so the loop below cannot pass by
        // having nothing to look at.
        QVERIFY(!sessions.isEmpty());
        for (const QJsonValue &v : sessions) {
            const QString login = v.toObject().value("loginTime").toString();
            QCOMPARE(login.size(), 19);
            QVERIFY2(BrokerTime::fromText(login) <= QDateTime::currentDateTimeUtc().addSecs(5), qPrintable(login));
        }
    }

    void testControlsAreOffByDefault()
    {
        // A broker started without --test-control has no such endpoints (the fixture always enables them, so
        // start one by hand).
        QProcess process;
        process.start(QStringLiteral(DEMO_BROKER_EXE),
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                       QStringLiteral(DEMO_BROKER_SEED)});
        QVERIFY(process.waitForStarted(10000));
        // Collects the output until the first line is complete, since a single read may bring only
        // part of it. The loop also ends at the deadline or when the process dies, and the check
        // on the port then fails.
        QByteArray out;
        QDeadlineTimer deadline(30000);
        while (!out.contains("\n") && !deadline.hasExpired() && process.state() == QProcess::Running) {
            process.waitForReadyRead(500);
            out += process.readAllStandardOutput();
        }
        // Takes what stands between the first "=" and the end of that line: "x=41873", a line
        // break and more text give "41873". Without an "=" the result is empty.
        const QString port =
            QString::fromLatin1(out).section(QLatin1Char('='), 1).section(QLatin1Char('\n'), 0, 0).trimmed();
        QVERIFY(!port.isEmpty());
        // The shared broker object serves only as an HTTP client here; the full address leads to
        // the process started above.
        const auto reply = broker().request("POST", QStringLiteral("http://127.0.0.1:%1/test-control/fail").arg(port),
                                            R"({"path":"/x","status":500})");
        QCOMPARE(reply.status, 404);
        process.terminate();
        // Asks politely first and kills only if that fails. On Windows terminate() has no effect
        // on a console program without a message loop, so without the kill the process could
        // outlive the test.
        QVERIFY(process.waitForFinished(10000) || (process.kill(), process.waitForFinished(5000)));
    }
};

// Sets up an application object without a GUI: the event loop needed for network and processes is
// there, and the test runs on machines without a display.
QTEST_GUILESS_MAIN(TestRest)
#include "tst_rest.moc"
