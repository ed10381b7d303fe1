/*
 * Drives a complete Application in the test process while a separate demo broker answers its
 * requests. Each test starts its own broker, checks that it is ready and then builds a Fixture on
 * it, so no session or injected fault carries over to the next test. Faults are set through
 * broker.control(), and results are read from the current RunContext, the window's signals or the
 * broker's own API. A sign-out may replace the whole RunContext, so state is read through f.run()
 * after a restart. The waiting macros turn the event loop, and the app makes progress during those
 * waits.
 */
#include "app/login/loginmodel.h"
#include "app/trading/tradingstore.h"
#include "core/applicationroot.h"
#include "core/brokerstore.h"
#include "core/memorycredentialstore.h"
#include "core/settingsstorage.h"
#include "demobrokerprocess.h"
#include "net/auth/authstore.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"
#include "screens/login/loginscreen.h"
#include "screens/startup/forcedupdatescreen.h"
#include "shell/application.h"
#include "shell/desktopservices.h"
#include "shell/mainwindow.h"
#include "shell/runcontext.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

/// The whole terminal against the demo broker: start, sign in and out, forced logout, slow update server.
class TestAppFlow : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        // Takes the directory address once, so the broker must be ready before a Fixture is built.
        // The desktop callback reports success for a URL without opening anything.
        explicit Fixture(DemoBrokerProcess &broker)
            : desktop([](const QUrl &) { return true; })
        {
            Application::Options options;
            options.dataDir = dir.path();
            options.directoryUrl = QUrl(broker.directoryUrl());
            // The application gets pointers into this fixture. A test can therefore read the
            // credential store directly, but both objects have to outlive the application.
            options.credentials = &credentials;
            options.desktop = &desktop;
            app = std::make_unique<Application>(options);
            app->show();
        }
        // Looks the run up on each call. A reference kept across a restart would dangle, because
        // the old RunContext is destroyed.
        RunContext &run() { return app->run(); }
        ApplicationRoot::Screen screen() { return app->run().root().screen(); }
        // Signs in as the login form would, but without the form. Returns false on a refusal as
        // well as on a timeout; the two waits together can take up to 10 + 15 = 25 seconds.
        bool signIn(const QString &user, const QString &password, bool remember)
        {
            RunContext &r = run();
            // The login call needs the id of a selected broker, so dereferencing the optional has
            // to wait until it holds a value.
            if (!QTest::qWaitFor([&] { return r.brokers().selectedBroker().has_value(); }, 10000))
                return false;
            bool done = false;
            bool ok = false;
            r.auth().login(user, password, r.brokers().selectedBroker()->id, remember, [&](bool result) {
                ok = result;
                done = true;
            });
            // The two flags keep "no answer yet" apart from "answered with a refusal"; ok means
            // something only once done is true.
            return QTest::qWaitFor([&] { return done; }, 15000) && ok;
        }
        QTemporaryDir dir;
        MemoryCredentialStore credentials;
        DesktopServices desktop;
        // Declared last so that it is destroyed first, while the directory, the credential store
        // and the desktop services it was given still exist.
        std::unique_ptr<Application> app;
    };

