// Trading-policy maintenance in the demo broker: the editors' round trips, who may read and change policies,
// assignment within the caller's reach, and the trading engine following every change at once.
// Bodies the broker refuses are in tst_badinput.

#include "demobrokerprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {
// An Undefined value marks a request that has no body to send. It is not the same as QJsonValue(),
// which is JSON null and appears inside bodies for a limit left blank.
const QJsonValue kNoBody(QJsonValue::Undefined);

/// A save body as the Client Policies editor sends it: every field of the form.
QJsonObject editorBody(const QString &name)
{
    // The values mix fractions, a null limit, a zero margin and maps naming only some segments, so
    // a round trip shows whether each kind survives as sent. Tests that need other rules call
    // insert() on the result, which replaces the whole value under that key, nested maps included.
    return QJsonObject{
        {"name", name},
        {"description", QStringLiteral("Desk rules")},
        {"brokerageType", "PERCENT"},
        {"brokerageValue", 0.03},
        {"maxOrderValue", 2500000},
        {"dailyLossLimit", QJsonValue()},
        {"maxOpenPositions", 12},
        {"allowedSegments", "NSE,NFO-FUT,NFO-OPT,CRYPTO"},
        {"intradayAllowed", true},
        {"positionalAllowed", true},
        {"active", true},
        {"maintenanceMarginPercent", 25},
        {"segmentMargins", QJsonObject{{"NSE", 2}, {"NFO-FUT", 5}, {"NFO-OPT", 1}, {"CRYPTO", 3}}},
        {"intradaySegmentMargins", QJsonObject{{"NSE", 5}, {"NFO-FUT", 8}, {"NFO-OPT", 1}, {"CRYPTO", 5}}},
        {"segmentMarginTypes", QJsonObject{{"NFO-FUT", "FIXED"}}},
        {"scriptMargins", QJsonObject{{"CRUDEOIL26DECFUT", 60000}}},
        {"scriptIntradayMargins", QJsonObject{{"CRUDEOIL26DECFUT", 0}}},
        {"optionSellingAllowed", false},
        {"nseOptionSellingMIS", 0},
        {"nseOptionSellingNRML", 90000},
        {"mcxOptionSellingMIS", 30000},
        {"mcxOptionSellingNRML", 60000.5},
        {"minHoldTimeSeconds", 90},
        {"holdTimeApplyToLoss", false},
        {"enableNBP", true},
        {"deductionType", "BALANCE_BASED"},
    };
}

// Looks a row up by its id, so tests don't depend on its position in the list.
QJsonObject byId(const QJsonArray &rows, qint64 id)
{
    for (const QJsonValue &row : rows) {
        // toInteger() gives 0 for a missing id, so only ids above 0 make sense as the search
        // value.
        if (row.toObject().value(QStringLiteral("id")).toInteger() == id)
            return row.toObject();
    }
    // An unknown id gives an empty object. Callers use isEmpty() to show that a row is gone, and
    // echoes() fails on it at the first field expected.
    return {};
}

// Keeps the order of the reply, so comparing the result with a list checks the sequence as well as
// the members.
QList<qint64> idsOf(const QJsonArray &rows)
{
    QList<qint64> ids;
    for (const QJsonValue &row : rows)
        ids.append(row.toObject().value(QStringLiteral("id")).toInteger());
    return ids;
}

/// Every field of `sent` comes back unchanged in `stored`.
bool echoes(const QJsonObject &sent, const QJsonObject &stored, QString *difference)
{
    // The check runs one way: fields found only in `stored`, such as the id, are ignored. A
    // missing key reads as Undefined, which differs from null, so a field sent as null must come
    // back present and null. Nested maps are compared whole: {"NSE": 1} doesn't match a map that
    // still holds other segments.
    for (auto it = sent.constBegin(); it != sent.constEnd(); ++it) {
        if (stored.value(it.key()) != it.value()) {
            *difference = it.key();
            // Stops at the first mismatch, whose key is the test's failure message. `difference`
            // must not be null and is written only on this path.
            return false;
        }
    }
    return true;
}
} // namespace

