// The demo broker's Kite Connect bridge: the seeded status without the secret, credentials stored and journalled
// (the secret never answered, journalled or printed), the secret required only while no Kite session is active, the
// login address of the stored key, a broker with nothing stored, and who may read and write.

#include "demobrokerprocess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace {
// Checks the demo broker's Kite settings, status and login address from outside, by sending
// requests to a running broker process. init() starts a new process and logs in as admin before
// each test, so a key stored by one test is not seen by the next. Tests change the settings
// through call(), then read the result back with status() and journalled() instead of relying on
// the reply alone. One test replaces the process with one started from a seed of its own, and the
// access test sends its requests with the tokens of other users.
const QJsonValue kNoBody(QJsonValue::Undefined);
// Used only to prove that a text is absent, and that check would pass for any wrong value, so this
// has to change together with the seed.
const QString kSeededSecret = QStringLiteral("d3j0d0pn7ss5p7qc0qq4rli6l2b1l2z3");
} // namespace

class TestKiteEndpoints : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    // The token from the admin login, which call() sends along. It belongs to the process that
    // issued it, so whoever replaces m_broker must log in again.
    QString m_admin;

    DemoBrokerProcess::Reply call(const QByteArray &method, const QString &path, const QJsonValue &body = kNoBody)
    {
        return m_broker->api(method, path, body, m_admin);
    }
    // Asks the broker again on each call, so a test sees what is stored now and not an earlier
    // answer.
    QJsonObject status() { return call("GET", QStringLiteral("/kite/status")).data().toObject(); }
    /// The changes of the newest journal entry of `action`.
    QStringList journalled(const QString &action)
    {
        const QJsonValue data = call("GET", QStringLiteral("/audit/logs")).data();
        // Accepts both a page object with its rows under "content" and a bare array.
        const QJsonArray rows =
            data.isObject() ? data.toObject().value(QStringLiteral("content")).toArray() : data.toArray();
        // Stops at the first row with the action, which is the newest only because the log lists
        // newest entries first. With no such row the result is an empty list.
        for (const QJsonValue &row : rows) {
            const QJsonObject entry = row.toObject();
            if (entry.value(QStringLiteral("action")).toString() == action) {
                QStringList changes;
                for (const QJsonValue &c : entry.value(QStringLiteral("changes")).toArray())
                    changes.append(c.toString());
                return changes;
            }
        }
        return {};
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so every row of access()
    // gets its own broker too.
    void init()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_admin = m_broker->login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        QVERIFY(!m_admin.isEmpty());
    }
    void cleanup() { m_broker.reset(); }

    void seededStatusCarriesNoSecret()
    {
        const auto reply = call("GET", QStringLiteral("/kite/status"));
        QCOMPARE(reply.status, 200);
        const QJsonObject s = reply.data().toObject();
        QCOMPARE(s.value("apiStatus").toString(), QStringLiteral("CONNECTED"));
        QCOMPARE(s.value("websocketStatus").toString(), QStringLiteral("CONNECTED"));
        QCOMPARE(s.value("apiKey").toString(), QStringLiteral("qvu9r9n3owzr4ndl"));
        // today's (or yesterday's) 08:47:12, Indian time
        QVERIFY2(QDateTime::fromString(s.value("loginTime").toString(), Qt::ISODate).isValid(),
                 qPrintable(s.value("loginTime").toString()));
        // The text must end with the seconds, so a zone suffix such as "Z" or "+05:30" would fail
        // here.
        QVERIFY(s.value("loginTime").toString().endsWith(QLatin1String("T08:47:12")));
        // Searches the raw body and not a single field, so the secret would be found under any
        // name or nesting.
        QVERIFY(!reply.body.contains(kSeededSecret.toUtf8()));
        QVERIFY(!s.contains("apiSecret"));
    }

    // The steps build on each other: the seeded session lets a key through alone, the new key ends
    // that session, and only then can the missing secret be refused.
    void secretIsNeededOnlyWithoutASession()
    {
        // With the seeded session: the key alone is taken, the stored secret stays and so does the session.
        auto same = call("POST", QStringLiteral("/kite/settings"),
                         QJsonObject{{"apiKey", "qvu9r9n3owzr4ndl"}, {"apiSecret", ""}});
        QCOMPARE(same.status, 200);
        QCOMPARE(status().value("apiStatus").toString(), QStringLiteral("CONNECTED"));

        // A new key ends the session of the old one.
        const auto changed = call("POST", QStringLiteral("/kite/settings"), QJsonObject{{"apiKey", "kq7second"}});
        QCOMPARE(changed.status, 200);
        QJsonObject s = status();
        QCOMPARE(s.value("apiKey").toString(), QStringLiteral("kq7second"));
        QCOMPARE(s.value("apiStatus").toString(), QStringLiteral("DISCONNECTED"));
        QCOMPARE(s.value("websocketStatus").toString(), QStringLiteral("DISCONNECTED"));
        // The login time must be absent, not merely empty, once the session has ended.
        QVERIFY(!s.contains("loginTime"));
        QCOMPARE(journalled(QStringLiteral("KITE_SETTINGS_UPDATE")),
                 QStringList{QStringLiteral("apiKey: qvu9r9n3owzr4ndl → kq7second")});

        // Without a session a secret must come along.
        const auto refused = call("POST", QStringLiteral("/kite/settings"), QJsonObject{{"apiKey", "kq7third"}});
        QCOMPARE(refused.status, 400);
        QVERIFY2(refused.message().contains(QStringLiteral("apiSecret")), qPrintable(refused.message()));
        // The refused request must not have stored its key, although that part of it was valid.
        QCOMPARE(status().value("apiKey").toString(), QStringLiteral("kq7second"));

        const auto stored = call("POST", QStringLiteral("/kite/settings"),
                                 QJsonObject{{"apiKey", "kq7third"}, {"apiSecret", "NewSecretValue99"}});
        QCOMPARE(stored.status, 200);
        QVERIFY(!stored.body.contains("NewSecretValue99"));
        const QStringList changes = journalled(QStringLiteral("KITE_SETTINGS_UPDATE"));
        // The journal says that the secret was replaced without giving its value. The next checks
        // look for the value in the whole log and in the process output.
        QCOMPARE(changes, (QStringList{"apiKey: kq7second → kq7third", "apiSecret: replaced"}));
        QVERIFY(!call("GET", QStringLiteral("/audit/logs")).body.contains("NewSecretValue99"));
        QVERIFY(!m_broker->output().contains(QStringLiteral("NewSecretValue99")));
    }

    void loginAddressNamesTheStoredKey()
    {
        // The key contains "&" and "=" on purpose. Put into the address unescaped, it would split
        // into api_key=kq7 and a separate x=1, and the comparison below would fail.
        QVERIFY(call("POST", QStringLiteral("/kite/settings"), QJsonObject{{"apiKey", "kq7&x=1"}, {"apiSecret", "s"}})
                    .status == 200);
        const auto reply = call("GET", QStringLiteral("/kite/auth/login"));
        QCOMPARE(reply.status, 200);
        const QUrl address(reply.data().toString());
        QCOMPARE(address.scheme(), QStringLiteral("https"));
        QCOMPARE(address.host(), QStringLiteral("kite.zerodha.com"));
        QCOMPARE(address.path(), QStringLiteral("/connect/login"));
        const QUrlQuery query(address);
        QCOMPARE(query.queryItemValue("v"), QStringLiteral("3"));
        QCOMPARE(query.queryItemValue("api_key", QUrl::FullyDecoded), QStringLiteral("kq7&x=1"));
        // The secret is one letter that also occurs in "https", so it is searched for with its
        // quotes, as a whole JSON string.
        QVERIFY(!reply.body.contains("\"s\""));
    }

    void aBrokerWithNothingStored()
    {
        // The same seed without its "kite" object.
        QFile file(QStringLiteral(DEMO_BROKER_SEED));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonObject seed = QJsonDocument::fromJson(file.readAll()).object();
        seed.remove(QStringLiteral("kite"));
        // The instruments path is relative to the original seed's folder. The copy lives in a
        // temporary directory, so the path is resolved against the old folder first.
        seed.insert(QStringLiteral("instrumentsFile"),
                    QFileInfo(file).dir().filePath(seed.value(QStringLiteral("instrumentsFile")).toString()));
        QTemporaryDir dir;
        QFile bare(dir.filePath(QStringLiteral("seed.json")));
        QVERIFY(bare.open(QIODevice::WriteOnly));
        bare.write(QJsonDocument(seed).toJson());
        // Closing writes out buffered data, so the broker started below reads a complete file.
        bare.close();
        // Drops the broker from init() before the second one starts, so that the two do not run
        // side by side.
        m_broker.reset();
        m_broker = std::make_unique<DemoBrokerProcess>(QStringList{QStringLiteral("--seed"), bare.fileName()});
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_admin = m_broker->login(QStringLiteral("admin"), QStringLiteral("Admin@123"));

        // Compares the whole object, so an empty apiKey or loginTime field would fail as well.
        QCOMPARE(status(), (QJsonObject{{"apiStatus", "DISCONNECTED"}, {"websocketStatus", "DISCONNECTED"}}));
        const auto login = call("GET", QStringLiteral("/kite/auth/login"));
        QCOMPARE(login.status, 409);
        QVERIFY2(login.message().contains(QStringLiteral("Kite API key")), qPrintable(login.message()));
        // There is no session here, so a key alone is refused with 400; key and secret together
        // are stored, and the login address then answers 200 instead of 409.
        QCOMPARE(call("POST", QStringLiteral("/kite/settings"), QJsonObject{{"apiKey", "kq7"}}).status, 400);
        QCOMPARE(
            call("POST", QStringLiteral("/kite/settings"), QJsonObject{{"apiKey", "kq7"}, {"apiSecret", "s1"}}).status,
            200);
        QCOMPARE(call("GET", QStringLiteral("/kite/auth/login")).status, 200);
    }

    // readStatus is the answer expected for the status, writeStatus the one for both the login
    // address and the settings.
    void access_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("readStatus");
        QTest::addColumn<int>("writeStatus");
        // ops1's ADMIN role reads the bridge but may not change it.
        QTest::newRow("reader") << "ops1"
                                << "Admin@123" << 200 << 403;
        QTest::newRow("dealer") << "dealer1"
                                << "Dealer@123" << 403 << 403;
        QTest::newRow("client") << "client1"
                                << "Client@123" << 403 << 403;
    }
    void access()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, readStatus);
        QFETCH(int, writeStatus);
        const QString token = m_broker->login(user, password);
        QVERIFY(!token.isEmpty());
        QCOMPARE(m_broker->api("GET", QStringLiteral("/kite/status"), kNoBody, token).status, readStatus);
        // A GET, yet held to the write right: a user who may only read the bridge gets 403 here.
        QCOMPARE(m_broker->api("GET", QStringLiteral("/kite/auth/login"), kNoBody, token).status, writeStatus);
        QCOMPARE(m_broker
                     ->api("POST", QStringLiteral("/kite/settings"),
                           QJsonObject{{"apiKey", "stolen"}, {"apiSecret", "x"}}, token)
                     .status,
                 writeStatus);
        // status() uses the admin token, so it can read the key even where the row's user may not,
        // and shows that the refused POST stored nothing.
        QCOMPARE(status().value("apiKey").toString(), QStringLiteral("qvu9r9n3owzr4ndl"));
    }
};

QTEST_GUILESS_MAIN(TestKiteEndpoints)
#include "tst_kiteendpoints.moc"
