// The wallet approvals in the demo broker: the pending deposit and withdrawal queues within the caller's reach,
// approving (a deposit credits the wallet, a withdrawal debits it) and rejecting (the balance stays, the reason is
// kept), each announced live and journalled; a second decision is refused and changes nothing; who may do what.

#include "demobrokerprocess.h"
#include "livegateway_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {
// Stands for "no request body" in the calls to api(); Undefined can be told apart from an explicit
// JSON null.
const QJsonValue kNoBody(QJsonValue::Undefined);

// The seeded requests, numbered in the seed's order.
constexpr qint64 kDeposit102 = 1;    // client2, 25,000 by UPI
// The number in a name is the client id and the value is the request id, so kWithdrawal104 is
// request 2, made by client 104. Deposits hold ids 1, 3 and 5, withdrawals 2, 4 and 6. A change in
// the seed's order shifts these values, and whoMayCall_data() also writes id 1 straight into its
// paths.
constexpr qint64 kWithdrawal104 = 2; // client4, 15,000 to a bank
constexpr qint64 kDeposit101 = 3;    // client1, 50,000 by bank
constexpr qint64 kWithdrawal131 = 4; // the Devanagari client under dealer1, 8,250.5 by UPI
constexpr qint64 kDeposit132 = 5;    // the Devanagari client under dealer2
constexpr qint64 kWithdrawal103 = 6; // client3, long bank details

// Keeps the order of the reply, so comparing the result with a list checks the order of the queue
// as well as its members. A row without an id gives 0, which matches none of the constants above.
QList<qint64> ids(const QJsonArray &rows)
{
    QList<qint64> out;
    for (const QJsonValue &row : rows)
        out.append(row.toObject().value(QStringLiteral("id")).toInteger());
    return out;
}

// Returns an empty object when the id is not there. Its status then reads as an empty string, so a
// comparison with PENDING also proves that the request is still listed.
QJsonObject byId(const QJsonArray &rows, qint64 id)
{
    for (const QJsonValue &row : rows) {
        if (row.toObject().value(QStringLiteral("id")).toInteger() == id)
            return row.toObject();
    }
    return {};
}
} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so every one of
// them starts its own broker process. The tests count on that: several decide the same request,
// and each expects to find it still pending.
class TestWalletEndpoints : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    // Token of the admin login, renewed by init() for each new process. The checks read through it
    // whoever is acting, because the admin's queue also holds requests that a dealer or manager
    // does not see.
    QString m_admin;

    // Valid only between init() and cleanup(); outside them m_broker is null.
    DemoBrokerProcess &broker() { return *m_broker; }
    QString login(const char *username, const char *password)
    {
        return broker().login(QString::fromUtf8(username), QString::fromLatin1(password));
    }
    // The kind is the path segment, "deposits" or "withdrawals". The reply's status is dropped and
    // data that is not an array becomes an empty one, so tests about refusals call api()
    // themselves and look at the status.
    QJsonArray pending(const char *kind, const QString &token)
    {
        return broker()
            .api("GET", QStringLiteral("/wallet/%1/pending").arg(QLatin1String(kind)), kNoBody, token)
            .data()
            .toArray();
    }
    // Reads the wallet through the risk endpoint with the admin's token, so the result does not
    // depend on who acts in the test. A missing walletBalance gives 0.
    double balance(qint64 clientId)
    {
        return broker()
            .api("GET", QStringLiteral("/risk/client/%1").arg(clientId), kNoBody, m_admin)
            .data()
            .toObject()
            .value(QStringLiteral("walletBalance"))
            .toDouble();
    }
    // The query carries the action and its parameters: id 1 with "approve?type=DEPOSIT" gives
    // /wallet/transactions/1/approve?type=DEPOSIT. It has to be the last arg(), because an encoded
    // reason contains sequences such as %20, which a further arg() would take for a place marker.
    DemoBrokerProcess::Reply decide(qint64 id, const QString &query, const QString &token)
    {
        return broker().api("POST", QStringLiteral("/wallet/transactions/%1/%2").arg(id).arg(query), kNoBody, token);
    }

