// The app-update registry of the demo broker: the seeded records, publishing, switching and deleting a record,
// who may read and who may change it, refused bodies that change nothing, unknown ids, and the audit entries.

#include "demobrokerprocess.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Undefined differs from JSON null, so null stays free to be sent as a real body.
const QJsonValue kNoBody(QJsonValue::Undefined);

// Builds a publish body the broker accepts as it stands. The refusal tests spoil one key of it, so
// everything else here must stay valid. In particular the code passed in must not fall below the
// minimum of 130.
QJsonObject release(const QString &version, int code)
{
    return QJsonObject{
        {"latestVersion", version},
        {"latestVersionCode", code},
        {"minVersion", "1.3.0"},
        {"minVersionCode", 130},
        {"storeUrl", QStringLiteral("https://downloads.quorvex.in/terminal/QuorvexSetup-%1.exe").arg(version)},
        {"updateMessage", "Order book depth"},
        {"forceUpdate", false},
        {"active", true}};
}

} // namespace

// All tests share one broker process, and Qt Test runs the slots in the order they are declared,
// so a record left behind by one test is seen by the next. The tests that publish remove their
// records again, and the refusal tests compare the whole list before and after the request.
class TestAppUpdateEndpoints : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    // Token of the admin session. The helpers below read through it, so a test can inspect the
    // registry whatever user it is trying out.
    QString m_admin;

    // Sends a request as admin. A test that needs another user, or none, calls m_broker->api
    // directly with its own token.
    DemoBrokerProcess::Reply api(const QByteArray &method, const QString &path, const QJsonValue &body = kNoBody)
    {
        return m_broker->api(method, path, body, m_admin);
    }
    // Fetches the list anew on each call, so a check after a change sees the broker's present
    // state and not the reply to the change.
    QJsonArray records() { return api("GET", QStringLiteral("/app-updates")).data().toArray(); }
    // Searches the full list for the id. An unknown id gives an empty object, which
    // publishToggleDelete uses to show that a record is gone.
    QJsonObject record(qint64 id)
    {
        for (const QJsonValue &v : records()) {
            if (v.toObject().value("id").toInteger() == id)
                return v.toObject();
        }
        return {};
    }
    /// The newest audit entry of the registry.
    QJsonObject lastEntry()
    {
        // Takes the first entry of this module, which relies on the journal being listed newest
        // first. Entries of other modules, such as sign-ins, are passed over.
        for (const QJsonValue &v : api("GET", QStringLiteral("/audit/logs")).data().toArray()) {
            if (v.toObject().value("module").toString() == QLatin1String("APP_UPDATES"))
                return v.toObject();
        }
        return {};
    }

