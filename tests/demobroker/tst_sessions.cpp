// The demo broker's live sessions over real HTTP: the users already online when it starts, who sees which
// sessions, and forcing a session out (its token dies at once, the change is audited, bad ids change nothing).

#include "demobrokerprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

namespace {

// The token has the three dot-separated parts of a JWT, and the middle one is a JSON object whose
// "sid" is the session id. Anything that does not split into exactly three parts, such as an empty
// token from a failed login, gives an empty string, and so does a payload without "sid". The
// signature is not checked here.
QString sidOf(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return {};
    // JWTs use the URL alphabet, with '-' and '_' in place of '+' and '/'. The default alphabet
    // would skip those characters and spoil the JSON for some tokens only.
    return QJsonDocument::fromJson(QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding))
        .object()
        .value(QStringLiteral("sid"))
        .toString();
}

} // namespace

// One broker process serves all the tests, and Qt Test runs the slots in the order they are
// declared, so changes carry over. dealersSeeOnlyTheirBook expects client26 to be online and
// therefore has to stay ahead of seededSessionsCanBeForcedOut, which ends that session. Each login
// in a test adds a session of its own to the list.
class TestSessions : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    // Admin's token, set once in initTestCase. The tests use it to look at the sessions
    // independently of the user whose rights they try out.
    QString m_admin;

    // Valid only between initTestCase and cleanupTestCase, because the pointer is null outside
    // them.
    DemoBrokerProcess &broker() { return *m_broker; }

    // toArray() turns data that is not an array into an empty one, so the status of a refused call
    // is lost here. Tests about a refusal call api() themselves and compare the status.
    QJsonArray listed(const QString &token)
    {
        return broker()
            .api("GET", QStringLiteral("/sessions/active"), QJsonValue(QJsonValue::Undefined), token)
            .data()
            .toArray();
    }
    // Gives one name per session, so a user signed in twice appears twice.
    QStringList usernames(const QString &token)
    {
        QStringList out;
        for (const QJsonValue &v : listed(token))
            out.append(v.toObject().value(QStringLiteral("username")).toString());
        return out;
    }
    // Returns the first session of that user, or an empty object when there is none. An id read
    // from the empty object is an empty string, which is why callers check it before they pass it
    // to del().
    QJsonObject sessionOf(const QString &username, const QString &token)
    {
        for (const QJsonValue &v : listed(token)) {
            if (v.toObject().value(QStringLiteral("username")).toString() == username)
                return v.toObject();
        }
        return {};
    }
    // The id is appended as it stands, without encoding, so that badIdsChangeNothing can pass text
    // that is already percent-encoded.
    int del(const QString &sessionId, const QString &token)
    {
        return broker()
            .api("DELETE", QStringLiteral("/sessions/") + sessionId, QJsonValue(QJsonValue::Undefined), token)
            .status;
    }

