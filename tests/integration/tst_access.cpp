// Server access against the demo broker, through the real network stack: directory, update check, sign-in and
// sign-out, the REST client's base address, session rule and query encoding.

#include "app/login/loginmodel.h"
#include "app/workspace/soundcues.h"
#include "core/brokerstore.h"
#include "core/clock.h"
#include "core/directoryfetch.h"
#include "core/updatechecker.h"
#include "net/auth/authstore.h"
#include "net/auth/permissions.h"
#include "net/rest/restclient.h"

#include "accessfixture.h"
#include "demobrokerprocess.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

namespace {

/// One run's worth of server-access objects over a settings folder that outlives runs.
struct Run
{
    // Builds the objects in the order of their needs: the broker store uses the fetcher, the REST
    // client asks the broker store for its address, and the sign-in store uses the client. The
    // sound cues are attached before initialize(), so a cue caused by that call would be recorded
    // too.
    Run(DemoBrokerProcess &broker, TestSettings &settings)
        : settings(settings)
    {
        fetch = std::make_unique<DirectoryFetch>(network, QUrl(broker.directoryUrl()));
        brokers = std::make_unique<BrokerStore>(*fetch, *settings);
        // Address and token are passed as functions and not as values, so a broker chosen or a
        // token stored after this point can still take effect. The lambdas hold this, so a Run
        // must stay where it was created. They write this->settings because the constructor's
        // parameter has the same name as the member.
        rest = std::make_unique<RestClient>(
            network, [this] { return brokers->selectedApiUrl(); }, [this] { return this->settings->readToken(); },
            [this] {
                ++forcedLogouts;
                this->settings->clearToken();
            });
        auth = std::make_unique<AuthStore>(*rest, *settings);
        cues.follow(*auth);
        auth->initialize();
    }

    // Succeeds when loading has ended within 15 seconds and a broker is selected. Most tests call
    // it first, since the client has no broker address to use before that.
    bool loadDirectory()
    {
        brokers->fetchCompanies();
        return QTest::qWaitFor([this] { return !brokers->loading(); }, 15000) && brokers->selectedBroker();
    }

    bool login(const QString &user, const QString &password, bool remember = true)
    {
        // Stays empty until the answer arrives, which ends the wait for a refusal as well as for a
        // success. A timeout also returns false, so a test that expects a refusal should check the
        // error text too.
        std::optional<bool> outcome;
        const auto broker = brokers->selectedBroker();
        auth->login(user, password, broker ? broker->id : QJsonValue(), remember, [&](bool ok) { outcome = ok; });
        return QTest::qWaitFor([&] { return outcome.has_value(); }, 15000) && *outcome;
    }

    // Turns the callback into a plain return value by running the event loop until the answer is
    // in. A timeout comes back as status -1, which is no HTTP status, so a failed comparison shows
    // that nothing was answered.
    RestResult get(const RestPath &path, const QueryParams &query = {})
    {
        std::optional<RestResult> result;
        QObject context;
        rest->get(path, query, &context, [&](const RestResult &r) { result = r; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 15000))
            return RestResult{false, -1, {}, QStringLiteral("no answer in time")};
        return *result;
    }

    TestSettings &settings;
    QNetworkAccessManager network;
    RecordingSounds sounds;
    SoundCues cues{sounds};
    int forcedLogouts = 0;
    // Members are destroyed in reverse order, so the sign-in store goes first, then the client,
    // the broker store and the fetcher, and the network manager they use goes after them. Keep
    // this order when adding a member.
    std::unique_ptr<DirectoryFetch> fetch;
    std::unique_ptr<BrokerStore> brokers;
    std::unique_ptr<RestClient> rest;
    std::unique_ptr<AuthStore> auth;
};

// cleanup() puts these values back after each test, so a version announced by one test is not seen
// by the next.
const QJsonObject kReleasedVersion{
    {"latestVersion", "1.1.3"},
    {"forceUpdate", false},
    {"downloadUrl", "https://downloads.quorvex.example/terminal/Quorvex-Setup-1.1.3.exe"},
    {"releaseNotes", "Stability improvements."},
};

} // namespace

