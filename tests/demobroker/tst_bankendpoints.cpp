// The broker's payment gateways in the demo broker: listing, adding, changing, switching on and off and deleting
// them, the clients' deposit instructions that follow, who may do it, and the audit entries each change leaves.

#include "demobrokerprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Undefined is not the same as a JSON null, so a call without a body stays distinguishable from
// one that sends null.
const QJsonValue kNoBody(QJsonValue::Undefined);

// Builds a complete BANK body in which only the account number varies. Tests start from it and
// overwrite single keys, since insert() replaces the value of a key that is already there.
QJsonObject bank(const QString &account)
{
    return QJsonObject{{"type", "BANK"},
                       {"accountHolderName", "QUORVEX SECURITIES PVT LTD"},
                       {"bankName", "AXIS BANK"},
                       {"accountNumber", account},
                       {"ifscCode", "UTIB0000553"},
                       {"upiId", QJsonValue::Null},
                       {"active", true}};
}

} // namespace

// Qt Test runs the private slots in declaration order against one shared broker, so whatever a
// test leaves behind is seen by the next. A slot named with the suffix _data fills the table for
// the slot of the same name, which then runs once per row.
class TestBankEndpoints : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    QString m_admin;
    QString m_client;

    // Sends the request with the admin's token. Calls on behalf of anyone else go straight to
    // m_broker->api with their own token. Both need initTestCase to have run, because m_broker is
    // null until then.
    DemoBrokerProcess::Reply api(const QByteArray &method, const QString &path, const QJsonValue &body = kNoBody)
    {
        return m_broker->api(method, path, body, m_admin);
    }
    QJsonArray gateways() { return api("GET", QStringLiteral("/admin/banks")).data().toArray(); }
    // Fetches the list anew on each call, so the result is the broker's current state and not a
    // cached copy. An id that isn't listed gives an empty object, which is how the delete test
    // recognises a removed gateway.
    QJsonObject gateway(qint64 id)
    {
        for (const QJsonValue &v : gateways()) {
            if (v.toObject().value("id").toInteger() == id)
                return v.toObject();
        }
        return {};
    }
    /// The ids the client is offered for deposits.
    QList<qint64> offered()
    {
        QList<qint64> ids;
        const QJsonArray list =
            m_broker->api("GET", QStringLiteral("/trader/funds/bank-details"), kNoBody, m_client).data().toArray();
        for (const QJsonValue &v : list)
            ids.append(v.toObject().value("id").toInteger());
        return ids;
    }
    /// The newest audit entry of the BANKS module.
    QJsonObject lastBankEntry()
    {
        const QJsonArray log = api("GET", QStringLiteral("/audit/logs")).data().toArray();
        // The first match is returned, so this relies on the log arriving newest first.
        for (const QJsonValue &v : log) {
            if (v.toObject().value("module").toString() == QLatin1String("BANKS"))
                return v.toObject();
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_admin = m_broker->login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        m_client = m_broker->login(QStringLiteral("client1"), QStringLiteral("Client@123"));
        QVERIFY(!m_admin.isEmpty() && !m_client.isEmpty());
    }
    void cleanupTestCase() { m_broker.reset(); }

    void theSeedHasBanksAndUpiIds()
    {
        const QJsonArray list = gateways();
        int banks = 0, upi = 0, inactive = 0;
        qsizetype longest = 0;
        for (const QJsonValue &v : list) {
            const QJsonObject g = v.toObject();
            banks += g.value("type") == "BANK" ? 1 : 0;
            upi += g.value("type") == "UPI" ? 1 : 0;
            // toBool() gives false for a missing or non-boolean value, so such a gateway counts as
            // inactive too.
            inactive += g.value("active").toBool() ? 0 : 1;
            // size() counts UTF-16 units; a longest name of 50 fails the check below and one of 51
            // passes.
            longest = std::max(longest, g.value("accountHolderName").toString().size());
        }
        QVERIFY(banks >= 3);
        QVERIFY(upi >= 2);
        QVERIFY(inactive >= 1);
        QVERIFY(longest > 50);
    }

    // Walks one gateway through its whole life. The steps depend on each other: every later
    // request uses the id from the first reply, and each audit check must come before the next
    // change adds a newer BANKS entry.
    void createChangeToggleDelete()
    {
        const auto created = api("POST", QStringLiteral("/admin/banks"), bank(QStringLiteral("917020045678")));
        QCOMPARE(created.status, 200);
        QVERIFY(created.success());
        const qint64 id = created.data().toObject().value("id").toInteger();
        QVERIFY(id > 7);
        QCOMPARE(gateway(id).value("bankName").toString(), QStringLiteral("AXIS BANK"));
        // isNull() is false for an absent key, which reads as Undefined, so the broker has to
        // return upiId explicitly as null.
        QVERIFY(gateway(id).value("upiId").isNull());
        QVERIFY(offered().contains(id));
        QCOMPARE(lastBankEntry().value("action").toString(), QStringLiteral("BANK_CREATE"));
        QCOMPARE(lastBankEntry().value("entityId").toInteger(), id);

        // Turned into a UPI id: the fixed bank texts whatever was sent, the id in lower case.
        QJsonObject upi = bank(QStringLiteral("917020045678"));
        upi.insert("type", "UPI");
        upi.insert("upiId", "Desk.Pay@YBL");
        upi.insert("bankName", "AXIS BANK");
        const auto changed = api("PUT", QStringLiteral("/admin/banks/%1").arg(id), upi);
        QCOMPARE(changed.status, 200);
        // Read back through the list instead of from the PUT reply, so the checks cover what was
        // stored. The account number sent as 917020045678 must come back as "0".
        const QJsonObject stored = gateway(id);
        QCOMPARE(stored.value("upiId").toString(), QStringLiteral("desk.pay@ybl"));
        QCOMPARE(stored.value("bankName").toString(), QStringLiteral("UPI"));
        QCOMPARE(stored.value("accountNumber").toString(), QStringLiteral("0"));
        QCOMPARE(stored.value("ifscCode").toString(), QStringLiteral("UPI0000000"));
        QCOMPARE(lastBankEntry().value("action").toString(), QStringLiteral("BANK_UPDATE"));

        // The request carries no target state; it flips the current one. The first call therefore
        // disables the gateway and the identical call below enables it again.
        const auto off = api("PATCH", QStringLiteral("/admin/banks/%1/toggle").arg(id));
        QCOMPARE(off.status, 200);
        QVERIFY(!gateway(id).value("active").toBool());
        QVERIFY(!offered().contains(id));
        QCOMPARE(lastBankEntry().value("action").toString(), QStringLiteral("BANK_DISABLE"));
        QCOMPARE(api("PATCH", QStringLiteral("/admin/banks/%1/toggle").arg(id)).status, 200);
        QVERIFY(offered().contains(id));
        QCOMPARE(lastBankEntry().value("action").toString(), QStringLiteral("BANK_ENABLE"));

        QCOMPARE(api("DELETE", QStringLiteral("/admin/banks/%1").arg(id)).status, 200);
        QVERIFY(gateway(id).isEmpty());
        QVERIFY(!offered().contains(id));
        QCOMPARE(lastBankEntry().value("action").toString(), QStringLiteral("BANK_DELETE"));
        // Deleting is not silently repeatable: the second attempt on the same id must answer 404.
        QCOMPARE(api("DELETE", QStringLiteral("/admin/banks/%1").arg(id)).status, 404);

        // A deleted gateway's id is never given again.
        const auto again = api("POST", QStringLiteral("/admin/banks"), bank(QStringLiteral("917020045679")));
        QVERIFY(again.data().toObject().value("id").toInteger() > id);
        // Removes the second gateway as well, so the later tests don't find it in the shared
        // broker.
        QCOMPARE(api("DELETE", QStringLiteral("/admin/banks/%1").arg(again.data().toObject().value("id").toInteger()))
                     .status,
                 200);
    }

    void whoMay_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // The rows wrap the method in QByteArray because Qt Test stores a bare string literal as a
        // QString, which would not match this column's type.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("manager without BANK_MANAGE lists")
            << "manager1"
            << "Manager@123" << QByteArray("GET") << "/admin/banks" << 403;
        QTest::newRow("dealer adds") << "dealer1"
                                     << "Dealer@123" << QByteArray("POST") << "/admin/banks" << 403;
        QTest::newRow("client toggles") << "client1"
                                        << "Client@123" << QByteArray("PATCH") << "/admin/banks/1/toggle" << 403;
        QTest::newRow("client deletes") << "client1"
                                        << "Client@123" << QByteArray("DELETE") << "/admin/banks/1" << 403;
        // The empty user makes whoMay skip the login and send an empty token, hence 401 for an
        // unknown caller where the signed-in users above get 403.
        QTest::newRow("nobody signed in") << ""
                                          << "" << QByteArray("GET") << "/admin/banks" << 401;
    }
    void whoMay()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        // The snapshot is taken as admin, whatever user the row names. Comparing the JSON text
        // covers every field and the order of the gateways, so a refused request that still
        // changed something would show up.
        const QByteArray before = QJsonDocument(gateways()).toJson();
        const QString token = user.isEmpty() ? QString() : m_broker->login(user, password);
        // POST gets a complete body so that the refusal comes from the caller's rights and not
        // from missing fields.
        const QJsonValue body = method == "POST" ? QJsonValue(bank(QStringLiteral("123456789"))) : kNoBody;
        QCOMPARE(m_broker->api(method, path, body, token).status, status);
        QCOMPARE(QJsonDocument(gateways()).toJson(), before);
    }

    void unknownIds_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("change") << QByteArray("PUT") << "/admin/banks/9999";
        QTest::newRow("toggle") << QByteArray("PATCH") << "/admin/banks/9999/toggle";
        QTest::newRow("delete") << QByteArray("DELETE") << "/admin/banks/9999";
    }
    void unknownIds()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        // PUT needs a complete body here, so that the unknown id is the only thing left to object
        // to.
        const QJsonValue body = method == "PUT" ? QJsonValue(bank(QStringLiteral("123456789"))) : kNoBody;
        const auto reply = api(method, path, body);
        QCOMPARE(reply.status, 404);
        QVERIFY(reply.message().contains(QStringLiteral("9999")));
    }

    void aRefusedChangeKeepsTheGateway()
    {
        const QJsonObject before = gateway(1);
        QJsonObject body = bank(QStringLiteral("50200012345678"));
        // The lower-case letters are what gets this code refused; the rest of the body comes from
        // bank().
        body.insert("ifscCode", "hdfc0001234");
        const auto reply = api("PUT", QStringLiteral("/admin/banks/1"), body);
        QCOMPARE(reply.status, 400);
        QVERIFY(reply.message().contains(QStringLiteral("ifscCode")));
        QCOMPARE(gateway(1), before);
        // The same account and branch as another gateway is refused; keeping one's own is not.
        body.insert("ifscCode", "ICIC0000004");
        body.insert("accountNumber", "000405012345");
        const auto duplicate = api("PUT", QStringLiteral("/admin/banks/1"), body);
        QCOMPARE(duplicate.status, 400);
        QVERIFY(duplicate.message().contains(QStringLiteral("accountNumber")));
        // Sends the gateway back exactly as it was read. A duplicate check that didn't leave out
        // the gateway being changed would find its own account and answer 400.
        const auto same = api("PUT", QStringLiteral("/admin/banks/1"), before);
        QCOMPARE(same.status, 200);
        QCOMPARE(gateway(1), before);
    }
};

// Supplies main(), which creates the application object and runs the class. The moc include after
// it is needed because a Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestBankEndpoints)
#include "tst_bankendpoints.moc"