private Q_SLOTS:
    // When a check in this slot fails, Qt Test runs none of the test functions, so they can rely
    // on a ready broker and an admin token.
    void initTestCase()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_admin = broker().login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        QVERIFY(!m_admin.isEmpty());
    }
    void cleanupTestCase() { m_broker.reset(); }

    void usersAlreadyOnlineLookReal()
    {
        const QJsonArray sessions = listed(m_admin);
        QStringList agents;
        int seeded = 0;
        for (const QJsonValue &v : sessions) {
            const QJsonObject s = v.toObject();
            if (s.value("ipAddress").toString() == QLatin1String("127.0.0.1"))
                continue; // a test's own sign-in
            ++seeded;
            QVERIFY(!s.value("sessionId").toString().isEmpty());
            QVERIFY(s.value("userId").toInteger() > 0);
            agents.append(s.value("userAgent").toString());
            // IST wall time, earlier today or in the last hours, never ahead
            const QString at = s.value("loginTime").toString();
            // 19 characters are a date, a separator and a time, as in 2025-01-31T09:15:00, with no
            // zone or fraction after them.
            QCOMPARE(at.size(), 19);
            QDateTime ist = QDateTime::fromString(at, Qt::ISODate);
            // setTimeZone() keeps the clock reading and changes only its meaning: 09:15 becomes
            // 09:15 at +05:30, which is 03:45 UTC. Without it the text would count as the local
            // time of the machine running the test.
            ist.setTimeZone(QTimeZone(5 * 3600 + 30 * 60));
            QVERIFY2(ist <= QDateTime::currentDateTimeUtc().addSecs(5), qPrintable(at));
            QVERIFY2(ist >= QDateTime::currentDateTimeUtc().addSecs(-12 * 3600), qPrintable(at));
        }
        // Also makes sure the loop did not simply skip every row.
        QVERIFY(seeded >= 5);
        // phones and desktops, browsers and the terminal itself
        QVERIFY(std::any_of(agents.begin(), agents.end(), [](const QString &a) { return a.contains("Android"); }));
        QVERIFY(std::any_of(agents.begin(), agents.end(), [](const QString &a) { return a.contains("iPhone"); }));
        QVERIFY(std::any_of(agents.begin(), agents.end(), [](const QString &a) { return a.contains("Windows NT"); }));
        QCOMPARE(sessionOf(QStringLiteral("ops1"), m_admin).value("role").toString(), QStringLiteral("ROLE_ADMIN"));
        QCOMPARE(sessionOf(QStringLiteral("client14"), m_admin).value("role").toString(),
                 QStringLiteral("ROLE_CLIENT"));
    }

    // client24 is hidden from both dealers because it has no dealer at all, while the other
    // clients move between the two lists.
    void dealersSeeOnlyTheirBook_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QStringList>("sees");
        QTest::addColumn<QStringList>("doesNotSee");
        QTest::newRow("dealer1") << "dealer1" << QStringList{"client11", "client26", "client28"}
                                 << QStringList{"client14", "client18", "client24", "ops1"};
        QTest::newRow("dealer2") << "dealer2" << QStringList{"client14", "client18"}
                                 << QStringList{"client11", "client26", "client24", "ops1"};
    }
    // Only the named users are checked, so further sessions, such as those opened by the tests'
    // own logins, do no harm.
    void dealersSeeOnlyTheirBook()
    {
        QFETCH(QString, login);
        QFETCH(QStringList, sees);
        QFETCH(QStringList, doesNotSee);
        const QString token = broker().login(login, QStringLiteral("Dealer@123"));
        const QStringList names = usernames(token);
        for (const QString &name : sees)
            QVERIFY2(names.contains(name), qPrintable(name));
        for (const QString &name : doesNotSee)
            QVERIFY2(!names.contains(name), qPrintable(name));
    }

    void aSessionOutOfReachIsNotFound()
    {
        // client24 has no dealer: manager1 may end sessions, but not one outside its book
        const QString sid = sessionOf(QStringLiteral("client24"), m_admin).value("sessionId").toString();
        // An empty id would make del() call a different path, and its answer would prove nothing
        // about reach.
        QVERIFY(!sid.isEmpty());
        const QString manager = broker().login(QStringLiteral("manager1"), QStringLiteral("Manager@123"));
        QCOMPARE(del(sid, manager), 404);
        QVERIFY(usernames(m_admin).contains(QStringLiteral("client24")));
    }

    // The order matters: the token is first shown to work, then to survive the refused attempt, so
    // the later 401 can only come from the manager's forced logout.
    void forcedLogoutEndsTheTokenAndIsAudited()
    {
        const QString client = broker().login(QStringLiteral("client12"), QStringLiteral("Client@123"));
        const QString sid = sidOf(client);
        QCOMPARE(broker().api("GET", QStringLiteral("/trader/me"), QJsonValue(QJsonValue::Undefined), client).status,
                 200);
        // a dealer may list sessions but not end them
        const QString dealer2 = broker().login(QStringLiteral("dealer2"), QStringLiteral("Dealer@123"));
        QCOMPARE(del(sid, dealer2), 403);
        QCOMPARE(broker().api("GET", QStringLiteral("/trader/me"), QJsonValue(QJsonValue::Undefined), client).status,
                 200);

        const QString manager = broker().login(QStringLiteral("manager1"), QStringLiteral("Manager@123"));
        QCOMPARE(del(sid, manager), 200);
        QCOMPARE(broker().api("GET", QStringLiteral("/trader/me"), QJsonValue(QJsonValue::Undefined), client).status,
                 401);
        QVERIFY(!usernames(m_admin).contains(QStringLiteral("client12")));
        // Ending a session that is already gone is answered like an unknown id, not with a second
        // 200.
        QCOMPARE(del(sid, manager), 404);

        const QJsonArray audit =
            broker()
                .api("GET", QStringLiteral("/audit/logs"), QJsonValue(QJsonValue::Undefined), m_admin)
                .data()
                .toArray();
        QJsonObject entry;
        // Looks for the session id anywhere in the entry's JSON, so the test does not depend on
        // the field that holds it. If several entries match, the last one is kept.
        for (const QJsonValue &v : audit) {
            if (v.toObject().value("action").toString() == QLatin1String("SESSION_FORCE_LOGOUT") &&
                QJsonDocument(v.toObject()).toJson().contains(sid.toUtf8()))
                entry = v.toObject();
        }
        QVERIFY2(!entry.isEmpty(), "no audit entry for the forced logout");
        // In the journal "userId" holds the username, unlike the session list, where it is a
        // number.
        QCOMPARE(entry.value("userId").toString(), QStringLiteral("manager1"));
        QCOMPARE(entry.value("module").toString(), QStringLiteral("SESSION"));
    }

    // No test holds a token for this session, so its id has to come from the admin's list instead
    // of sidOf().
    void seededSessionsCanBeForcedOut()
    {
        const QString sid = sessionOf(QStringLiteral("client26"), m_admin).value("sessionId").toString();
        QVERIFY(!sid.isEmpty());
        QCOMPARE(del(sid, m_admin), 200);
        QVERIFY(!usernames(m_admin).contains(QStringLiteral("client26")));
    }

    void badIdsChangeNothing_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("status");
        // This id is well formed but belongs to no session, hence 404, while the last two rows are
        // turned down for their form with 400.
        QTest::newRow("unknown") << "00000000-0000-0000-0000-000000000000" << 404;
        QTest::newRow("climbing out") << "..%2F..%2Fclients" << 404; // no such route
        QTest::newRow("spaces") << "a%20b" << 400;
        QTest::newRow("too long") << QString(65, u'a') << 400;
    }
    // No login happens between the two counts, so an equal size means that the call ended no
    // session.
    void badIdsChangeNothing()
    {
        QFETCH(QString, id);
        QFETCH(int, status);
        const int before = int(listed(m_admin).size());
        QCOMPARE(del(id, m_admin), status);
        QCOMPARE(int(listed(m_admin).size()), before);
    }

    void onlyStaffWithTheCodeList()
    {
        const QString client = broker().login(QStringLiteral("client5"), QStringLiteral("Client@123"));
        QCOMPARE(
            broker().api("GET", QStringLiteral("/sessions/active"), QJsonValue(QJsonValue::Undefined), client).status,
            403);
        // riskdesk cannot list sessions, so the id of its own session is read from its token for
        // the last check.
        const QString risk = broker().login(QStringLiteral("riskdesk"), QStringLiteral("Dealer@123"));
        QCOMPARE(
            broker().api("GET", QStringLiteral("/sessions/active"), QJsonValue(QJsonValue::Undefined), risk).status,
            403);
        // anyone may end their own session
        QCOMPARE(del(sidOf(risk), risk), 200);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because a Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSessions)
#include "tst_sessions.moc"