// One demo broker process serves the whole class, while settings and client objects are made anew
// for each test function and each data row. Tests are therefore independent only as long as
// cleanup() restores what they changed on the server.
class AccessTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    // Declared before the Run, which keeps a reference to it, so that the Run is destroyed first.
    std::unique_ptr<TestSettings> m_settings;
    std::unique_ptr<Run> m_run;
    Clock m_clock;

    // Sends an instruction to the demo broker. A failure is only logged, because QVERIFY cannot be
    // used in a function that returns a value; the test goes on and its own checks have to catch
    // the effect.
    QJsonObject control(const QString &path, const QJsonObject &body)
    {
        const QJsonObject answer = m_broker->control(path, body);
        if (!answer.value("success").toBool())
            qWarning() << "test control" << path << "failed:" << answer;
        return answer;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        // A failure in initTestCase() makes Qt Test skip the test functions, so a broker that does
        // not start gives one clear message.
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
    }

    void init()
    {
        m_settings = std::make_unique<TestSettings>();
        m_run = std::make_unique<Run>(*m_broker, *m_settings);
    }

    void cleanup()
    {
        // The Run goes before the settings it refers to. The version is set after the reset, so it
        // is what the next test finds.
        m_run.reset();
        m_settings.reset();
        control("reset", {});
        control("version", kReleasedVersion);
    }

    // The ids are compared as JSON values because their types differ: the first broker has the
    // number 1, the second the text "demo2". The last check shows that the automatic choice is
    // stored as well, without anyone picking a broker.
    void directoryChoosesTheFirstBroker()
    {
        QVERIFY(m_run->loadDirectory());
        const QList<Broker> companies = m_run->brokers->companies();
        QCOMPARE(companies.size(), 2);
        QCOMPARE(companies[0].id, QJsonValue(1));
        QCOMPARE(companies[1].id, QJsonValue("demo2"));
        QVERIFY(companies[1].registerUrl.isEmpty());
        QCOMPARE(m_run->brokers->selectedApiUrl(), m_broker->apiUrl(1));
        QCOMPARE(m_settings->store->readLastBrokerId(), QJsonValue(1));
    }

    void everySeededUserSignsInAndOut_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("staff");
        QTest::addColumn<bool>("clientRead");

        QTest::newRow("admin") << "admin"
                               << "Admin@123"
                               << "ROLE_SUPER_ADMIN" << true << true;
        QTest::newRow("manager") << "manager1"
                                 << "Manager@123"
                                 << "ROLE_MANAGER" << true << true;
        QTest::newRow("dealer") << "dealer1"
                                << "Dealer@123"
                                << "ROLE_DEALER" << true << true;
        QTest::newRow("client") << "client1"
                                << "Client@123"
                                << "ROLE_CLIENT" << false << false;
    }

    void everySeededUserSignsInAndOut()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, role);
        QFETCH(bool, staff);
        QFETCH(bool, clientRead);

        QVERIFY(m_run->loadDirectory());
        QVERIFY2(m_run->login(user, password), qPrintable(m_run->auth->error()));
        const User signedIn = *m_run->auth->user();
        QCOMPARE(signedIn.username, user);
        QCOMPARE(signedIn.role, role);
        QVERIFY(!signedIn.idText().isEmpty());
        QVERIFY(!signedIn.sessionId.isEmpty());
        QCOMPARE(m_run->auth->isStaff(), staff);
        QCOMPARE(m_run->auth->isClient(), !staff);
        QCOMPARE(m_run->auth->hasPermission(Permission::ClientRead), clientRead);
        QCOMPARE(m_run->sounds.played, QStringList{"login"});

        // The token goes with the next request.
        const RestResult own = m_run->get(staff ? RestPath("/clients") : RestPath("/trader/orders"));
        QVERIFY2(own.ok, qPrintable(own.errorString));

        // The local state has to change at once, so the next check does not wait. The server may
        // learn of it later, which is why its refusal is polled for.
        m_run->auth->logout();
        QVERIFY(!m_run->auth->isAuthenticated());
        QCOMPARE(m_run->sounds.played, (QStringList{"login", "logout"}));
        // The ended session is refused afterwards.
        QTRY_COMPARE(m_broker->api("GET", "/clients", QJsonValue::Undefined, m_run->auth->token()).status, 401);
        // The 401 above was fetched through the broker helper and not through this run's client,
        // so it must not count as a forced logout.
        QCOMPARE(m_run->forcedLogouts, 0);
    }

    void loginFailureTexts_data()
    {
        QTest::addColumn<QJsonObject>("failure"); // a failure rule for the login path, or none
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");

        QTest::newRow("wrong password") << QJsonObject{} << "nope"
                                        << "Invalid username or password";
        QTest::newRow("success false without message")
            << QJsonObject{{"status", 200}, {"body", QJsonObject{{"success", false}}}} << "Dealer@123"
            << "Login failed";
        // The answer claims success, but "x" cannot be decoded as a token, so the sign-in must
        // still fail and must not store it.
        const QJsonObject badToken{{"success", true}, {"data", QJsonObject{{"token", "x"}}}};
        QTest::newRow("undecodable token") << QJsonObject{{"status", 200}, {"body", badToken}} << "Dealer@123"
                                           << "Invalid token received";
        const QJsonObject maintenance{{"success", false}, {"message", "Maintenance"}};
        QTest::newRow("server error with message")
            << QJsonObject{{"status", 503}, {"body", maintenance}} << "Dealer@123"
            << "Maintenance";
        QTest::newRow("server error without message")
            << QJsonObject{{"status", 500}, {"body", QJsonObject{}}} << "Dealer@123"
            << "Connection error. Please check your backend.";
    }

    void loginFailureTexts()
    {
        QFETCH(QJsonObject, failure);
        QFETCH(QString, password);
        QFETCH(QString, error);
        QVERIFY(m_run->loadDirectory());
        // An empty object means that the real server answers. Otherwise the path is added here,
        // once for all rows; it names the first broker, which loadDirectory() has just selected.
        if (!failure.isEmpty()) {
            failure.insert("path", "/demo1/api/auth/login");
            control("fail", failure);
        }
        QVERIFY(!m_run->login("dealer1", password));
        QCOMPARE(m_run->auth->error(), error);
        QVERIFY(m_run->sounds.played.isEmpty());
        QVERIFY(m_settings->store->readToken().isEmpty());
        QCOMPARE(m_run->forcedLogouts, 0);
    }

    // Uses a client of its own with a fixed local address where no server is expected, since a Run
    // takes its address from the directory. The text is the same as for a server error without a
    // message.
    void unreachableBroker()
    {
        QNetworkAccessManager network;
        RestClient rest(
            network, [] { return QStringLiteral("http://127.0.0.1:1/demo1/api"); }, [] { return QString(); }, [] {});
        AuthStore auth(rest, *m_settings->store);
        std::optional<bool> outcome;
        auth.login("dealer1", "Dealer@123", 1, true, [&](bool ok) { outcome = ok; });
        QTRY_VERIFY(outcome.has_value());
        QCOMPARE(auth.error(), QStringLiteral("Connection error. Please check your backend."));
    }

    void rememberedLoginsSurviveARestart()
    {
        QVERIFY(m_run->loadDirectory());
        QVERIFY(m_run->login("dealer1", "Dealer@123"));
        QVERIFY(m_run->login("client1", "Client@123"));
        // This login is not to be remembered. After the restart the form must offer dealer1, the
        // first of the two remembered logins, and neither the later client1 nor manager1.
        QVERIFY(m_run->login("manager1", "Manager@123", false));

        // The next run, on the same settings folder and credential store.
        m_run.reset();
        m_settings->reopen();
        m_run = std::make_unique<Run>(*m_broker, *m_settings);
        LoginModel model(*m_run->brokers, *m_run->auth, *m_settings->store, {});
        QSignalSpy filled(&model, &LoginModel::fieldsReplaced);
        model.open();
        QTRY_VERIFY(!m_run->brokers->loading());
        QTRY_COMPARE(model.loginId(), QStringLiteral("dealer1"));
        QCOMPARE(model.password(), QStringLiteral("Dealer@123"));
        QVERIFY(!m_run->auth->isAuthenticated()); // nothing of the session is restored

        // Nothing was remembered for the second broker, so changing to it has to clear both
        // fields. This shows that logins are kept per broker.
        model.chooseBroker("demo2");
        QTRY_VERIFY(model.loginId().isEmpty());
        QVERIFY(model.password().isEmpty());
    }

    void requestAfterBrokerChangeGoesToTheNewBroker()
    {
        QVERIFY(m_run->loadDirectory());
        // The rule matches the second broker's path alone, and 418 is a status no ordinary answer
        // would have. The same request therefore tells which broker it reached: 200 from the
        // first, 418 from the second.
        control("fail", {{"path", "/demo2/api/public/notifications"}, {"status", 418}});
        QCOMPARE(m_run->get("/public/notifications").status, 200); // still the first broker

        m_run->brokers->selectBroker("demo2");
        QCOMPARE(m_run->get("/public/notifications").status, 418); // the rule of the second broker answered
        QCOMPARE(m_run->forcedLogouts, 0);
    }

    // Four requests leave under one session before the event loop can deliver an answer, and all
    // four are refused. Each callback must still run, but the session may be ended just once.
    void rejectedSessionLogsOutOnce()
    {
        QVERIFY(m_run->loadDirectory());
        QVERIFY(m_run->login("admin", "Admin@123"));
        control("fail", {{"path", "/demo1/api/clients"}, {"status", 403}, {"count", 4}});

        int answered = 0;
        QObject context;
        for (int i = 0; i < 4; ++i) {
            m_run->rest->get("/clients", &context, [&](const RestResult &r) {
                // Inside a lambda a failed QCOMPARE leaves the lambda and not the test. The
                // counter then stays below 4, and the wait after the loop fails as well.
                QCOMPARE(r.status, 403);
                ++answered;
            });
        }
        QTRY_COMPARE(answered, 4);
        QCOMPARE(m_run->forcedLogouts, 1);
        QVERIFY(m_settings->store->readToken().isEmpty());

        // What the next run offers is untouched: the broker and its remembered login.
        QCOMPARE(m_settings->store->readLastBrokerId(), QJsonValue(1));
        std::optional<QList<RememberedLogin>> logins;
        m_settings->store->readCredentials(1, [&](QList<RememberedLogin> l) { logins = l; });
        QTRY_VERIFY(logins.has_value());
        QCOMPARE(logins->size(), 1);
        QCOMPARE(logins->first().username, QStringLiteral("admin"));
    }

    // Counterpart of the test above: a refusal ends the session on an ordinary path, but not on
    // the login path or a public one, where the caller gets the status as a normal error.
    void refusalsOfLoginAndPublicPathsAreOrdinaryErrors()
    {
        QVERIFY(m_run->loadDirectory());
        QVERIFY(!m_run->login("dealer1", "wrong")); // a 401 from /auth/login
        control("fail", {{"path", "/demo1/api/public/notifications"}, {"status", 401}});
        QCOMPARE(m_run->get("/public/notifications").status, 401);
        QCOMPARE(m_run->forcedLogouts, 0);
    }

    void absentQueryValuesAreNotSent()
    {
        QVERIFY(m_run->loadDirectory());
        QVERIFY(m_run->login("admin", "Admin@123"));
        // This endpoint pages its answer as soon as "page" or "size" appears in the query, even without a value.
        QueryParams absent;
        // A null QVariant and an empty optional both count as absent. If either were sent, the
        // answer would be a paged object and the array check below would fail.
        absent.add("query", QStringLiteral("client1")).add("page", QVariant()).add("size", std::optional<int>());
        const RestResult plain = m_run->get("/clients/search", absent);
        QVERIFY2(plain.ok, qPrintable(plain.errorString));
        QVERIFY(plain.data().isArray());
        bool found = false;
        for (const QJsonValue &row : plain.list())
            found = found || row.toObject().value("username").toString() == QStringLiteral("client1");
        QVERIFY(found);

        QueryParams empty;
        empty.add("query", QStringLiteral("client1")).add("size", QStringLiteral(""));
        QVERIFY(m_run->get("/clients/search", empty).data().isObject()); // an empty value is a value
    }

    void updateCheckAgainstTheDirectory()
    {
        UpdateChecker current(*m_run->fetch, m_clock);
        // The checker starts its first check when it is constructed, so the test waits for it
        // instead of calling check().
        QTRY_VERIFY(!current.checking());
        QVERIFY(!current.updateAvailable());

        control("version",
                {{"latestVersion", "v1.2.0"},
                 {"forceUpdate", true},
                 {"releaseNotes", "New engine"},
                 {"downloadUrl", "https://downloads.quorvex.example/terminal/Quorvex-Setup-1.2.0.exe"}});
        // The same checker has to replace its earlier result. "v1.2.0" must count as newer despite
        // the leading v, and the text is kept as it was sent.
        current.check();
        QTRY_VERIFY(!current.checking());
        QVERIFY(current.forced());
        QCOMPARE(current.info()->latestVersion, QStringLiteral("v1.2.0"));
        QCOMPARE(current.info()->releaseNotes, QStringLiteral("New engine"));
    }

    void slowUpdateServer()
    {
        control("version", {{"latestVersion", "2.0.0"}, {"forceUpdate", true}});
        // Version and delay are set before the checker exists, because constructing it already
        // sends the request. With 3 seconds of delay the two checks right after construction see
        // it still at work, with no update reported yet.
        control("delay", {{"path", "/companies/companies.json"}, {"ms", 3000}});
        UpdateChecker checker(*m_run->fetch, m_clock);
        QSignalSpy changed(&checker, &UpdateChecker::stateChanged);
        QVERIFY(checker.checking());
        QVERIFY(!checker.updateAvailable());
        QTRY_VERIFY_WITH_TIMEOUT(!checker.checking(), 15000);
        QVERIFY(checker.forced());
        // One signal for the whole check means that listeners see the end of checking and the
        // result together.
        QCOMPARE(changed.count(), 1);
    }
};

// Supplies main() and runs the class. The test class is defined in a source file, so its generated
// meta-object code has to be included after it.
QTEST_MAIN(AccessTest)
#include "tst_access.moc"
