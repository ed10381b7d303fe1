// Sign-in, tokens, permissions, own-data rules and sessions of the demo broker, over real HTTP.

#include "demobrokerprocess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QTest>

namespace {
// Checks how the demo broker guards its endpoints by logging in seeded accounts and comparing the
// status, message and data of real replies. One broker process serves the whole run: initTestCase
// starts it and stores an admin token, which later tests use to look at users and sessions from
// the outside. The helpers build login bodies, decode the payload of a token and read the signing
// secret from the seed file. Qt Test runs the slots in the order they are declared, so sessions
// opened by one test are still known to the broker in the next.
QJsonObject tokenClaims(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    // A signed token has exactly three parts, header, payload and signature. Other input gives an
    // empty object, so a later lookup such as "sid" yields an empty string instead of reading past
    // the list.
    if (parts.size() != 3)
        return {};
    // The payload is base64url text, which uses '-' and '_' in place of '+' and '/', so the plain
    // alphabet would decode it wrongly. The signature is not checked here; loginIssuesSignedToken
    // does that by itself.
    return QJsonDocument::fromJson(QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding)).object();
}

// Reads the secret straight from the seed file, so the test can compute a signature on its own
// instead of relying on what the broker says. A file that cannot be opened, or a missing
// "jwtSecret", gives an empty array.
QByteArray seedSecret()
{
    QFile file(QStringLiteral(DEMO_BROKER_SEED));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("jwtSecret")).toString().toUtf8();
}

// Puts both values into the body as they are, without trimming or checking, so that the refusal
// rows can send a username of blanks through the same helper.
QJsonObject credentials(const QString &username, const QString &password)
{
    return QJsonObject{{QStringLiteral("username"), username}, {QStringLiteral("password"), password}};
}
} // namespace

// Most checks come as a pair: a slot ending in _data fills a table, and the slot of the same name
// runs once for each row. A failed row does not stop the rows after it.
class TestAuth : public QObject
{
    Q_OBJECT

private:
    // Owns the broker process for the whole run. It is not restarted between tests, so a change
    // made by one test would be visible to those that follow.
    std::unique_ptr<DemoBrokerProcess> m_broker;
    // Admin token taken once in initTestCase and used until the last session test. The admin row
    // of loginIssuesSignedToken logs the same account in again, so the later tests depend on the
    // older admin session surviving a second login.
    QString m_admin;

