/*
 * Runs AuthStore against a loopback HTTP server with canned answers and checks what a login, a
 * failed login and a sign-out leave behind. A login travels from the store through RestClient to
 * the server; the token in the answer is then parsed, saved in the settings and sent with later
 * requests. The settings are shared: the store writes the token there and RestClient reads it
 * back. init() builds server, settings, client and store in that order, and cleanup() takes them
 * down in reverse.
 */
#include "net/auth/authstore.h"
#include "net/auth/permissions.h"
#include "net/rest/restclient.h"

#include "accessfixture.h"
#include "loopbackserver.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

namespace {

// The roles claim is one comma-separated string. Its ROLE_ entry becomes the user's role, and the
// entries are also the codes hasPermission() knows. The sub claim becomes the username and sid the
// session id.
const QJsonObject kDealerClaims{
    {"userId", 11}, {"sub", "dealer1"}, {"roles", "ROLE_DEALER,CLIENT_READ,RISK_READ"}, {"sid", "sess-1"}};

// Wraps a token the way the login endpoint does, under data.token next to a success flag. The
// token goes in unchecked, so the failure rows can pass broken ones.
QByteArray loginAnswer(const QString &token)
{
    return QJsonDocument(
               QJsonObject{{"success", true}, {"message", "Login successful"}, {"data", QJsonObject{{"token", token}}}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

class AuthStoreTest : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_network;
    std::unique_ptr<LoopbackServer> m_server;
    // A wrapper around the settings storage, hence the double steps: (*m_settings)-> reaches the
    // storage, while m_settings-> reaches the wrapper's own credentials and reopen().
    std::unique_ptr<TestSettings> m_settings;
    /// What the store reported, in order: "signedIn", "signedOut".
    QStringList m_reports;
    // RestClient gets this through a lambda and not as a fixed value, so a test can point it at
    // another address after init().
    QString m_base;
    // Counts calls of the callback RestClient was given for forced logouts. The tests that look at
    // it expect it to stay at 0.
    int m_forcedLogouts = 0;
    std::unique_ptr<RestClient> m_rest;
    // Built on references to the client and the settings storage, so it has to be destroyed before
    // either of them.
    std::unique_ptr<AuthStore> m_auth;

    // Turns the callback login into a plain result by running the event loop until the answer is
    // there. No answer within 5 seconds also gives false. By default the login is for broker 1
    // with the remember box ticked.
    bool login(const QString &user, const QString &password, const QJsonValue &broker = QJsonValue(1),
               bool remember = true)
    {
        std::optional<bool> outcome;
        m_auth->login(user, password, broker, remember, [&](bool ok) { outcome = ok; });
        if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 5000))
            return false;
        return *outcome;
    }

    // Reads the saved logins of one broker through the asynchronous storage call. If nothing
    // arrives within 5 seconds the list is empty, just as for a broker without saved logins.
    QList<RememberedLogin> remembered(const QJsonValue &broker)
    {
        std::optional<QList<RememberedLogin>> logins;
        (*m_settings)->readCredentials(broker, [&](QList<RememberedLogin> l) { logins = l; });
        [[maybe_unused]] const bool arrived = QTest::qWaitFor([&] { return logins.has_value(); }, 5000);
        return logins.value_or(QList<RememberedLogin>{});
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<LoopbackServer>();
        m_settings = std::make_unique<TestSettings>();
        m_reports.clear();
        m_forcedLogouts = 0;
        // The base includes a path, so a call to /auth/login reaches the server as
        // /demo1/api/auth/login.
        m_base = m_server->url("/demo1/api").toString();
        SettingsStorage &settings = **m_settings;
        // The token comes from the settings and not from AuthStore, which does not exist yet at
        // this point and itself needs the client.
        m_rest = std::make_unique<RestClient>(
            m_network, [this] { return m_base; }, [&settings] { return settings.readToken(); },
            [this] { ++m_forcedLogouts; });
        m_auth = std::make_unique<AuthStore>(*m_rest, settings);
        connect(m_auth.get(), &AuthStore::signedIn, this, [this] { m_reports << QStringLiteral("signedIn"); });
        connect(m_auth.get(), &AuthStore::signedOut, this, [this] { m_reports << QStringLiteral("signedOut"); });
    }

    void cleanup()
    {
        // The store goes first because it refers to the client and the settings. Tests that
        // already released some of these are fine, as resetting an empty pointer does nothing.
        m_auth.reset();
        m_rest.reset();
        m_settings.reset();
        m_server.reset();
    }

    void initializeStartsSignedOut()
    {
        // The store counts as initializing from its construction. With no saved token,
        // initialize() finishes inside the call and reports the change once.
        QVERIFY(m_auth->initializing());
        QSignalSpy initializing(m_auth.get(), &AuthStore::initializingChanged);
        m_auth->initialize();
        QVERIFY(!m_auth->initializing());
        QVERIFY(!m_auth->isAuthenticated());
        QVERIFY(!m_auth->user());
        QCOMPARE(initializing.count(), 1);
    }

    void loginSucceeds()
    {
        const QString token = makeToken(kDealerClaims);
        // An answer stays in force until the next answer() call, which is why other tests can log
        // in several times after setting it once.
        m_server->answer(loginAnswer(token));
        QSignalSpy loading(m_auth.get(), &AuthStore::loadingChanged);
        QSignalSpy authenticated(m_auth.get(), &AuthStore::isAuthenticatedChanged);

        QVERIFY(login("dealer1", "Dealer@123"));

        const auto request = m_server->requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/demo1/api/auth/login"));
        // Compares the whole body, so neither the broker id nor the remember choice may be sent to
        // the server.
        QCOMPARE(QJsonDocument::fromJson(request.body).object(),
                 (QJsonObject{{"username", "dealer1"}, {"password", "Dealer@123"}}));

        QVERIFY(m_auth->isAuthenticated());
        QCOMPARE(m_auth->token(), token);
        QCOMPARE(m_auth->user()->username, QStringLiteral("dealer1"));
        QCOMPARE(m_auth->user()->sessionId, QStringLiteral("sess-1"));
        QVERIFY(m_auth->error().isEmpty());
        QVERIFY(!m_auth->loading());
        // Two changes: on when the request starts and off when it ends.
        QCOMPARE(loading.count(), 2);
        QCOMPARE(authenticated.count(), 1);
        QCOMPARE(m_reports, QStringList{"signedIn"});
        QCOMPARE((*m_settings)->readToken(), token);
        QCOMPARE((*m_settings)->readUserData()->value("role").toString(), QStringLiteral("ROLE_DEALER"));
        // readToken() gives the new token at once, while the credential store is written later, so
        // this one is polled.
        QTRY_COMPARE(m_settings->credentials->entries().value("jwt_token"), token);

        // Permission codes compare whole and case-sensitively.
        QVERIFY(m_auth->hasPermission(Permission::RiskRead));
        QVERIFY(!m_auth->hasPermission("risk_read"));
        QVERIFY(!m_auth->hasPermission("RISK"));
        // The role itself can be asked for like any other permission code.
        QVERIFY(m_auth->hasPermission("ROLE_DEALER"));
        QVERIFY(m_auth->isStaff());
        QVERIFY(!m_auth->isClient());
        QVERIFY(!m_auth->isSuperRole());
        QCOMPARE(m_auth->roleDisplayName(), QStringLiteral("DEALER"));

        // Every later request carries the token.
        bool done = false;
        // The server still gives the login answer here. Only the request's header matters, not
        // what comes back.
        m_rest->get("/clients", this, [&](const RestResult &) { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(m_server->requests().last().headers.value("authorization"), "Bearer " + token.toUtf8());
    }

    void loginFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");

        QTest::newRow("success false with message")
            << 200 << QByteArray(R"({"success":false,"message":"Account is locked"})") << "Account is locked";
        // Without a message the status decides the text: an answer with 200 gives "Login failed",
        // an error status gives the connection text.
        QTest::newRow("success false without message") << 200 << QByteArray(R"({"success":false})") << "Login failed";
        QTest::newRow("401 with message")
            << 401 << QByteArray(R"({"success":false,"message":"Invalid credentials"})") << "Invalid credentials";
        QTest::newRow("500 without body") << 500 << QByteArray() << "Connection error. Please check your backend.";
        QTest::newRow("403 body without message")
            << 403 << QByteArray(R"({"error":"Forbidden"})") << "Connection error. Please check your backend.";
        // The last three rows are successful answers whose token is unusable: no dot in it, no
        // token at all, or three parts with an unreadable payload. They must end as failures too.
        QTest::newRow("token without a dot") << 200 << loginAnswer("abc") << "Invalid token received";
        QTest::newRow("no token") << 200 << QByteArray(R"({"success":true,"data":{}})") << "Invalid token received";
        QTest::newRow("token with bad payload") << 200 << loginAnswer("a.!!!.c") << "Invalid token received";
    }

    void loginFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        m_server->answer(body, status);
        QSignalSpy errors(m_auth.get(), &AuthStore::errorChanged);

        QVERIFY(!login("dealer1", "wrong"));
        QCOMPARE(m_auth->error(), error);
        QVERIFY(!m_auth->isAuthenticated());
        QVERIFY(!m_auth->loading());
        QVERIFY(m_reports.isEmpty());
        // A failed login must leave no token, no user data and no remembered login, even though
        // the remember box was ticked.
        QVERIFY((*m_settings)->readToken().isEmpty());
        QVERIFY(!(*m_settings)->readUserData());
        QVERIFY(remembered(1).isEmpty());
        QCOMPARE(m_forcedLogouts, 0); // a rejected login is an ordinary error
        QVERIFY(!m_auth->hasPermission("CLIENT_READ"));

        // The error stays until the next attempt clears it.
        m_server->answer(loginAnswer(makeToken(kDealerClaims)));
        QVERIFY(login("dealer1", "Dealer@123"));
        QVERIFY(m_auth->error().isEmpty());
        // One change when the failure sets the error and one when the next attempt clears it.
        QCOMPARE(errors.count(), 2);
    }

    void serverUnreachable()
    {
        // Listening on port 0 lets the system pick a free port. Closing the socket again leaves an
        // address where nobody answers.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_base = QStringLiteral("http://127.0.0.1:%1/api").arg(probe.serverPort());
        probe.close();
        QVERIFY(!login("dealer1", "x"));
        QCOMPARE(m_auth->error(), QStringLiteral("Connection error. Please check your backend."));
    }

    void rememberedLogins()
    {
        m_server->answer(loginAnswer(makeToken(kDealerClaims)));
        // The same token is returned for every name here, so the entries must be stored under the
        // name that was typed and not the one in the token.
        QVERIFY(login("dealer1", "first", QJsonValue(1)));
        QVERIFY(login("client1", "c-pass", QJsonValue(1)));
        QVERIFY(login("dealer1", "second", QJsonValue(1))); // replaces the password in place
        QVERIFY(login("other", "o", QJsonValue("demo2")));

        // The second dealer1 login changes the password but keeps the place, so the list is still
        // dealer1, client1.
        QList<RememberedLogin> logins = remembered(1);
        QCOMPARE(logins.size(), 2);
        QCOMPARE(logins[0].username, QStringLiteral("dealer1"));
        QCOMPARE(logins[0].password, QStringLiteral("second"));
        QCOMPARE(logins[1].username, QStringLiteral("client1"));
        QCOMPARE(remembered("demo2").size(), 1);

        // Not ticked: the broker's remembered logins stay as they were.
        QVERIFY(login("newcomer", "n", QJsonValue(1), false));
        logins = remembered(1);
        QCOMPARE(logins.size(), 2);
        QCOMPARE(logins[0].password, QStringLiteral("second"));

        // No broker id: nothing to remember it under.
        QVERIFY(login("nobody", "n", QJsonValue(QJsonValue::Null), true));
        QCOMPARE(remembered(1).size(), 2);

        // The next run still offers them.
        m_auth.reset();
        m_rest.reset();
        m_settings->reopen();
        QCOMPARE(remembered(1).first().password, QStringLiteral("second"));
    }

    void untickedRememberForgetsThatLogin()
    {
        m_server->answer(loginAnswer(makeToken(kDealerClaims)));
        QVERIFY(login("dealer1", "Dealer@123", QJsonValue(1)));
        QVERIFY(login("client1", "Client@123", QJsonValue(1)));
        QVERIFY(login("dealer1", "Dealer@123", QJsonValue("demo2")));
        // The password's key joins broker and username, "creds_1/dealer1" in this case, which
        // keeps the same name at two brokers apart.
        QVERIFY((*m_settings).credentials->entries().contains(QStringLiteral("creds_1/dealer1")));

        // A failed attempt without the tick changes nothing.
        m_server->answer(R"({"success":false,"message":"Bad credentials"})", 401);
        QVERIFY(!login("dealer1", "wrong", QJsonValue(1), false));
        QCOMPARE(remembered(1).size(), 2);

        // A login made with the box unticked takes that login's entry and password away, and nothing else.
        m_server->answer(loginAnswer(makeToken(kDealerClaims)));
        QVERIFY(login("dealer1", "Dealer@123", QJsonValue(1), false));
        // Polled because the credential store drops the entry later than the login finishes.
        QTRY_VERIFY(!(*m_settings).credentials->entries().contains(QStringLiteral("creds_1/dealer1")));
        const QList<RememberedLogin> logins = remembered(1);
        QCOMPARE(logins.size(), 1);
        QCOMPARE(logins[0].username, QStringLiteral("client1"));
        QCOMPARE(logins[0].password, QStringLiteral("Client@123"));
        QCOMPARE(remembered("demo2").size(), 1); // the same name at another broker stays

        // It stays forgotten in the next run.
        m_auth.reset();
        m_rest.reset();
        m_settings->reopen();
        QCOMPARE(remembered(1).size(), 1);
    }

    void signOutReason()
    {
        m_server->answer(loginAnswer(makeToken(kDealerClaims)));
        QVERIFY(login("dealer1", "Dealer@123"));
        // The spies are created after the login, so they count only what the sign-out causes.
        QSignalSpy reasons(m_auth.get(), &AuthStore::signOutReasonChanged);
        QSignalSpy authenticated(m_auth.get(), &AuthStore::isAuthenticatedChanged);
        // The reason is there by the time the sign-out is announced.
        QString reasonSeen;
        // Reads the reason inside the signal handler. Checking it after logout() would not show
        // whether it was set before the announcement.
        connect(m_auth.get(), &AuthStore::isAuthenticatedChanged, this, [&] { reasonSeen = m_auth->signOutReason(); });
        m_auth->logout(QStringLiteral("Your session ended: signed in from another place"));
        QCOMPARE(reasonSeen, QStringLiteral("Your session ended: signed in from another place"));
        QCOMPARE(reasons.count(), 1);

        // The next attempt clears it, whatever its outcome.
        m_server->answer(R"({"success":false,"message":"Bad credentials"})", 401);
        QVERIFY(!login("dealer1", "wrong"));
        QVERIFY(m_auth->signOutReason().isEmpty());

        // A sign-out of the user's own choice has no reason.
        m_server->answer(loginAnswer(makeToken(kDealerClaims)));
        QVERIFY(login("dealer1", "Dealer@123"));
        // Plants an old reason, so the check shows that logout() without an argument clears it and
        // does not merely leave it empty.
        m_auth->setSignOutReason(QStringLiteral("stale"));
        m_auth->logout();
        QVERIFY(m_auth->signOutReason().isEmpty());
    }

    void signOutForExitIsBounded()
    {
        m_server->answer(loginAnswer(makeToken(kDealerClaims)));
        QVERIFY(login("dealer1", "Dealer@123"));
        const QString token = m_auth->token();
        // The server takes its time: the exit goes ahead after the bound.
        m_server->answer(R"({"success":true})", 200, 5000);
        // The server holds its answer for 5000 ms and the bound is 200 ms. Any time under 4000 ms
        // therefore proves that the exit did not wait for the answer, with room for a slow
        // machine.
        QElapsedTimer clock;
        clock.start();
        int done = 0;
        m_auth->signOutForExit(200, [&] { ++done; });
        // The saved token is gone as soon as the call returns, before the server has answered.
        QVERIFY((*m_settings)->readToken().isEmpty());
        QTRY_COMPARE(done, 1);
        QVERIFY(clock.elapsed() < 4000);
        // The first request is the login, the second the logout. The latter still carries the old
        // token although the settings were emptied already.
        QTRY_COMPARE(m_server->requestCount(), 2);
        QCOMPARE(m_server->requests().last().target, QByteArray("/demo1/api/auth/logout"));
        QCOMPARE(m_server->requests().last().headers.value("authorization"), "Bearer " + token.toUtf8());

        // A prompt answer finishes at once, and only once.
        m_server->answer(loginAnswer(makeToken(kDealerClaims)));
        QVERIFY(login("dealer1", "Dealer@123"));
        m_server->answer(R"({"success":true})");
        done = 0;
        m_auth->signOutForExit(3000, [&] { ++done; });
        QTRY_COMPARE(done, 1);
        QTest::qWait(50);
        QCOMPARE(done, 1);

        // Nobody signed in: nothing to tell the server.
        const int before = m_server->requestCount();
        // This logout() sends a request of its own even after signOutForExit(). Waiting for it
        // here keeps it from being taken for one made by the next call.
        m_auth->logout();
        QTRY_COMPARE(m_server->requestCount(), before + 1);
        done = 0;
        m_auth->signOutForExit(3000, [&] { ++done; });
        // With nobody signed in the callback runs inside the call, so no waiting is needed before
        // the count is checked.
        QCOMPARE(done, 1);
        QTest::qWait(50);
        QCOMPARE(m_server->requestCount(), before + 1);
    }

    void logout()
    {
        m_server->answer(loginAnswer(makeToken(kDealerClaims)));
        QVERIFY(login("dealer1", "Dealer@123"));
        // Copied before the sign-out, because the store's token is empty afterwards and the
        // request's header still has to be compared with it.
        const QString token = m_auth->token();
        m_reports.clear();
        QSignalSpy authenticated(m_auth.get(), &AuthStore::isAuthenticatedChanged);

        m_auth->logout();
        // The local state is checked directly after the call: signing out does not wait for the
        // server, and the request is polled for further down.
        QVERIFY(!m_auth->isAuthenticated());
        QVERIFY(!m_auth->user());
        QVERIFY(m_auth->token().isEmpty());
        QCOMPARE(authenticated.count(), 1);
        QCOMPARE(m_reports, QStringList{"signedOut"});
        QVERIFY((*m_settings)->readToken().isEmpty());
        QVERIFY(!(*m_settings)->readUserData());
        QVERIFY(!m_auth->hasPermission("CLIENT_READ"));

        QTRY_COMPARE(m_server->requestCount(), 2);
        const auto request = m_server->requests().last();
        QCOMPARE(request.target, QByteArray("/demo1/api/auth/logout"));
        QCOMPARE(request.headers.value("authorization"), "Bearer " + token.toUtf8());
        QVERIFY(!remembered(1).isEmpty()); // remembered logins stay
    }

    void logoutWithNetworkDown()
    {
        m_server->answer(loginAnswer(makeToken(kDealerClaims)));
        QVERIFY(login("dealer1", "Dealer@123"));
        m_reports.clear();
        // With the server destroyed the logout request cannot be delivered. The sign-out still has
        // to complete locally and must not be taken for a forced one.
        m_server.reset(); // the server is gone

        m_auth->logout();
        QVERIFY(!m_auth->isAuthenticated());
        QCOMPARE(m_reports, QStringList{"signedOut"});
        QVERIFY((*m_settings)->readToken().isEmpty());
        QCOMPARE(m_forcedLogouts, 0);
    }

    void clientAndSuperRoles()
    {
        m_server->answer(loginAnswer(makeToken({{"userId", 3}, {"sub", "client1"}, {"roles", "ROLE_CLIENT"}})));
        QVERIFY(login("client1", "x"));
        QVERIFY(m_auth->isClient());
        QVERIFY(!m_auth->isStaff());

        // Logs in over the existing session without signing out first, so the new token has to
        // replace the client's role and permissions.
        m_server->answer(loginAnswer(makeToken({{"sub", "boss"}, {"roles", "ROLE_SUPER_ADMIN,AUDIT_READ"}})));
        QVERIFY(login("boss", "x"));
        QVERIFY(m_auth->isSuperRole());
        QVERIFY(m_auth->isStaff());
        QVERIFY(m_auth->hasAnyPermission(Permission::administrationCodes()));
        QCOMPARE(m_auth->roleDisplayName(), QStringLiteral("SUPER_ADMIN"));
    }
};

// No widgets are involved, so a QCoreApplication is enough; its event loop drives the network and
// the waits.
QTEST_GUILESS_MAIN(AuthStoreTest)
#include "tst_authstore.moc"