private Q_SLOTS:
    void signInConnectsTheLiveChannelAndSignOutClosesIt()
    {
        DemoBrokerProcess broker;
        QVERIFY2(broker.isReady(), qPrintable(broker.errorString()));
        Fixture f(broker);
        // Read before the first waiting macro, since that turns the event loop and lets the splash
        // screen give way to the login.
        QCOMPARE(f.screen(), ApplicationRoot::Screen::Splash);
        QTRY_COMPARE_WITH_TIMEOUT(f.screen(), ApplicationRoot::Screen::Login, 5000);

        // The spy is set up before signing in because the channel may connect while signIn() is
        // still waiting.
        QSignalSpy connected(&f.run().live(), &LiveChannel::wsConnected);
        QVERIFY(f.signIn(QStringLiteral("client1"), QStringLiteral("Client@123"), false));
        QCOMPARE(f.screen(), ApplicationRoot::Screen::Workspace);
        // wait() reports only a signal that arrives during the wait. The size check accepts one
        // connection that was already recorded before it began.
        QVERIFY(connected.wait(15000) || connected.size() == 1);
        QVERIFY(f.run().live().isConnected());
        // A client is its own active client, and its account figures arrive.
        QTRY_VERIFY_WITH_TIMEOUT(f.run().trading().hasSelectedClient(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(f.run().trading().balance().has_value(), 10000);

        QSignalSpy disconnected(&f.run().live(), &LiveChannel::wsDisconnected);
        f.run().auth().logout();
        QTRY_COMPARE(f.screen(), ApplicationRoot::Screen::Login);
        QTRY_VERIFY(!f.run().live().isConnected());
        // Checked without a retry: by the time the login screen is back and the channel is down,
        // the selected client must already be cleared.
        QVERIFY(!f.run().trading().hasSelectedClient());
        QCOMPARE(f.run().settings().readToken(), QString());
    }

    // Several requests refused with 403 at about the same time must lead to one restart, not one
    // per answer. The session token goes, while the remembered login stays.
    void forbiddenAnswerRestartsOnceAndKeepsRememberedLogins()
    {
        DemoBrokerProcess broker;
        QVERIFY2(broker.isReady(), qPrintable(broker.errorString()));
        Fixture f(broker);
        QTRY_COMPARE_WITH_TIMEOUT(f.screen(), ApplicationRoot::Screen::Login, 5000);
        // The last argument asks to remember the login; the filled-in fields checked at the end
        // depend on it.
        QVERIFY(f.signIn(QStringLiteral("dealer1"), QStringLiteral("Dealer@123"), true));
        QCOMPARE(f.screen(), ApplicationRoot::Screen::Workspace);

        // The count of 3 matches the three requests sent below, so each of them can meet the 403.
        broker.control(QStringLiteral("fail"),
                       {{QStringLiteral("path"), QStringLiteral("/demo1/api/clients")},
                        {QStringLiteral("status"), 403},
                        {QStringLiteral("count"), 3}});
        int runs = 0;
        // Connected after the first run has started, so the counter holds restarts alone.
        connect(f.app.get(), &Application::runStarted, this, [&] { ++runs; });
        QPointer<RunContext> old = &f.run();
        for (int i = 0; i < 3; ++i)
            f.run().rest().get("/clients", this, [](const RestResult &) {});
        QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 10000);
        // Leaves time for the other refusals to cause a second restart; without this pause the
        // next check could pass too early.
        QTest::qWait(300);
        QCOMPARE(runs, 1);
        // The QPointer turns null when its object is deleted, which shows that the old run was
        // really destroyed and not just hidden.
        QVERIFY(old.isNull());

        // The fresh run ends on the login screen with the remembered login of the broker filled in.
        QTRY_COMPARE_WITH_TIMEOUT(f.screen(), ApplicationRoot::Screen::Login, 5000);
        QCOMPARE(f.run().settings().readToken(), QString());
        QVERIFY(!f.credentials.entries().contains(QStringLiteral("jwt_token")));
        auto *login = qobject_cast<LoginScreen *>(f.run().view()->currentScreen());
        QVERIFY(login);
        QTRY_COMPARE_WITH_TIMEOUT(login->model().loginId(), QStringLiteral("dealer1"), 5000);
        QCOMPARE(login->model().password(), QStringLiteral("Dealer@123"));
    }

    void restartedBrokerSignsOutWithAReason()
    {
        auto broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(broker->isReady(), qPrintable(broker->errorString()));
        // The application was given an address with this port, so the second broker has to listen
        // on the same one.
        const quint16 port = broker->port();
        Fixture f(*broker);
        QTRY_COMPARE_WITH_TIMEOUT(f.screen(), ApplicationRoot::Screen::Login, 5000);
        QVERIFY(f.signIn(QStringLiteral("client1"), QStringLiteral("Client@123"), false));
        QTRY_VERIFY_WITH_TIMEOUT(f.run().live().isConnected(), 15000);
        int runs = 0;
        connect(f.app.get(), &Application::runStarted, this, [&] { ++runs; });

        // The broker restarts on the same address and has forgotten every session; nobody clicks anything.
        broker.reset();
        // The old process is released in a step of its own first. Assigning directly would start
        // the new broker while the old one still held the port.
        broker = std::make_unique<DemoBrokerProcess>(QStringList{QStringLiteral("--port"), QString::number(port)});
        QVERIFY2(broker->isReady(), qPrintable(broker->errorString()));
        QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(f.screen(), ApplicationRoot::Screen::Login, 5000);
        auto *login = qobject_cast<LoginScreen *>(f.run().view()->currentScreen());
        QVERIFY(login);
        // Whichever noticed first, the live channel or a request, the screen says why.
        const QString reason = login->model().signOutReason();
        QVERIFY2(reason == AuthStore::sessionLostText() || reason == AuthStore::sessionRefusedText(),
                 qPrintable(reason));
        QCOMPARE(f.run().settings().readToken(), QString());
    }

    // Emits the live channel's refusal signal by hand, so the reaction is tested without the
    // broker having to refuse anything.
    void refusedLiveSessionEndsTheRun()
    {
        DemoBrokerProcess broker;
        QVERIFY2(broker.isReady(), qPrintable(broker.errorString()));
        Fixture f(broker);
        QTRY_COMPARE_WITH_TIMEOUT(f.screen(), ApplicationRoot::Screen::Login, 5000);
        QVERIFY(f.signIn(QStringLiteral("dealer1"), QStringLiteral("Dealer@123"), false));
        int runs = 0;
        connect(f.app.get(), &Application::runStarted, this, [&] { ++runs; });
        Q_EMIT f.run().live().sessionRefused(QStringLiteral("Unauthorized"));
        QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 5000);
        // f.run() is the fresh run here, so the reason must have been carried over from the one
        // that ended.
        QCOMPARE(f.run().auth().signOutReason(), AuthStore::sessionLostText());
        QTRY_COMPARE_WITH_TIMEOUT(f.screen(), ApplicationRoot::Screen::Login, 5000);
        QVERIFY(f.run().settings().readToken().isEmpty());

        // Signed out on the login screen: a refusal then has nothing to end.
        Q_EMIT f.run().live().sessionRefused(QStringLiteral("Unauthorized"));
        // A short turn of the event loop gives an unwanted second restart the chance to show up in
        // the counter.
        QTest::qWait(100);
        QCOMPARE(runs, 1);
    }

    void sessionEndedElsewhereKeepsItsReasonAcrossTheRestart()
    {
        DemoBrokerProcess broker;
        QVERIFY2(broker.isReady(), qPrintable(broker.errorString()));
        Fixture f(broker);
        QTRY_COMPARE_WITH_TIMEOUT(f.screen(), ApplicationRoot::Screen::Login, 5000);
        QVERIFY(f.signIn(QStringLiteral("client1"), QStringLiteral("Client@123"), false));
        QTRY_VERIFY_WITH_TIMEOUT(f.run().live().isConnected(), 15000);
        // An open connection is not enough: a notice published before the topic is subscribed
        // would be missed, so the second sign-in waits for the subscription.
        QTRY_VERIFY_WITH_TIMEOUT(f.run().live().hasServerSubscription(QStringLiteral("/topic/sessions")), 5000);

        // The same user signs in somewhere else: the broker ends this session.
        QSignalSpy runs(f.app.get(), &Application::runStarted);
        // This login goes straight to the broker and bypasses the application, which has to learn
        // of it from the server.
        QVERIFY(!broker.login(QStringLiteral("client1"), QStringLiteral("Client@123")).isEmpty());
        const QString reason = QStringLiteral("Your session ended: signed in from another place");
        QTRY_COMPARE_WITH_TIMEOUT(f.run().auth().signOutReason(), reason, 10000);
        // The logout request that follows carries the ended session's token; if its refusal restarts the run,
        // the fresh login screen still says why.
        if (runs.isEmpty())
            runs.wait(3000);
        // Holds on both paths, whether the run was restarted within the three seconds or the first
        // one simply returned to its login screen.
        QTRY_COMPARE_WITH_TIMEOUT(f.screen(), ApplicationRoot::Screen::Login, 5000);
        QCOMPARE(f.run().auth().signOutReason(), reason);
        auto *login = qobject_cast<LoginScreen *>(f.run().view()->currentScreen());
        QVERIFY(login);
        QCOMPARE(login->model().signOutReason(), reason);
    }

    void closingTheWindowSignsOutFirst()
    {
        DemoBrokerProcess broker;
        QVERIFY2(broker.isReady(), qPrintable(broker.errorString()));
        Fixture f(broker);
        QTRY_COMPARE_WITH_TIMEOUT(f.screen(), ApplicationRoot::Screen::Login, 5000);
        QVERIFY(f.signIn(QStringLiteral("client1"), QStringLiteral("Client@123"), false));
        // Copied before the close so that the same token can be tried again once the application
        // has signed out.
        const QString token = f.run().auth().token();
        // Proves that the token works now; otherwise the 401 at the end would say nothing about
        // the logout.
        QCOMPARE(broker.api("GET", QStringLiteral("/auth/me"), QJsonValue(QJsonValue::Undefined), token).status, 200);

        QSignalSpy lastClosed(&f.app->window(), &MainWindow::closed);
        QElapsedTimer clock;
        clock.start();
        // close() returns false when the window does not accept the close event. The window is
        // hidden at once all the same, and closed() follows later.
        QVERIFY(!f.app->window().close()); // held until the server has ended the session
        QVERIFY(!f.app->window().isVisible());
        QCOMPARE(lastClosed.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(lastClosed.count(), 1, 5000);
        QVERIFY(clock.elapsed() < 4000);
        QCOMPARE(broker.api("GET", QStringLiteral("/auth/me"), QJsonValue(QJsonValue::Undefined), token).status, 401);
        QVERIFY(f.credentials.entries().value(QStringLiteral("jwt_token")).isEmpty());
    }

    // A logout request that gets no timely answer must not keep the application open. The broker
    // holds its answer for 20 seconds, and the window has to report closed within 6.
    void closingWithASilentServerStillExits()
    {
        DemoBrokerProcess broker;
        QVERIFY2(broker.isReady(), qPrintable(broker.errorString()));
        Fixture f(broker);
        QTRY_COMPARE_WITH_TIMEOUT(f.screen(), ApplicationRoot::Screen::Login, 5000);
        QVERIFY(f.signIn(QStringLiteral("client1"), QStringLiteral("Client@123"), false));
        broker.control(
            QStringLiteral("delay"),
            {{QStringLiteral("path"), QStringLiteral("/demo1/api/auth/logout")}, {QStringLiteral("ms"), 20000}});
        QSignalSpy lastClosed(&f.app->window(), &MainWindow::closed);
        QElapsedTimer clock;
        clock.start();
        f.app->window().close();
        QTRY_COMPARE_WITH_TIMEOUT(lastClosed.count(), 1, 6000);
        // About the bound of two seconds, not the server's twenty.
        QVERIFY2(clock.elapsed() >= 1500 && clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }

    void slowUpdateServerLetsTheLoginShowThenForcesTheUpdate()
    {
        // The version and the delay are set before the Fixture exists, because the application may
        // ask for the directory as soon as it starts.
        DemoBrokerProcess broker;
        QVERIFY2(broker.isReady(), qPrintable(broker.errorString()));
        broker.control(QStringLiteral("version"),
                       {{QStringLiteral("latestVersion"), QStringLiteral("v1.2.0")},
                        {QStringLiteral("downloadUrl"), QStringLiteral("https://example.com/q.exe")},
                        {QStringLiteral("forceUpdate"), true},
                        {QStringLiteral("releaseNotes"), QStringLiteral("Faster quotes.")}});
        broker.control(
            QStringLiteral("delay"),
            {{QStringLiteral("path"), QStringLiteral("/companies/companies.json")}, {QStringLiteral("ms"), 3000}});
        QElapsedTimer clock;
        clock.start();
        Fixture f(broker);
        // The 2500 ms limit is shorter than the 3000 ms delay, so a login screen seen in time was
        // shown without the directory's answer.
        QTRY_COMPARE_WITH_TIMEOUT(f.screen(), ApplicationRoot::Screen::Login, 2500);
        // The clock started before the application did, so this also checks that the login does
        // not appear in the first half second.
        QVERIFY(clock.elapsed() >= 500);
        // The late answer still counts: once it arrives, the forced update replaces a login screen
        // that is already showing.
        QTRY_COMPARE_WITH_TIMEOUT(f.screen(), ApplicationRoot::Screen::ForcedUpdate, 10000);
        QVERIFY(qobject_cast<ForcedUpdateScreen *>(f.run().view()->currentScreen()));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output is included below, after the
// full class definition.
QTEST_MAIN(TestAppFlow)
#include "tst_appflow.moc"