    // Dereferences without a check, so it may be used only between the creation in initTestCase
    // and the reset in cleanupTestCase.
    DemoBrokerProcess &broker() { return *m_broker; }

private Q_SLOTS:
    // Qt Test calls this before the other slots and skips the tests if it fails, so they can count
    // on a running broker and a usable admin token.
    void initTestCase()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        // QVERIFY2 returns from the function on failure, so no login is tried against a broker
        // that did not start, and the log shows the process's own error text.
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_admin = broker().login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        QVERIFY(!m_admin.isEmpty());
    }

    void cleanupTestCase() { m_broker.reset(); }

    // The values streamed into a row must follow the order and types of the columns. "role" is the
    // entry expected first in the roles claim; "mustHave" and "mustLack" sample the permission
    // codes after it and are not complete lists.
    void loginIssuesSignedToken_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("mustHave");
        QTest::addColumn<QStringList>("mustLack");
        QTest::newRow("admin") << "admin"
                               << "Admin@123"
                               << "ROLE_SUPER_ADMIN"
                               << QStringList{"CLIENT_READ", "USER_DELETE", "SETTLEMENT_READ", "HISTORY_DELETE"}
                               << QStringList{};
        QTest::newRow("manager") << "manager1"
                                 << "Manager@123"
                                 << "ROLE_MANAGER" << QStringList{"USER_READ", "CLIENT_READ"}
                                 << QStringList{"CLIENT_HARD_DELETE", "SETTINGS_READ"};
        QTest::newRow("dealer") << "dealer1"
                                << "Dealer@123"
                                << "ROLE_DEALER" << QStringList{"CLIENT_READ", "RISK_READ"}
                                << QStringList{"USER_CREATE", "CLIENT_DELETE"};
        // The username is sent in capitals to show that login ignores its case. The password keeps
        // its exact case, because loginRefused expects 401 for one that differs in a single
        // capital.
        QTest::newRow("client, any case") << "CLIENT3"
                                          << "Client@123"
                                          << "ROLE_CLIENT" << QStringList{} << QStringList{"CLIENT_READ"};
    }

    // Posts to the login endpoint directly instead of using login(), because the status, the
    // success flag and the token inside the data are all under test. The signature is checked
    // first and the claims after it.
    void loginIssuesSignedToken()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, role);
        QFETCH(QStringList, mustHave);
        QFETCH(QStringList, mustLack);

        const auto reply = broker().api("POST", QStringLiteral("/auth/login"), credentials(username, password));
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.success());
        const QString token = reply.data().toObject().value(QStringLiteral("token")).toString();
        const QStringList parts = token.split(QLatin1Char('.'));
        QCOMPARE(parts.size(), 3);

        // The signature covers the encoded header and payload with the dot between them, exactly
        // as sent; decoding and re-encoding the JSON could change the bytes. HMAC-SHA256 gives 32
        // bytes, which are 44 base64 characters with one '=' at the end, so 43 remain once the
        // padding is dropped.
        const QByteArray expected = QMessageAuthenticationCode::hash(parts[0].toLatin1() + '.' + parts[1].toLatin1(),
                                                                     seedSecret(), QCryptographicHash::Sha256)
                                        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        QCOMPARE(parts[2].toLatin1(), expected);

        const QJsonObject claims = tokenClaims(token);
        // The id has to be a JSON number. A quoted "101" would fail here, although it looks the
        // same when printed.
        QVERIFY(claims.value(QStringLiteral("userId")).isDouble());
        // Both sides are lowered because the CLIENT3 row may come back in the stored spelling of
        // the name rather than the typed one.
        QCOMPARE(claims.value(QStringLiteral("sub")).toString().toLower(), username.toLower());
        QVERIFY(!claims.value(QStringLiteral("sid")).toString().isEmpty());
        // Checks only that the token ends after it was issued. The lifetime itself is not fixed by
        // this test, so it can be changed without touching this line.
        QVERIFY(claims.value(QStringLiteral("exp")).toDouble() > claims.value(QStringLiteral("iat")).toDouble());
        // The claim is one comma-separated string with the role in front, for example
        // "ROLE_MANAGER,USER_READ,CLIENT_READ". Splitting gives whole entries, so a search for
        // CLIENT_DELETE is not satisfied by CLIENT_HARD_DELETE.
        const QStringList roles = claims.value(QStringLiteral("roles")).toString().split(QLatin1Char(','));
        QCOMPARE(roles.first(), role);
        for (const QString &code : mustHave)
            QVERIFY2(roles.contains(code), qPrintable(code));
        for (const QString &code : mustLack)
            QVERIFY2(!roles.contains(code), qPrintable(code));
    }

    // Separates two kinds of refusal: 401 for a well-formed login that is not accepted, and 400
    // for a body that is incomplete or has the wrong types.
    void loginRefused_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        // Differs from the password that works for client1 only in the first letter, "c" instead
        // of "C", so it fails if passwords are compared without regard to case.
        QTest::newRow("wrong password") << credentials("client1", "client@123") << 401;
        QTest::newRow("unknown user") << credentials("nobody", "Client@123") << 401;
        // The password has the form used by the other clients, and the answer is the same 401 as
        // for an unknown user, so a disabled account gets no status of its own.
        QTest::newRow("disabled client") << credentials("client22", "Client@123") << 401;
        QTest::newRow("missing password") << QJsonObject{{"username", "client1"}} << 400;
        QTest::newRow("blank username") << credentials("  ", "x") << 400;
        // The value sent is an array holding the number 1. It must be refused as a wrong type with
        // 400 and not be turned into text and compared, which would end in 401.
        QTest::newRow("number as password") << QJsonObject{{"username", "client1"}, {"password", QJsonArray{1}}} << 400;
    }

    void loginRefused()
    {
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        const auto reply = broker().api("POST", QStringLiteral("/auth/login"), body);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.success(), false);
        QVERIFY(!reply.message().isEmpty());
        // If data is missing or is not an object, toObject() gives an empty object, so this line
        // holds for each form of error reply that carries no token.
        QVERIFY(!reply.data().toObject().contains(QStringLiteral("token")));
    }

    void requestsNeedLiveToken_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("none") << QString();
        QTest::newRow("garbage") << QStringLiteral("abc.def.ghi");
        // The dot ends the header, so index + 1 is the first payload character and index + 3 the
        // third. Changing it leaves three parts but breaks the match with the signature. The
        // replacement is made on a copy, since replace() works in place and m_admin is still
        // needed.
        QTest::newRow("tampered") << QString(m_admin).replace(m_admin.indexOf(QLatin1Char('.')) + 3, 1,
                                                              QLatin1Char('A'));
    }

    void requestsNeedLiveToken()
    {
        QFETCH(QString, token);
        // The third path does not exist, yet it must give 401 too and not 404. The token is
        // therefore checked before the path is looked up, and a caller without a session cannot
        // find out which paths exist.
        for (const QString &path :
             {QStringLiteral("/clients"), QStringLiteral("/trader/me"), QStringLiteral("/no/such/path")}) {
            const auto reply = broker().api("GET", path, QJsonValue(QJsonValue::Undefined), token);
            QCOMPARE(reply.status, 401);
            QCOMPARE(reply.success(), false);
            QVERIFY(!reply.message().isEmpty());
        }
    }

    // Called without a token, in contrast to requestsNeedLiveToken. This list must hold active
    // entries only, with text in each of them.
    void publicPathsNeedNoToken()
    {
        const auto reply = broker().api("GET", QStringLiteral("/public/notifications"));
        QCOMPARE(reply.status, 200);
        const QJsonArray list = reply.data().toArray();
        // Makes sure the loop below has something to check; with an empty list it would pass
        // without testing anything.
        QVERIFY(list.size() >= 2);
        for (const QJsonValue &item : list) {
            QVERIFY(item.toObject().value(QStringLiteral("active")).toBool());
            QVERIFY(!item.toObject().value(QStringLiteral("content")).toString().isEmpty());
        }
    }

    // Rows pair an account that can log in with a request it has no right to make. The expected
    // status is a column because one row, the role grant, answers 400 while the others answer 403.
    void missingPermissionIsRefused_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        // A role that cannot be granted is a refused request, not a lost session: 400, so the terminal stays signed in.
        QTest::addColumn<int>("status");
        const QJsonObject newUser{
            {"username", "newdealer"}, {"password", "Secret@123"}, {"roles", QJsonArray{"DEALER"}}};
        QTest::newRow("dealer creates staff") << "dealer2"
                                              << "Dealer@123" << QByteArray("POST") << "/users" << newUser << 403;
        QTest::newRow("dealer deletes client")
            << "dealer2"
            << "Dealer@123" << QByteArray("DELETE") << "/clients/111" << QJsonObject{} << 403;
        QTest::newRow("risk viewer lists clients")
            << "riskdesk"
            << "Dealer@123" << QByteArray("GET") << "/clients" << QJsonObject{} << 403;
        QTest::newRow("dealer reads settings")
            << "dealer2"
            << "Dealer@123" << QByteArray("GET") << "/settings" << QJsonObject{} << 403;
        // The session id is made up, but the answer must be 403 and not 404: the permission is
        // checked before the session is looked up. An admin asking for an unknown session gets
        // 404.
        QTest::newRow("dealer forces logout")
            << "dealer2"
            << "Dealer@123" << QByteArray("DELETE") << "/sessions/whatever" << QJsonObject{} << 403;
        QTest::newRow("client lists clients")
            << "client5"
            << "Client@123" << QByteArray("GET") << "/clients" << QJsonObject{} << 403;
        QTest::newRow("client lists users") << "client5"
                                            << "Client@123" << QByteArray("GET") << "/users" << QJsonObject{} << 403;
        // Uses the staff order path with client id 101, which is client1. The body is complete, so
        // the refusal has to come from the missing right and not from a bad field.
        QTest::newRow("client places for others") << "client5"
                                                  << "Client@123" << QByteArray("POST") << "/orders/place"
                                                  << QJsonObject{{"clientId", 101},
                                                                 {"symbol", "RELIANCE"},
                                                                 {"side", "BUY"},
                                                                 {"quantity", 1},
                                                                 {"orderType", "MARKET"}}
                                                  << 403;
        QTest::newRow("staff uses trader path")
            << "dealer2"
            << "Dealer@123" << QByteArray("GET") << "/trader/risk" << QJsonObject{} << 403;
        // The reason for the refusal lies in the body and not in the path: it asks for a role that
        // manager1 may not hand out. The message must still start with "Access denied", as in the
        // 403 rows.
        QTest::newRow("manager grants super admin")
            << "manager1"
            << "Manager@123" << QByteArray("POST") << "/users"
            << QJsonObject{{"username", "sneaky"}, {"password", "Secret@123"}, {"roles", QJsonArray{"SUPER_ADMIN"}}}
            << 400;
    }

    void missingPermissionIsRefused()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        // Each row logs in for itself, so it does not matter if a login by an earlier row has
        // ended the older session of the same account.
        const QString token = broker().login(username, password);
        QVERIFY(!token.isEmpty());
        const auto reply =
            broker().api(method, path, body.isEmpty() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(body), token);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.success(), false);
        QVERIFY2(reply.message().startsWith(QStringLiteral("Access denied")), qPrintable(reply.message()));
        // Nothing was created on the way.
        const auto users = broker().api("GET", QStringLiteral("/users"), QJsonValue(QJsonValue::Undefined), m_admin);
        for (const QJsonValue &user : users.data().toArray())
            QVERIFY(user.toObject().value(QStringLiteral("username")).toString() != QLatin1String("sneaky"));
    }

    // Takes client1 through its own account first, so the later 403 answers cannot come from a bad
    // token, and then tries the same kind of path with the id of client2.
    void clientReachesOnlyOwnData()
    {
        const QString token = broker().login(QStringLiteral("client1"), QStringLiteral("Client@123"));
        const auto me = broker().api("GET", QStringLiteral("/trader/me"), QJsonValue(QJsonValue::Undefined), token);
        QCOMPARE(me.status, 200);
        QCOMPARE(me.data().toObject().value(QStringLiteral("id")).toInteger(), 101);
        QCOMPARE(me.data().toObject().value(QStringLiteral("username")).toString(), QStringLiteral("client1"));

        QCOMPARE(
            broker().api("GET", QStringLiteral("/risk/client/101"), QJsonValue(QJsonValue::Undefined), token).status,
            200);
        // Id 102 exists, and the answer is still 403, unlike the 404 that staff get for a client
        // outside their hierarchy.
        for (const QString &path : {QStringLiteral("/risk/client/102"), QStringLiteral("/positions/client/102"),
                                    QStringLiteral("/orders/client/102")})
            QCOMPARE(broker().api("GET", path, QJsonValue(QJsonValue::Undefined), token).status, 403);

        // Another client's working order and position cannot be touched.
        const QString other = broker().login(QStringLiteral("client2"), QStringLiteral("Client@123"));
        const QJsonArray otherPositions =
            broker()
                .api("GET", QStringLiteral("/trader/positions/open"), QJsonValue(QJsonValue::Undefined), other)
                .data()
                .toArray();
        // A position of client2 is needed to attack the check below with a real id. Without this
        // line, first() would be called on an empty list.
        QVERIFY(!otherPositions.isEmpty());
        const qint64 positionId = otherPositions.first().toObject().value(QStringLiteral("id")).toInteger();
        const auto close = broker().api("POST", QStringLiteral("/trader/positions/%1/close").arg(positionId),
                                        QJsonObject{{"type", "MARKET"}}, token);
        // A real id that belongs to somebody else gives 403, whereas an id that does not exist
        // gives 404 in the bad input tests.
        QCOMPARE(close.status, 403);
        // Reads the list again as client2, because the status alone would not show whether the
        // position was closed in spite of the refusal.
        QCOMPARE(broker()
                     .api("GET", QStringLiteral("/trader/positions/open"), QJsonValue(QJsonValue::Undefined), other)
                     .data()
                     .toArray()
                     .size(),
                 otherPositions.size());
    }

    // Compares three views of the same data: dealer1 sees its own branch, dealer2 gets nothing of
    // that branch, and the admin sees more than either branch.
    void staffSeeTheirHierarchyOnly()
    {
        const QString dealer = broker().login(QStringLiteral("dealer1"), QStringLiteral("Dealer@123"));
        const QJsonArray clients =
            broker().api("GET", QStringLiteral("/clients"), QJsonValue(QJsonValue::Undefined), dealer).data().toArray();
        QVERIFY(clients.size() >= 5);
        for (const QJsonValue &client : clients) {
            const qint64 parent = client.toObject().value(QStringLiteral("parentId")).toInteger();
            // Parent ids 3 and 5 are the only ones allowed here. A client without a parent would
            // give 0 from toInteger() and fail as well.
            QVERIFY2(parent == 3 || parent == 5,
                     qPrintable(QString::number(parent))); // dealer1 and the dealer below it
        }
        const QJsonArray users =
            broker().api("GET", QStringLiteral("/users"), QJsonValue(QJsonValue::Undefined), dealer).data().toArray();
        QCOMPARE(users.size(), 2);

        const QString dealer2 = broker().login(QStringLiteral("dealer2"), QStringLiteral("Dealer@123"));
        // For staff, a client outside their hierarchy looks like one that does not exist: 404 and
        // not 403. Client 101 exists, since client1 reads its own data under this id.
        QCOMPARE(broker().api("GET", QStringLiteral("/clients/101"), QJsonValue(QJsonValue::Undefined), dealer2).status,
                 404);
        QCOMPARE(
            broker().api("GET", QStringLiteral("/risk/client/101"), QJsonValue(QJsonValue::Undefined), dealer2).status,
            404);

        // Standalone clients (no dealer) only show to roles that see everything.
        const QJsonArray all = broker()
                                   .api("GET", QStringLiteral("/clients"), QJsonValue(QJsonValue::Undefined), m_admin)
                                   .data()
                                   .toArray();
        // isNull() is true for an explicit JSON null and false for a missing key, so the broker
        // has to send "parentId" as null for standalone clients rather than leave it out.
        QVERIFY(std::any_of(all.begin(), all.end(),
                            [](const QJsonValue &c) { return c.toObject().value("parentId").isNull(); }));
        QVERIFY(all.size() > clients.size());
    }

    // The first token is used once before the second login, so the later 401 can only come from
    // the new session. Its text has not changed in between, which shows that the broker looks up
    // the session and does not rely on the signature alone.
    void secondLoginEndsOlderSessionWithoutMultiSession()
    {
        const QString first = broker().login(QStringLiteral("client7"), QStringLiteral("Client@123"));
        QCOMPARE(broker().api("GET", QStringLiteral("/trader/me"), QJsonValue(QJsonValue::Undefined), first).status,
                 200);
        const QString second = broker().login(QStringLiteral("client7"), QStringLiteral("Client@123"));
        QCOMPARE(broker().api("GET", QStringLiteral("/trader/me"), QJsonValue(QJsonValue::Undefined), first).status,
                 401);
        QCOMPARE(broker().api("GET", QStringLiteral("/trader/me"), QJsonValue(QJsonValue::Undefined), second).status,
                 200);

        // client3 is allowed several sessions.
        const QString a = broker().login(QStringLiteral("client3"), QStringLiteral("Client@123"));
        const QString b = broker().login(QStringLiteral("client3"), QStringLiteral("Client@123"));
        // The older token is tried after the second login, which is the case that fails for
        // client7. Both answers must be 200.
        QCOMPARE(broker().api("GET", QStringLiteral("/trader/me"), QJsonValue(QJsonValue::Undefined), a).status, 200);
        QCOMPARE(broker().api("GET", QStringLiteral("/trader/me"), QJsonValue(QJsonValue::Undefined), b).status, 200);
    }

    // Follows one session through the admin's list and through the client's own requests, so that
    // a logout which clears just one of the two is noticed.
    void logoutEndsSession()
    {
        const QString token = broker().login(QStringLiteral("client8"), QStringLiteral("Client@123"));
        const QString sid = tokenClaims(token).value(QStringLiteral("sid")).toString();
        // Fetches the list anew on each call, so the same lambda shows the state before and after
        // the logout. It matches on the "sid" claim, because the username could have more than one
        // session.
        auto listed = [&] {
            const QJsonArray sessions =
                broker()
                    .api("GET", QStringLiteral("/sessions/active"), QJsonValue(QJsonValue::Undefined), m_admin)
                    .data()
                    .toArray();
            return std::any_of(sessions.begin(), sessions.end(),
                               [&](const QJsonValue &s) { return s.toObject().value("sessionId").toString() == sid; });
        };
        QVERIFY(listed());
        QCOMPARE(broker().api("POST", QStringLiteral("/auth/logout"), QJsonValue(QJsonValue::Undefined), token).status,
                 200);
        QVERIFY(!listed());
        QCOMPARE(broker().api("GET", QStringLiteral("/trader/me"), QJsonValue(QJsonValue::Undefined), token).status,
                 401);
        // A second logout with the same token gives 401 and not 200, because the token no longer
        // belongs to a live session.
        QCOMPARE(broker().api("POST", QStringLiteral("/auth/logout"), QJsonValue(QJsonValue::Undefined), token).status,
                 401);
    }

    void sessionRecordsAndForcedLogout()
    {
        const QString token = broker().login(QStringLiteral("client9"), QStringLiteral("Client@123"));
        const QString sid = tokenClaims(token).value(QStringLiteral("sid")).toString();
        const QJsonArray sessions =
            broker()
                .api("GET", QStringLiteral("/sessions/active"), QJsonValue(QJsonValue::Undefined), m_admin)
                .data()
                .toArray();
        // Stays empty if no session matches. The first comparison then fails with 0 against 109,
        // since toInteger() on a missing value gives 0.
        QJsonObject record;
        for (const QJsonValue &s : sessions) {
            if (s.toObject().value(QStringLiteral("sessionId")).toString() == sid)
                record = s.toObject();
        }
        QCOMPARE(record.value(QStringLiteral("userId")).toInteger(), 109);
        QCOMPARE(record.value(QStringLiteral("username")).toString(), QStringLiteral("client9"));
        QCOMPARE(record.value(QStringLiteral("role")).toString(), QStringLiteral("ROLE_CLIENT"));
        QCOMPARE(record.value(QStringLiteral("ipAddress")).toString(), QStringLiteral("127.0.0.1"));
        QVERIFY(QDateTime::fromString(record.value(QStringLiteral("loginTime")).toString(), Qt::ISODate).isValid());
        // Only the presence of the key is required, because its value depends on the HTTP client
        // that the test happens to use.
        QVERIFY(record.contains(QStringLiteral("userAgent")));

        // dealer2 does not manage client9 (dealer1's book): it may neither see nor end the session.
        const QString dealer2 = broker().login(QStringLiteral("dealer2"), QStringLiteral("Dealer@123"));
        const QJsonArray seenByDealer2 =
            broker()
                .api("GET", QStringLiteral("/sessions/active"), QJsonValue(QJsonValue::Undefined), dealer2)
                .data()
                .toArray();
        // An empty list is fine here; what counts is that the session of client9 is not in it,
        // while the admin's list just showed it.
        QVERIFY(std::none_of(seenByDealer2.begin(), seenByDealer2.end(),
                             [&](const QJsonValue &s) { return s.toObject().value("sessionId").toString() == sid; }));

        QCOMPARE(broker()
                     .api("DELETE", QStringLiteral("/sessions/") + sid, QJsonValue(QJsonValue::Undefined), m_admin)
                     .status,
                 200);
        // The client never logged out itself, so this 401 shows that ending a session by its id
        // takes effect on the token already handed out.
        QCOMPARE(broker().api("GET", QStringLiteral("/trader/me"), QJsonValue(QJsonValue::Undefined), token).status,
                 401);
        // Ending the same session again gives 404: the record is gone from the live sessions, not
        // just marked as closed.
        QCOMPARE(broker()
                     .api("DELETE", QStringLiteral("/sessions/") + sid, QJsonValue(QJsonValue::Undefined), m_admin)
                     .status,
                 404);
    }

    // The last argument selects the broker for both login() and api(). The token is accepted where
    // it was issued, by number 2, and refused by number 1, although client1 exists there as well.
    void brokersHaveSeparateSessions()
    {
        const QString token = broker().login(QStringLiteral("client1"), QStringLiteral("Client@123"), 2);
        QVERIFY(!token.isEmpty());
        QCOMPARE(broker().api("GET", QStringLiteral("/trader/me"), QJsonValue(QJsonValue::Undefined), token, 2).status,
                 200);
        QCOMPARE(broker().api("GET", QStringLiteral("/trader/me"), QJsonValue(QJsonValue::Undefined), token, 1).status,
                 401);
    }
};

// Builds a main() with QCoreApplication, so the tests run without a display. The .moc include
// after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAuth)
#include "tst_auth.moc"