// All tests share one broker process and its data, and Qt Test runs the slots in the order they
// are declared. What a test leaves behind is there for the next: the listing of seeded policies
// must come before tests that leave policies in place, and each test that moves clients uses ids
// the others don't rely on. Helpers read through the API as admin, so a check sees what the broker
// stored and is not narrowed by the reach of the user under test.
class TestPolicyEndpoints : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    // The admin's session token, set once in initTestCase(). The helpers below send it, so they
    // can't be used before that login.
    QString m_admin;

    DemoBrokerProcess &broker() { return *m_broker; }
    QJsonArray policies()
    {
        // Asks the broker anew on each call, so a test can call it before and after a change and
        // compare. The status isn't checked: a reply without an array reads as an empty list.
        return broker().api("GET", QStringLiteral("/policies"), kNoBody, m_admin).data().toArray();
    }

    qint64 create(const QJsonObject &body)
    {
        // Gives the new policy's id, or 0 if the broker didn't answer 200. Callers check for an id
        // above 0 before they build paths from it.
        const auto reply = broker().api("POST", QStringLiteral("/policies"), body, m_admin);
        return reply.status == 200 ? reply.data().toObject().value(QStringLiteral("id")).toInteger() : 0;
    }

    QJsonObject clientRecord(qint64 id)
    {
        // Read as admin even where another user made the change, so a client outside that user's
        // reach can still be inspected.
        return broker().api("GET", QStringLiteral("/clients/%1").arg(id), kNoBody, m_admin).data().toObject();
    }

    QJsonArray auditOf(qint64 policyId)
    {
        // Rows keep the order of the log, newest first, and tests rely on it when they take at(0)
        // as the latest change.
        QJsonArray rows;
        for (const QJsonValue &row :
             broker().api("GET", QStringLiteral("/audit/logs"), kNoBody, m_admin).data().toArray()) {
            // Module and entity id are both matched, because the number alone doesn't tell a
            // policy from a record of another module.
            const QJsonObject entry = row.toObject();
            if (entry.value(QStringLiteral("module")).toString() == QLatin1String("POLICY") &&
                entry.value(QStringLiteral("entityId")).toInteger() == policyId)
                rows.append(entry);
        }
        return rows;
    }

    /// The first NFO option the market lists, as an order body of one lot.
    QJsonObject nfoOptionOrder()
    {
        // The search is made as admin and takes the contract from the broker's own list, so no
        // test depends on a fixed symbol or expiry.
        const QJsonArray found =
            broker()
                .api("GET", QStringLiteral("/market/search?query=NIFTY&exchange=NFO&size=200"), kNoBody, m_admin)
                .data()
                .toObject()
                .value(QStringLiteral("content"))
                .toArray();
        // Rows that are neither calls (CE) nor puts (PE) are skipped, futures among them. The
        // order is a BUY, so it stays clear of the option selling rules in editorBody(), and MIS
        // makes it intraday, which decides the margin map that applies.
        for (const QJsonValue &row : found) {
            const QJsonObject symbol = row.toObject();
            const QString type = symbol.value(QStringLiteral("instrumentType")).toString();
            if (type == QLatin1String("CE") || type == QLatin1String("PE"))
                return QJsonObject{{"symbol", symbol.value(QStringLiteral("tradingsymbol"))},
                                   {"exchange", "NFO"},
                                   {"instrumentToken", symbol.value(QStringLiteral("instrumentToken"))},
                                   {"side", "BUY"},
                                   {"type", "MARKET"},
                                   {"productType", "MIS"},
                                   {"quantity", symbol.value(QStringLiteral("lotSize"))}};
        }
        // Empty when the search lists no option.
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // If a check in here fails, Qt Test runs none of the test functions, so they may take a
        // ready broker and a valid m_admin for granted.
        m_broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_admin = broker().login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        QVERIFY(!m_admin.isEmpty());
    }

    void cleanupTestCase() { m_broker.reset(); }

    void seededPoliciesAreListed()
    {
        const QJsonArray rows = policies();
        // An exact match of ids and order. It holds only while no other policy exists, so this
        // test has to run before any that leaves one behind.
        QCOMPARE(idsOf(rows), (QList<qint64>{1, 2, 3, 4, 5, 6}));
        const QJsonObject devanagari = byId(rows, 5);
        // Devanagari letters and a long dash in one name show that text outside ASCII comes
        // through the API intact.
        QCOMPARE(devanagari.value(QStringLiteral("name")).toString(),
                 QStringLiteral("वरिष्ठ ग्राहक कमोडिटी नीति — उच्च लीवरेज"));
        QCOMPARE(devanagari.value(QStringLiteral("segmentMarginTypes")).toObject().value("MCX-FUT").toString(),
                 QStringLiteral("FIXED"));
    }

    void createChangeToggleDelete()
    {
        // Takes one policy through its whole life. The steps build on each other, and the journal
        // check at the end expects exactly these changes in this order.
        const QJsonObject sent = editorBody(QStringLiteral("Desk Alpha"));
        auto reply = broker().api("POST", QStringLiteral("/policies"), sent, m_admin);
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.success());
        QCOMPARE(reply.message(), QStringLiteral("Policy created"));
        const qint64 id = reply.data().toObject().value(QStringLiteral("id")).toInteger();
        // The seeded policies hold ids 1 to 6, so a new one must come after them.
        QVERIFY(id > 6);
        QString difference;
        // Compared with a fresh listing and not with the reply, so the policy has to be stored and
        // not just echoed back.
        QVERIFY2(echoes(sent, byId(policies(), id), &difference), qPrintable(difference));

        // Each change here must replace the old value. A null clears the limit of 2500000, {"NSE":
        // 1} must drop the other three segments, and the empty map must remove the
        // CRUDEOIL26DECFUT entry. A broker that merged maps would fail the comparison.
        QJsonObject changed = editorBody(QStringLiteral("Desk Beta"));
        changed.insert("brokerageType", "FLAT");
        changed.insert("brokerageValue", 20);
        changed.insert("maxOrderValue", QJsonValue());
        changed.insert("segmentMargins", QJsonObject{{"NSE", 1}});
        changed.insert("scriptMargins", QJsonObject{});
        reply = broker().api("PUT", QStringLiteral("/policies/%1").arg(id), changed, m_admin);
        QCOMPARE(reply.status, 200);
        QVERIFY2(echoes(changed, byId(policies(), id), &difference), qPrintable(difference));

        // The call carries no target state and flips the current one, so the first call turns the
        // policy off and the second turns it on again.
        const QString toggle = QStringLiteral("/policies/%1/toggle-active").arg(id);
        QCOMPARE(broker().api("POST", toggle, kNoBody, m_admin).status, 200);
        QCOMPARE(byId(policies(), id).value(QStringLiteral("active")).toBool(), false);
        // A policy that is off stays in the full list, where the line above just read it, but must
        // be missing from the active one.
        QVERIFY(!idsOf(broker().api("GET", QStringLiteral("/policies/active"), kNoBody, m_admin).data().toArray())
                     .contains(id));
        QCOMPARE(broker().api("POST", toggle, kNoBody, m_admin).status, 200);
        QCOMPARE(byId(policies(), id).value(QStringLiteral("active")).toBool(), true);

        QCOMPARE(broker().api("DELETE", QStringLiteral("/policies/%1").arg(id), kNoBody, m_admin).status, 200);
        QVERIFY(byId(policies(), id).isEmpty());
        // Saving to a deleted id must be refused and not bring the policy back. The refused save
        // also leaves no journal entry, as the five actions below show.
        QCOMPARE(broker().api("PUT", QStringLiteral("/policies/%1").arg(id), changed, m_admin).status, 404);

        // Each change is in the journal, newest first, with what changed.
        const QJsonArray journal = auditOf(id);
        // Collected in log order, so the comparison covers the sequence and the count, and an
        // extra or missing entry fails it. The two toggles are journaled under separate names, by
        // the state they lead to.
        QStringList actions;
        for (const QJsonValue &entry : journal)
            actions.append(entry.toObject().value(QStringLiteral("action")).toString());
        QCOMPARE(
            actions,
            (QStringList{"POLICY_DELETE", "POLICY_ACTIVATE", "POLICY_DEACTIVATE", "POLICY_UPDATE", "POLICY_CREATE"}));
        // Index 3 of the five entries, newest first, is the update: delete, activate and
        // deactivate came after it.
        const QJsonObject update = journal.at(3).toObject();
        QCOMPARE(update.value(QStringLiteral("userId")).toString(), QStringLiteral("admin"));
        // A change is written as "field: old → new". Here 0.03 comes from editorBody() and 20 from
        // the changed body.
        QVERIFY(update.value(QStringLiteral("changes"))
                    .toArray()
                    .contains(QJsonValue(QStringLiteral("brokerageValue: 0.03 → 20"))));
        QVERIFY(!update.value(QStringLiteral("timestamp")).toString().isEmpty());
    }

    void storedAsTheEditorReadsIt_data()
    {
        // `sent` is the body posted and `stored` the fields expected back. Only the fields named
        // in `stored` are compared, so a row lists just those it is about.
        QTest::addColumn<QJsonObject>("sent");
        QTest::addColumn<QJsonObject>("stored");
        // The body holds nothing but a name. Limits left out come back as null and maps as empty
        // objects, so a reader of the policy finds each of these fields present.
        QTest::newRow("absent fields take a new policy's defaults")
            << QJsonObject{}
            << QJsonObject{{"description", QJsonValue()},
                           {"brokerageType", "FLAT"},
                           {"brokerageValue", 0},
                           {"maxOrderValue", QJsonValue()},
                           {"dailyLossLimit", QJsonValue()},
                           {"maxOpenPositions", QJsonValue()},
                           {"allowedSegments", ""},
                           {"intradayAllowed", true},
                           {"positionalAllowed", false},
                           {"active", true},
                           {"maintenanceMarginPercent", QJsonValue()},
                           {"segmentMargins", QJsonObject{}},
                           {"segmentMarginTypes", QJsonObject{}},
                           {"scriptIntradayMargins", QJsonObject{}},
                           {"optionSellingAllowed", true},
                           {"nseOptionSellingMIS", QJsonValue()},
                           {"minHoldTimeSeconds", 0},
                           {"holdTimeApplyToLoss", true},
                           {"enableNBP", true},
                           {"deductionType", "EQUITY_BASED"}};
        // Parts are trimmed, put in upper case and kept at their first place. " nfo-opt" becomes
        // NFO-OPT, NSE follows, the empty part between the commas is dropped, the second NFO-OPT
        // is dropped as a repeat, and mcx-fut ends the list as MCX-FUT.
        QTest::newRow("segments keep their order, upper case, once")
            << QJsonObject{{"allowedSegments", " nfo-opt, NSE,,NFO-OPT ,mcx-fut"}}
            << QJsonObject{{"allowedSegments", "NFO-OPT,NSE,MCX-FUT"}};
        // The margin type is normalised as well as the keys: "fixed" is stored as "FIXED".
        QTest::newRow("map keys trimmed") << QJsonObject{{"scriptMargins", QJsonObject{{" GOLD26DECFUT ", 14000}}},
                                                         {"segmentMarginTypes", QJsonObject{{"MCX-FUT ", "fixed"}}}}
                                          << QJsonObject{{"scriptMargins", QJsonObject{{"GOLD26DECFUT", 14000}}},
                                                         {"segmentMarginTypes", QJsonObject{{"MCX-FUT", "FIXED"}}}};
        // A zero must not turn into the null that an absent limit gets in the first row.
        QTest::newRow("zero limits stay zero (no limit)")
            << QJsonObject{{"maxOrderValue", 0}, {"dailyLossLimit", 0}, {"maxOpenPositions", 0}}
            << QJsonObject{{"maxOrderValue", 0}, {"dailyLossLimit", 0}, {"maxOpenPositions", 0}};
        // Values exactly on the limit must pass: 5 for a percentage brokerage, 100 for maintenance
        // margin and 86400 seconds, which is one day, for the hold time.
        QTest::newRow("boundaries are allowed")
            << QJsonObject{{"brokerageType", "PERCENT"},
                           {"brokerageValue", 5},
                           {"maintenanceMarginPercent", 100},
                           {"minHoldTimeSeconds", 86400}}
            << QJsonObject{{"brokerageValue", 5}, {"maintenanceMarginPercent", 100}, {"minHoldTimeSeconds", 86400}};
        // The 80 letters take three bytes each in UTF-8, 240 in all, so a limit counted in bytes
        // would see a name three times as long. The blanks around them are removed and must not
        // count either.
        QTest::newRow("name trimmed, Devanagari counted by characters")
            << QJsonObject{{"name", QStringLiteral("  ") + QString(80, QChar(0x0915)) + QStringLiteral(" ")}}
            << QJsonObject{{"name", QString(80, QChar(0x0915))}};
    }

    void storedAsTheEditorReadsIt()
    {
        QFETCH(QJsonObject, sent);
        QFETCH(QJsonObject, stored);
        QJsonObject body = sent;
        // Rows that don't test the name take their own tag as the name, so the body has one and
        // each row's policy has a different one.
        if (!body.contains(QStringLiteral("name")))
            body.insert("name", QString::fromUtf8(QTest::currentDataTag()));
        const auto reply = broker().api("POST", QStringLiteral("/policies"), body, m_admin);
        QCOMPARE(reply.status, 200);
        const qint64 id = reply.data().toObject().value(QStringLiteral("id")).toInteger();
        QString difference;
        // Checks the reply to the save first and then a fresh listing: the editor must get the
        // normalised values from both.
        QVERIFY2(echoes(stored, reply.data().toObject(), &difference), qPrintable(difference));
        QVERIFY2(echoes(stored, byId(policies(), id), &difference), qPrintable(difference));
        // Removed again, so a row that passes leaves the list as it found it.
        QCOMPARE(broker().api("DELETE", QStringLiteral("/policies/%1").arg(id), kNoBody, m_admin).status, 200);
    }

    void accessByPermission_data()
    {
        // The manager may read policies but not change them, while the dealer and the client may
        // not even read. The refused rows name existing policies, so a 403 comes from the missing
        // permission and not from an unknown id.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        const QString manager = QStringLiteral("manager1");
        const QString dealer = QStringLiteral("dealer1");
        QTest::newRow("manager lists") << manager << "Manager@123" << QByteArray("GET") << "/policies" << 200;
        QTest::newRow("manager lists clients")
            << manager << "Manager@123" << QByteArray("GET") << "/policies/1/clients" << 200;
        QTest::newRow("manager creates") << manager << "Manager@123" << QByteArray("POST") << "/policies" << 403;
        QTest::newRow("manager changes") << manager << "Manager@123" << QByteArray("PUT") << "/policies/1" << 403;
        QTest::newRow("manager toggles") << manager << "Manager@123" << QByteArray("POST")
                                         << "/policies/1/toggle-active" << 403;
        QTest::newRow("manager deletes") << manager << "Manager@123" << QByteArray("DELETE") << "/policies/3" << 403;
        QTest::newRow("manager assigns") << manager << "Manager@123" << QByteArray("POST") << "/policies/2/assign/101"
                                         << 403;
        QTest::newRow("dealer lists") << dealer << "Dealer@123" << QByteArray("GET") << "/policies" << 403;
        QTest::newRow("dealer lists clients")
            << dealer << "Dealer@123" << QByteArray("GET") << "/policies/1/clients" << 403;
        QTest::newRow("client lists") << "client1"
                                      << "Client@123" << QByteArray("GET") << "/policies" << 403;
    }

    void accessByPermission()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        // State before the call, compared again at the end: a refused request must not only answer
        // 403 but also leave everything as it was.
        const QJsonArray before = policies();
        // Policy 2 is the target of the assign row, so its client list is where a wrongly accepted
        // assignment would show.
        const QJsonArray clientsBefore =
            broker().api("GET", QStringLiteral("/policies/2/clients"), kNoBody, m_admin).data().toArray();
        const QString token = broker().login(user, password);
        QVERIFY(!token.isEmpty());
        // Only creating and updating carry a body, and it is a complete, valid one, so the refusal
        // can't be put down to bad input.
        const QJsonValue body = method == "GET" || method == "DELETE" || path.contains(QLatin1String("/assign/")) ||
                path.endsWith(QLatin1String("toggle-active"))
            ? kNoBody
            : QJsonValue(editorBody(QStringLiteral("Manager Made")));
        const auto reply = broker().api(method, path, body, token);
        QCOMPARE(reply.status, status);
        // The success flag in the reply must agree with the HTTP status.
        QCOMPARE(reply.success(), status == 200);
        QCOMPARE(policies(), before);
        QCOMPARE(broker().api("GET", QStringLiteral("/policies/2/clients"), kNoBody, m_admin).data().toArray(),
                 clientsBefore);
    }

    void clientListFollowsTheCallersReach()
    {
        const QString manager = broker().login(QStringLiteral("manager1"), QStringLiteral("Manager@123"));
        // The same path is read with two tokens, so any difference between the lists comes from
        // the caller's reach.
        const QList<qint64> managed =
            idsOf(broker().api("GET", QStringLiteral("/policies/1/clients"), kNoBody, manager).data().toArray());
        const QList<qint64> all =
            idsOf(broker().api("GET", QStringLiteral("/policies/1/clients"), kNoBody, m_admin).data().toArray());
        // Client 101 is on policy 1 and visible to both callers, which shows the manager's list
        // isn't just empty. Without it the next check would prove little.
        QVERIFY(managed.contains(101) && all.contains(101));
        QVERIFY(!managed.contains(124)); // standalone: outside every dealer's tree
        QVERIFY(all.contains(124));
        QVERIFY(!all.contains(107)); // on policy 2
        // An unknown policy is an error and not an empty client list.
        QCOMPARE(broker().api("GET", QStringLiteral("/policies/99/clients"), kNoBody, m_admin).status, 404);
    }

    void assignWithinReachOnly()
    {
        // A policy desk limited to its own tree: it may move its own client, not another dealer's.
        auto reply =
            broker().api("POST", QStringLiteral("/roles"),
                         QJsonObject{{"name", "POLICY_DESK"},
                                     {"permissions", QJsonArray{"POLICY_READ", "POLICY_MANAGE", "CLIENT_READ"}}},
                         m_admin);
        // The role has the right to change policies, so what is refused further down is refused
        // for reach and not for permission.
        QCOMPARE(reply.status, 200);
        reply = broker().api(
            "POST", QStringLiteral("/users"),
            QJsonObject{{"username", "policydesk"}, {"password", "Desk@123"}, {"roles", QJsonArray{"POLICY_DESK"}}},
            m_admin);
        QCOMPARE(reply.status, 200);
        const qint64 deskId = reply.data().toObject().value(QStringLiteral("id")).toInteger();
        // parentId puts the client under the desk user, inside its tree. It starts on policy 1, so
        // the later move to policy 2 is a real change.
        reply = broker().api(
            "POST", QStringLiteral("/clients"),
            QJsonObject{
                {"username", "deskclient"}, {"password", "Client@123"}, {"tradingPolicyId", 1}, {"parentId", deskId}},
            m_admin);
        QCOMPARE(reply.status, 200);
        const qint64 ownClient = reply.data().toObject().value(QStringLiteral("id")).toInteger();
        const QString desk = broker().login(QStringLiteral("policydesk"), QStringLiteral("Desk@123"));
        QVERIFY(!desk.isEmpty());

        // Client 112 exists but lies outside the desk's tree. The answer is 404, the same as for
        // the unknown id 99999 below.
        reply = broker().api("POST", QStringLiteral("/policies/2/assign/112"), kNoBody, desk);
        QCOMPARE(reply.status, 404);
        // Read as admin, since the desk can't see this client. It must still be on policy 1.
        QCOMPARE(clientRecord(112).value(QStringLiteral("tradingPolicyId")).toInteger(), 1);
        QCOMPARE(broker().api("POST", QStringLiteral("/policies/2/assign/99999"), kNoBody, desk).status, 404);
        // Here the client is within reach and the policy is the unknown part.
        QCOMPARE(broker().api("POST", QStringLiteral("/policies/99/assign/%1").arg(ownClient), kNoBody, desk).status,
                 404);

        reply = broker().api("POST", QStringLiteral("/policies/2/assign/%1").arg(ownClient), kNoBody, desk);
        QCOMPARE(reply.status, 200);
        QCOMPARE(clientRecord(ownClient).value(QStringLiteral("tradingPolicy")).toObject().value("id").toInteger(), 2);
        // Client 107 is on policy 2 as well, but the desk's list shows only its own client.
        QCOMPARE(idsOf(broker().api("GET", QStringLiteral("/policies/2/clients"), kNoBody, desk).data().toArray()),
                 QList<qint64>{ownClient});
        // An assignment is journaled under the policy, with the client in a field of its own. It
        // is the latest change to policy 2, so it comes first.
        const QJsonObject entry = auditOf(2).at(0).toObject();
        QCOMPARE(entry.value(QStringLiteral("action")).toString(), QStringLiteral("POLICY_ASSIGN"));
        QCOMPARE(entry.value(QStringLiteral("clientId")).toInteger(), ownClient);
    }

    void ordersFollowThePolicyAtOnce()
    {
        // The policy allows options at first, so the rejection below can only follow from the
        // later edit.
        QJsonObject rules = editorBody(QStringLiteral("Option Buyers"));
        rules.insert("allowedSegments", "NSE,NFO-OPT");
        const qint64 id = create(rules);
        QVERIFY(id > 0);
        QCOMPARE(broker().api("POST", QStringLiteral("/policies/%1/assign/105").arg(id), kNoBody, m_admin).status, 200);
        const QJsonObject order = nfoOptionOrder();
        QVERIFY(!order.isEmpty());
        // Signed in once, before both edits. The same session must meet the new rules each time,
        // without a fresh login.
        const QString client = broker().login(QStringLiteral("client5"), QStringLiteral("Client@123"));

        // Drops NFO-OPT from the allowed segments. PUT sends the complete form, so `rules` is
        // edited in place and sent whole.
        rules.insert("allowedSegments", "NSE");
        QCOMPARE(broker().api("PUT", QStringLiteral("/policies/%1").arg(id), rules, m_admin).status, 200);
        auto reply = broker().api("POST", QStringLiteral("/trader/orders"), order, client);
        // A rejected order is still recorded: the reply carries an order with status REJECTED and
        // a reason that names the segment.
        QCOMPARE(reply.data().toObject().value(QStringLiteral("status")).toString(), QStringLiteral("REJECTED"));
        QVERIFY2(reply.data().toObject().value(QStringLiteral("rejectionReason")).toString().contains("NFO-OPT"),
                 reply.body.constData());

        rules.insert("allowedSegments", "NSE,NFO-OPT");
        QCOMPARE(broker().api("PUT", QStringLiteral("/policies/%1").arg(id), rules, m_admin).status, 200);
        // The very same order is sent again, so the policy is all that changed between the two
        // results.
        reply = broker().api("POST", QStringLiteral("/trader/orders"), order, client);
        QCOMPARE(reply.status, 200);
        QVERIFY2(reply.success(), reply.body.constData());
        // Any status but REJECTED will do, as the test is about the policy check and not about the
        // fill.
        QVERIFY(reply.data().toObject().value(QStringLiteral("status")).toString() != QLatin1String("REJECTED"));
    }

    void marginsFollowTheSegmentSettings()
    {
        QJsonObject rules = editorBody(QStringLiteral("Margin Desk"));
        const qint64 id = create(rules);
        QVERIFY(id > 0);
        // A new client has no positions, so the margin read below comes from the single order
        // placed here.
        auto reply = broker().api(
            "POST", QStringLiteral("/clients"),
            QJsonObject{{"username", "marginbuyer"}, {"password", "Client@123"}, {"tradingPolicyId", id}}, m_admin);
        QCOMPARE(reply.status, 200);
        const qint64 clientId = reply.data().toObject().value(QStringLiteral("id")).toInteger();
        // The account needs money before the order can be filled.
        QCOMPARE(broker()
                     .api("POST", QStringLiteral("/clients/%1/transactions").arg(clientId),
                          QJsonObject{{"type", "DEPOSIT"}, {"amount", 500000}}, m_admin)
                     .status,
                 200);
        const QJsonObject order = nfoOptionOrder();
        reply = broker().api("POST", QStringLiteral("/trader/orders"), order,
                             broker().login(QStringLiteral("marginbuyer"), QStringLiteral("Client@123")));
        // The margin checks need an open position, so the order must be filled and not just
        // accepted.
        QCOMPARE(reply.data().toObject().value(QStringLiteral("status")).toString(), QStringLiteral("FILLED"));
        // Asks the broker again on each call, so the figure reflects the policy as last saved.
        auto usedMargin = [&] {
            return broker()
                .api("GET", QStringLiteral("/risk/client/%1").arg(clientId), kNoBody, m_admin)
                .data()
                .toObject()
                .value(QStringLiteral("usedMargin"))
                .toDouble();
        };

        // One intraday lot: a fixed segment margin, then a symbol's own margin above it.
        rules.insert("segmentMarginTypes", QJsonObject{{"NFO-OPT", "FIXED"}});
        // The order is MIS, so the intraday map applies. With the type FIXED, 5000 is an amount of
        // money and not a divisor or a percentage.
        rules.insert("intradaySegmentMargins", QJsonObject{{"NFO-OPT", 5000}});
        QCOMPARE(broker().api("PUT", QStringLiteral("/policies/%1").arg(id), rules, m_admin).status, 200);
        // No order is placed between the save and this read: the margin of the position already
        // open must follow the new setting.
        QCOMPARE(usedMargin(), 5000.0);
        // The entry of 5000 for the segment stays in place. The symbol's own 7000 must replace it
        // and not be added to it, which would give 12000.
        rules.insert("scriptIntradayMargins", QJsonObject{{order.value("symbol").toString(), 7000}});
        QCOMPARE(broker().api("PUT", QStringLiteral("/policies/%1").arg(id), rules, m_admin).status, 200);
        QCOMPARE(usedMargin(), 7000.0);
    }

    void deletingUnassignsItsClients()
    {
        // A policy of its own, so deleting it touches none of the seeded ones.
        const qint64 id = create(editorBody(QStringLiteral("Short Lived")));
        QVERIFY(id > 0);
        for (const qint64 client : {106, 118})
            QCOMPARE(broker()
                         .api("POST", QStringLiteral("/policies/%1/assign/%2").arg(id).arg(client), kNoBody, m_admin)
                         .status,
                     200);
        // Confirms both assignments before the deletion; otherwise the null checks below could
        // pass for clients who never had this policy. The order is by ascending id.
        QCOMPARE(
            idsOf(
                broker().api("GET", QStringLiteral("/policies/%1/clients").arg(id), kNoBody, m_admin).data().toArray()),
            (QList<qint64>{106, 118}));

        // Clients on the policy don't block its deletion.
        QCOMPARE(broker().api("DELETE", QStringLiteral("/policies/%1").arg(id), kNoBody, m_admin).status, 200);
        for (const qint64 client : {106, 118}) {
            const QJsonObject record = clientRecord(client);
            // isNull() is false for a missing key, so the record must still contain the field,
            // with null in it.
            QVERIFY2(record.value(QStringLiteral("tradingPolicy")).isNull(),
                     QJsonDocument(record).toJson(QJsonDocument::Compact).constData());
            QVERIFY(record.value(QStringLiteral("tradingPolicyId")).isNull());
        }
        // The deletion is the latest entry for this policy and names the clients it released, so
        // the journal tells who lost their rules.
        QVERIFY(auditOf(id)
                    .at(0)
                    .toObject()
                    .value(QStringLiteral("changes"))
                    .toArray()
                    .contains(QJsonValue(QStringLiteral("unassigned clients: 106, 118"))));

        // Without a policy a client may not add exposure: no rules must not mean every segment, no limits.
        const auto reply = broker().api("POST", QStringLiteral("/trader/orders"), nfoOptionOrder(),
                                        broker().login(QStringLiteral("client6"), QStringLiteral("Client@123")));
        // The exact reason is compared as well, so a rejection on other grounds, such as funds or
        // segment, doesn't pass.
        QCOMPARE(reply.data().toObject().value(QStringLiteral("status")).toString(), QStringLiteral("REJECTED"));
        QCOMPARE(reply.data().toObject().value(QStringLiteral("rejectionReason")).toString(),
                 QStringLiteral("No trading policy is assigned to this account"));
    }
};

// Runs on QCoreApplication, without a GUI. The class with Q_OBJECT is defined in this .cpp, so the
// moc output has to be included after it.
QTEST_GUILESS_MAIN(TestPolicyEndpoints)
#include "tst_policyendpoints.moc"