private Q_SLOTS:
    // Qt Test calls this once before the first test. If a check fails here the tests are not run,
    // so they can rely on a running broker and a valid admin token.
    void initTestCase()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_admin = m_broker->login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        QVERIFY(!m_admin.isEmpty());
    }
    void cleanupTestCase() { m_broker.reset(); }

    // Must come before the publishing test: it expects the seeded state, with exactly one active
    // record.
    void theSeedListsVersionsNewestFirst()
    {
        const QJsonArray list = records();
        // Three records give the order check below at least two pairs to compare.
        QVERIFY(list.size() >= 3);
        int active = 0;
        // Starts out invalid, so the first record is not compared with anything.
        QDateTime previous;
        for (const QJsonValue &v : list) {
            const QJsonObject r = v.toObject();
            for (const char *key : {"id", "latestVersion", "latestVersionCode", "minVersion", "minVersionCode",
                                    "storeUrl", "updateMessage", "forceUpdate", "active", "createdAt"})
                QVERIFY2(r.contains(QLatin1String(key)), key);
            // Equal codes are allowed: a release may itself be the minimum.
            QVERIFY(r.value("minVersionCode").toInt() <= r.value("latestVersionCode").toInt());
            QVERIFY(r.value("storeUrl").toString().startsWith(QLatin1String("https://")));
            const QDateTime at = QDateTime::fromString(r.value("createdAt").toString(), Qt::ISODate);
            QVERIFY2(at.isValid(), qPrintable(r.value("createdAt").toString()));
            // If the stamp has no zone it is read as local time and can seem hours ahead of now.
            // The extra day absorbs that.
            QVERIFY(at <= QDateTime::currentDateTime().addDays(1));
            // Strictly older than the one before, so two seeded records with the same time would
            // fail.
            if (previous.isValid())
                QVERIFY(at < previous);
            previous = at;
            active += r.value("active").toBool() ? 1 : 0;
        }
        QCOMPARE(active, 1);
    }

    // Follows one record through its life. The steps build on each other: each uses the id from
    // the first publish, and each audit check has to come before the next change, because
    // lastEntry sees only the newest entry.
    void publishToggleDelete()
    {
        const auto published = api("POST", QStringLiteral("/app-updates"), release(QStringLiteral("1.5.0"), 150));
        QCOMPARE(published.status, 200);
        QVERIFY(published.success());
        const QJsonObject created = published.data().toObject();
        const qint64 id = created.value("id").toInteger();
        // A missing id reads as 0 and fails here too. Being above 5 also keeps this record apart
        // from record 5, which whoMay addresses later.
        QVERIFY(id > 5);
        QVERIFY(QDateTime::fromString(created.value("createdAt").toString(), Qt::ISODate).isValid());
        // The newest record comes first.
        QCOMPARE(records().first().toObject().value("id").toInteger(), id);
        // Reads the record back from the list, which shows it was stored and not just echoed in
        // the reply.
        QCOMPARE(record(id).value("latestVersionCode").toInt(), 150);
        QVERIFY(record(id).value("active").toBool());
        QCOMPARE(lastEntry().value("action").toString(), QStringLiteral("APP_UPDATE_PUBLISH"));
        QCOMPARE(lastEntry().value("entityId").toInteger(), id);

        // The request carries no wanted state; the broker flips the current one. The first call
        // therefore logs a deactivation and the same call repeated logs an activation.
        const auto off = api("PUT", QStringLiteral("/app-updates/%1/toggle").arg(id));
        QCOMPARE(off.status, 200);
        QVERIFY(!record(id).value("active").toBool());
        QCOMPARE(lastEntry().value("action").toString(), QStringLiteral("APP_UPDATE_DEACTIVATE"));
        QCOMPARE(api("PUT", QStringLiteral("/app-updates/%1/toggle").arg(id)).status, 200);
        QVERIFY(record(id).value("active").toBool());
        QCOMPARE(lastEntry().value("action").toString(), QStringLiteral("APP_UPDATE_ACTIVATE"));

        QCOMPARE(api("DELETE", QStringLiteral("/app-updates/%1").arg(id)).status, 200);
        QVERIFY(record(id).isEmpty());
        QCOMPARE(lastEntry().value("action").toString(), QStringLiteral("APP_UPDATE_DELETE"));
        // A second delete is not accepted quietly: the id is unknown by now.
        QCOMPARE(api("DELETE", QStringLiteral("/app-updates/%1").arg(id)).status, 404);

        // A deleted record's id is never given again.
        const auto again = api("POST", QStringLiteral("/app-updates"), release(QStringLiteral("1.5.1"), 151));
        const qint64 next = again.data().toObject().value("id").toInteger();
        // The deleted record had the highest id, so numbering by highest id plus one would hand it
        // out again. If id was 6, the next must be 7 or more.
        QVERIFY(next > id);
        // Puts the registry back to its seeded records for the tests that follow.
        QCOMPARE(api("DELETE", QStringLiteral("/app-updates/%1").arg(next)).status, 200);
    }

    // Each row replaces or drops one key of a valid body, so the refusal can only come from that
    // key.
    void refusedBodiesChangeNothing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: the key left out
        QTest::newRow("no version") << "latestVersion" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("blank version") << "latestVersion" << QJsonValue("  ");
        QTest::newRow("version as a list") << "latestVersion" << QJsonValue(QJsonArray{1, 5});
        QTest::newRow("no code") << "latestVersionCode" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("code as a word") << "latestVersionCode" << QJsonValue("abc");
        QTest::newRow("fractional code") << "latestVersionCode" << QJsonValue(150.5);
        // -1 lies below the latest code of 150, so the rule on minimum and latest would let it
        // pass; only a check on the sign refuses it.
        QTest::newRow("negative code") << "minVersionCode" << QJsonValue(-1);
        // One above the latest code of 150 that the test puts in the body.
        QTest::newRow("minimum code above the latest") << "minVersionCode" << QJsonValue(151);
        QTest::newRow("no address") << "storeUrl" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("ftp address") << "storeUrl" << QJsonValue("ftp://downloads.quorvex.in/setup.exe");
        QTest::newRow("script address") << "storeUrl" << QJsonValue("javascript:alert(1)");
        // The scheme is right and a path is there, but nothing stands between the second and third
        // slash, so checking the scheme alone is not enough.
        QTest::newRow("address without a host") << "storeUrl" << QJsonValue("https:///setup.exe");
        QTest::newRow("flag as text") << "forceUpdate" << QJsonValue("maybe");
        QTest::newRow("message as an object") << "updateMessage" << QJsonValue(QJsonObject{{"a", 1}});
    }
    void refusedBodiesChangeNothing()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject body = release(QStringLiteral("1.5.0"), 150);
        if (value.isUndefined())
            body.remove(key);
        else
            body.insert(key, value);
        // Comparing the serialized list catches a changed field or order as well as an added
        // record.
        const QByteArray before = QJsonDocument(records()).toJson();
        const auto reply = api("POST", QStringLiteral("/app-updates"), body);
        QCOMPARE(reply.status, 400);
        // The message has to name the offending key, which shows the body was refused for the
        // intended reason.
        QVERIFY2(reply.message().contains(key), qPrintable(reply.message()));
        QCOMPARE(QJsonDocument(records()).toJson(), before);
    }

    void whoMay_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        // ops1 may read but not change: this row gives 200, the next two 403.
        QTest::newRow("an administrator with the reading code lists")
            << "ops1"
            << "Admin@123" << QByteArray("GET") << "/app-updates" << 200;
        QTest::newRow("an administrator without the managing code publishes")
            << "ops1"
            << "Admin@123" << QByteArray("POST") << "/app-updates" << 403;
        QTest::newRow("an administrator without the managing code toggles")
            << "ops1"
            << "Admin@123" << QByteArray("PUT") << "/app-updates/5/toggle" << 403;
        QTest::newRow("a manager lists") << "manager1"
                                         << "Manager@123" << QByteArray("GET") << "/app-updates" << 403;
        QTest::newRow("a client deletes") << "client1"
                                          << "Client@123" << QByteArray("DELETE") << "/app-updates/5" << 403;
        // Without a session the answer is 401; a signed-in user lacking the right gets 403.
        QTest::newRow("nobody signed in") << ""
                                          << "" << QByteArray("GET") << "/app-updates" << 401;
    }
    void whoMay()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        const QByteArray before = QJsonDocument(records()).toJson();
        const QString token = user.isEmpty() ? QString() : m_broker->login(user, password);
        // The body is valid, so a refused POST comes from the missing right and not from the 400
        // checks on the fields.
        const QJsonValue body = method == "POST" ? QJsonValue(release(QStringLiteral("1.5.0"), 150)) : kNoBody;
        QCOMPARE(m_broker->api(method, path, body, token).status, status);
        QCOMPARE(QJsonDocument(records()).toJson(), before);
    }

    // A well-formed id that does not exist gives 404, while one that cannot be read as a number
    // gives 400.
    void unknownIds_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("toggle") << QByteArray("PUT") << "/app-updates/9999/toggle" << 404;
        QTest::newRow("delete") << QByteArray("DELETE") << "/app-updates/9999" << 404;
        QTest::newRow("id not a number") << QByteArray("DELETE") << "/app-updates/abc" << 400;
    }
    void unknownIds()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        const QByteArray before = QJsonDocument(records()).toJson();
        // Sent as admin, so a missing right cannot hide the answer about the id.
        const auto reply = api(method, path);
        QCOMPARE(reply.status, status);
        QVERIFY(!reply.message().isEmpty());
        QCOMPARE(QJsonDocument(records()).toJson(), before);
    }
};

// Supplies main() and runs the private slots. The .moc include below is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestAppUpdateEndpoints)
#include "tst_appupdateendpoints.moc"