private Q_SLOTS:
    void init()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        // A failure here leaves init() before the login, and Qt Test then skips the test function
        // instead of running it without a broker.
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_admin = login("admin", "Admin@123");
    }
    void cleanup() { m_broker.reset(); }

    void listsThePendingRequestsOfEachKind()
    {
        const QJsonArray deposits = pending("deposits", m_admin);
        const QJsonArray withdrawals = pending("withdrawals", m_admin);
        // The expected order is by request id, 1, 3, 5, and not by client, which would put 101
        // before 102.
        QCOMPARE(ids(deposits), (QList<qint64>{kDeposit102, kDeposit101, kDeposit132}));
        QCOMPARE(ids(withdrawals), (QList<qint64>{kWithdrawal104, kWithdrawal131, kWithdrawal103}));

        const QJsonObject deposit = byId(deposits, kDeposit102);
        QCOMPARE(deposit.value("clientId").toInteger(), 102);
        QCOMPARE(deposit.value("clientUsername").toString(), QStringLiteral("client2"));
        QCOMPARE(deposit.value("amount").toDouble(), 25000.0);
        QCOMPARE(deposit.value("referenceId").toString(), QStringLiteral("UTR4456120987"));
        QCOMPARE(deposit.value("status").toString(), QStringLiteral("PENDING"));
        QVERIFY(!deposit.value("createdAt").toString().isEmpty());

        const QJsonObject upi = byId(withdrawals, kWithdrawal131);
        // A name outside Latin-1 has to come through the JSON reply unchanged.
        QCOMPARE(upi.value("clientUsername").toString(), QStringLiteral("श्रीनिवासरामानुजन_वेंकटसुब्रमण्यम_अय्यंगार"));
        QCOMPARE(upi.value("withdrawalMethod").toString(), QStringLiteral("UPI"));
        QCOMPARE(upi.value("withdrawalDetails").toString(), QStringLiteral("srinivasa.iyengar@okhdfcbank"));
        QCOMPARE(upi.value("amount").toDouble(), 8250.5);
        // Long bank details must arrive whole; a cut at 150 characters or fewer would fail here.
        QVERIFY(byId(withdrawals, kWithdrawal103).value("withdrawalDetails").toString().size() > 150);
    }

    void eachUserSeesTheirOwnReach()
    {
        const QString dealer1 = login("dealer1", "Dealer@123");
        // dealer1 gets the admin's queue without the deposit of client 132, which is the single
        // one dealer2 sees. All three withdrawals belong to clients of dealer1.
        QCOMPARE(ids(pending("deposits", dealer1)), (QList<qint64>{kDeposit102, kDeposit101}));
        QCOMPARE(ids(pending("withdrawals", dealer1)), (QList<qint64>{kWithdrawal104, kWithdrawal131, kWithdrawal103}));
        QCOMPARE(ids(pending("deposits", login("dealer2", "Dealer@123"))), (QList<qint64>{kDeposit132}));
        // Out of reach is unknown.
        const auto reply =
            decide(kDeposit132, QStringLiteral("approve?type=DEPOSIT"), login("subdealer1", "Dealer@123"));
        // Either status will do: the test asks for a refusal and leaves open whether it comes from
        // the missing right or from the reach.
        QVERIFY(reply.status == 403 || reply.status == 404);
        QCOMPARE(byId(pending("deposits", m_admin), kDeposit132).value("status").toString(), QStringLiteral("PENDING"));
    }

    void approvingADepositCreditsTheWalletOnce()
    {
        const QString manager = login("manager1", "Manager@123");
        livetest::LiveClient desk(livetest::RawWebSocket, broker().port());
        desk.open();
        // qWaitFor runs the event loop until the condition holds or ten seconds have passed, which
        // lets the socket work while the test waits.
        QVERIFY(QTest::qWaitFor([&] { return desk.ready(); }, 10000));
        desk.connectStomp("Bearer " + manager.toLatin1());
        QVERIFY(QTest::qWaitFor([&] { return desk.count("CONNECTED") == 1; }, 10000));
        desk.subscribe("wallet", "/topic/admin/wallet", "r1");
        desk.subscribe("activity", "/topic/live-activity", "r2");
        desk.subscribe("risk", "/topic/user/102/risk", "r3");
        // Each subscription asks for a receipt, and all three must be back before the approval is
        // sent. Otherwise the messages could go out before the broker has registered the
        // subscriptions, and the waits below would time out.
        QVERIFY(QTest::qWaitFor([&] { return desk.count("RECEIPT") == 3; }, 10000));

        const double before = balance(102);
        const auto reply = decide(kDeposit102, QStringLiteral("approve?type=DEPOSIT"), manager);
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.success());
        QCOMPARE(reply.data().toObject().value("status").toString(), QStringLiteral("APPROVED"));
        QCOMPARE(balance(102), before + 25000);
        QVERIFY(!ids(pending("deposits", m_admin)).contains(kDeposit102));

        // Goes through all frames received so far on every check, so a message that came in during
        // an earlier wait still counts. The order between the topics is therefore not tested. A
        // body that is no JSON object reaches the match as an empty one.
        auto pushed = [&](const char *destination, const std::function<bool(const QJsonObject &)> &match) {
            return QTest::qWaitFor(
                [&] {
                    for (const livetest::Frame &f : desk.frames) {
                        if (f.command == "MESSAGE" && f.header("destination") == destination &&
                            match(QJsonDocument::fromJson(f.body).object()))
                            return true;
                    }
                    return false;
                },
                10000);
        };
        QVERIFY(pushed("/topic/admin/wallet", [](const QJsonObject &o) {
            return o.value("id").toInteger() == kDeposit102 && o.value("status") == "APPROVED";
        }));
        QVERIFY(pushed("/topic/live-activity", [](const QJsonObject &e) {
            return e.value("type") == "DEPOSIT_APPROVED" && e.value("clientId").toInteger() == 102 &&
                e.value("actorName") == "manager1" && e.value("amount").toDouble() == 25000;
        }));
        // Matches on the new balance, so a risk frame with any other balance is passed over and
        // the wait goes on.
        QVERIFY(pushed("/topic/user/102/risk",
                       [&](const QJsonObject &r) { return r.value("walletBalance").toDouble() == before + 25000; }));

        // The journal and the ledger explain it.
        QJsonObject entry;
        // Without a matching entry the object stays empty and the module comparison below fails.
        // With several, the last one in the reply would be kept.
        for (const QJsonValue &v :
             broker().api("GET", QStringLiteral("/audit/logs"), kNoBody, m_admin).data().toArray()) {
            if (v.toObject().value("action").toString() == QLatin1String("DEPOSIT_APPROVED"))
                entry = v.toObject();
        }
        QCOMPARE(entry.value("module").toString(), QStringLiteral("FINANCE"));
        QCOMPARE(entry.value("userId").toString(), QStringLiteral("manager1"));
        QCOMPARE(entry.value("clientId").toInteger(), 102);
        QCOMPARE(entry.value("entityId").toInteger(), kDeposit102);

        // A second decision is refused and moves nothing.
        for (const QString &query : {QStringLiteral("approve?type=DEPOSIT"), QStringLiteral("reject?reason=late")}) {
            // Tries both approving again and rejecting afterwards; neither may reopen a decided
            // request. The refusal is a 409 whose message says "already".
            const auto again = decide(kDeposit102, query, manager);
            QCOMPARE(again.status, 409);
            QVERIFY(!again.success());
            QVERIFY2(again.message().contains(QStringLiteral("already")), qPrintable(again.message()));
        }
        // Still one credit of 25,000: a second one would show as before + 50000.
        QCOMPARE(balance(102), before + 25000);
    }

    void approvingAWithdrawalDebitsTheWallet()
    {
        // Read while the request is still pending. The full 15,000 must go at the approval, so a
        // pending withdrawal may not have lowered this figure beforehand.
        const double before = balance(104);
        const auto reply = decide(kWithdrawal104, QStringLiteral("approve?type=WITHDRAWAL"), m_admin);
        QCOMPARE(reply.status, 200);
        QCOMPARE(balance(104), before - 15000);
        QVERIFY(!ids(pending("withdrawals", m_admin)).contains(kWithdrawal104));
    }

    void aWithdrawalTheClientCanNoLongerCoverIsRefused()
    {
        // Staff take out all but about 1,000 of what the client could withdraw (the wallet, limited by the free
        // margin of the open positions).
        const QJsonObject risk =
            broker().api("GET", QStringLiteral("/risk/client/131"), kNoBody, m_admin).data().toObject();
        const double wallet = risk.value("walletBalance").toDouble();
        // Without a numeric freeMargin the default makes both arguments the wallet, so the wallet
        // alone sets the limit.
        const double available = std::min(wallet, risk.value("freeMargin").toDouble(wallet));
        // Makes sure the request could be covered at first, so that the refusal below comes from
        // the drain. It also keeps the drained amount positive.
        QVERIFY(available > 8250.5);
        // Rounding down leaves between 1,000 and 1,001. With 9,400.75 available, 9,400 - 1,000 =
        // 8,400 is taken out and 1,000.75 remains, too little for the pending 8,250.5.
        const auto drained =
            broker().api("POST", QStringLiteral("/clients/131/transactions"),
                         QJsonObject{{"type", "WITHDRAWAL"}, {"amount", std::floor(available) - 1000}}, m_admin);
        QCOMPARE(drained.status, 200);
        // Taken after the drain, so the comparison below covers the refused approval alone.
        const double before = balance(131);
        const auto reply = decide(kWithdrawal131, QStringLiteral("approve?type=WITHDRAWAL"), m_admin);
        QCOMPARE(reply.status, 422);
        QVERIFY(!reply.success());
        QVERIFY2(reply.message().contains(QStringLiteral("cover")), qPrintable(reply.message()));
        QCOMPARE(balance(131), before);
        // The refusal is no decision: the request stays in the queue.
        QCOMPARE(byId(pending("withdrawals", m_admin), kWithdrawal131).value("status").toString(),
                 QStringLiteral("PENDING"));
    }

    void rejectingKeepsTheBalanceAndTheReason_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("kept");
        // The reason has to be encoded, since a bare ampersand would end the parameter after "KYC
        // ". The client must later read the decoded text.
        QTest::newRow("typed with spaces and ampersand")
            << QStringLiteral("reject?reason=") + QString::fromLatin1(QUrl::toPercentEncoding("KYC & bank proof"))
            << QStringLiteral("KYC & bank proof");
        // An empty reason and a missing one are separate cases in the query string, and both must
        // end up as the default text "Rejected".
        QTest::newRow("empty") << QStringLiteral("reject?reason=") << QStringLiteral("Rejected");
        QTest::newRow("absent") << QStringLiteral("reject") << QStringLiteral("Rejected");
    }
    void rejectingKeepsTheBalanceAndTheReason()
    {
        QFETCH(QString, query);
        QFETCH(QString, kept);
        const double before = balance(104);
        const auto reply = decide(kWithdrawal104, query, m_admin);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.data().toObject().value("status").toString(), QStringLiteral("REJECTED"));
        QCOMPARE(balance(104), before);
        QVERIFY(!ids(pending("withdrawals", m_admin)).contains(kWithdrawal104));
        // The client sees the outcome with the staff's reason.
        const QJsonArray own =
            broker()
                .api("GET", QStringLiteral("/trader/funds/requests"), kNoBody, login("client4", "Client@123"))
                .data()
                .toArray();
        // The client's own list still holds the request after the decision, unlike the pending
        // queue, so the outcome can be read here.
        const QJsonObject request = byId(own, kWithdrawal104);
        QCOMPARE(request.value("status").toString(), QStringLiteral("REJECTED"));
        QCOMPARE(request.value("adminComment").toString(), kept);
    }

    void whoMayCall_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        // Qt Test stores plain literals as QString, which fits the other text columns; this one
        // holds QByteArray, so its cells are built explicitly.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("client lists") << "client1"
                                      << "Client@123" << QByteArray("GET") << "/wallet/deposits/pending" << 403;
        QTest::newRow("risk desk lists") << "riskdesk"
                                         << "Dealer@123" << QByteArray("GET") << "/wallet/withdrawals/pending" << 403;
        // dealer1 can list this very request, as eachUserSeesTheirOwnReach() shows, but seeing it
        // does not include deciding it.
        QTest::newRow("reader approves") << "dealer1"
                                         << "Dealer@123" << QByteArray("POST")
                                         << "/wallet/transactions/1/approve?type=DEPOSIT" << 403;
        QTest::newRow("reader rejects") << "dealer1"
                                        << "Dealer@123" << QByteArray("POST") << "/wallet/transactions/1/reject" << 403;
        QTest::newRow("client approves own")
            << "client2"
            << "Client@123" << QByteArray("POST") << "/wallet/transactions/1/approve?type=DEPOSIT" << 403;
    }
    void whoMayCall()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        const double before = balance(102);
        const QString token = broker().login(username, password);
        // Proves that the login worked, so the 403 is about the user's rights and not about a
        // missing token.
        QVERIFY(!token.isEmpty());
        const auto reply = broker().api(method, path, kNoBody, token);
        QCOMPARE(reply.status, status);
        QVERIFY(!reply.success());
        // The POST rows all aim at request 1, the 25,000 deposit of client 102, so an approval
        // that slipped through would show in this wallet.
        QCOMPARE(balance(102), before);
        QCOMPARE(byId(pending("deposits", m_admin), kDeposit102).value("status").toString(), QStringLiteral("PENDING"));
    }

    void aManagerCannotDecideOutsideTheTree()
    {
        // client23 stands alone, outside every dealer's tree.
        const QString standalone = login("client23", "Client@123");
        const auto asked =
            broker().api("POST", QStringLiteral("/trader/funds/deposit"),
                         QJsonObject{{"amount", 1000}, {"method", "BANK"}, {"referenceId", "SOLO-1"}}, standalone);
        QCOMPARE(asked.status, 200);
        const qint64 id = asked.data().toObject().value("id").toInteger();
        const QString manager = login("manager1", "Manager@123");
        // The two checks belong together: the absence for the manager means something only because
        // the admin does see the new request.
        QVERIFY(!ids(pending("deposits", manager)).contains(id));
        QVERIFY(ids(pending("deposits", m_admin)).contains(id));
        const auto reply = decide(id, QStringLiteral("approve?type=DEPOSIT"), manager);
        // The manager may approve deposits within reach, so this is not a 403: a request outside
        // the tree is answered as if it did not exist.
        QCOMPARE(reply.status, 404);
        QVERIFY(ids(pending("deposits", m_admin)).contains(id));
    }
};

// The tests need an event loop for the live client but no windows, so a QCoreApplication is enough
// and no display is required.
QTEST_GUILESS_MAIN(TestWalletEndpoints)
#include "tst_walletendpoints.moc"
