/*
 * Runs the application inside a Qt Test program and checks its startup screens, restarts, closing
 * and opening of web addresses. A fixture builds a fresh application over a temporary data folder,
 * an in-memory credential store and a link opener that records addresses instead of starting a
 * browser. Tests push state into the current run's root object and then poll, because the view
 * catches up through the event loop. The last three tests build no application and exercise the
 * link opener alone, with a lambda in place of the system's.
 */
#include "core/applicationroot.h"
#include "core/memorycredentialstore.h"
#include "net/auth/authstore.h"
#include "screens/login/errorbox.h"
#include "screens/login/loginscreen.h"
#include "screens/startup/forcedupdatescreen.h"
#include "screens/startup/rootview.h"
#include "screens/startup/updatecard.h"
#include "shell/application.h"
#include "shell/desktopservices.h"
#include "shell/mainwindow.h"
#include "shell/runcontext.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// With QUORVEX_SCREENSHOTS set to a folder, the screens are saved there as PNG files for a look.
static void shoot(QWidget *window, const QString &name)
{
    // An unset variable reads as an empty string, so an ordinary run writes nothing. The folder
    // has to exist already, since saving a pixmap creates no directories.
    const QString dir = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
    if (!dir.isEmpty())
        window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

/// The window's screens follow the root, and a restart rebuilds the run from nothing.
class TestApplication : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        // Member order matters. The lambda writes to opened, which is declared before desktop and
        // so already built. The application receives plain pointers to credentials and desktop;
        // being declared last, it is destroyed first, while both still exist.
        Fixture()
            : desktop([this](const QUrl &url) {
                opened.append(url.toString());
                return true;
            })
        {
            Application::Options options;
            options.dataDir = dir.path();
            options.directoryUrl = QUrl(QStringLiteral("http://127.0.0.1:1/companies/companies.json"));
            options.readyDelayMs = 30;
            options.credentials = &credentials;
            options.desktop = &desktop;
            app = std::make_unique<Application>(options);
            app->show();
        }
        QTemporaryDir dir;
        MemoryCredentialStore credentials;
        QStringList opened;
        DesktopServices desktop;
        std::unique_ptr<Application> app;
    };

private Q_SLOTS:
    void splashThenLoginPlaceholder()
    {
        Fixture f;
        RootView *view = f.app->run().view();
        QVERIFY(view);
        QCOMPARE(view->currentScreen()->objectName(), QStringLiteral("splashScreen"));
        QTest::qWait(10);
        shoot(&f.app->window(), QStringLiteral("splash"));
        QTRY_COMPARE(f.app->run().root().screen(), ApplicationRoot::Screen::Login);
        // The root's state and the view's screen are awaited separately, because the view may
        // still show the splash when the root already says login.
        QTRY_VERIFY(view->currentScreen()->objectName() != QStringLiteral("splashScreen"));
    }

    void forcedUpdateScreenAndCardFollowTheRoot()
    {
        Fixture f;
        RunContext &run = f.app->run();
        QTRY_COMPARE(run.root().screen(), ApplicationRoot::Screen::Login);
        run.view()->setRelease(QStringLiteral("1.2.0"), QString(),
                               QStringLiteral("https://downloads.example.com/q.exe"));
        run.root().setUpdateState(true, true, false, false);
        QTRY_VERIFY(run.view()->updateCard()->isShown());
        QTest::qWait(400);
        shoot(&f.app->window(), QStringLiteral("update-card"));
        QSignalSpy dismiss(run.view(), &RootView::dismissUpdateRequested);
        auto *later = run.view()->updateCard()->findChild<QPushButton *>(QStringLiteral("laterButton"));
        QTest::mouseClick(later, Qt::LeftButton);
        QCOMPARE(dismiss.size(), 1);
        auto *versions = run.view()->updateCard()->findChild<QLabel *>(QStringLiteral("updateCardVersions"));
        // The test supplies 1.2.0 but not 1.1.3, so the left-hand number comes from the
        // application and this expectation has to change along with it.
        QCOMPARE(versions->text(), QStringLiteral("v1.1.3 \u2192 v1.2.0"));

        // Just the third flag differs from the earlier call, and it turns the card that can be
        // dismissed into the full forced-update screen.
        run.root().setUpdateState(true, true, true, false);
        QTRY_VERIFY(qobject_cast<ForcedUpdateScreen *>(run.view()->currentScreen()));
        auto *screen = run.view()->currentScreen();
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("latestVersion"))->text(), QStringLiteral("v1.2.0"));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("releaseNotes"))->text(),
                 QStringLiteral("Performance optimizations and stability improvements for the Quorvex engine."));
        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("installUpdateButton")), Qt::LeftButton);
        QCOMPARE(f.opened, QStringList{QStringLiteral("https://downloads.example.com/q.exe")});
        shoot(&f.app->window(), QStringLiteral("forced-update"));
        // Starting the download is no way past the block: the forced screen stays up.
        QVERIFY(qobject_cast<ForcedUpdateScreen *>(run.view()->currentScreen()));
    }

    void restartRequestsCoalesceAndLeaveNothingOfTheOldRun()
    {
        Fixture f;
        // A QPointer turns null when its object is destroyed, so the test can see the old run and
        // view go away without touching freed memory.
        QPointer<RunContext> first = &f.app->run();
        QPointer<RootView> firstView = first->view();
        QTRY_COMPARE(first->root().screen(), ApplicationRoot::Screen::Login);
        int started = 0;
        QList<ApplicationRoot::Screen> firstScreens;
        // Connected before any request is made. The screen is recorded inside the handler because
        // the new run may have moved on to login by the time the test looks.
        connect(f.app.get(), &Application::runStarted, this, [&](RunContext *run) {
            ++started;
            firstScreens.append(run->root().screen());
        });
        // Each pass reaches through first, so the run must survive its own restart request: the
        // rebuild has to happen later, from the event loop. All four requests are made before
        // control returns there, which lets them merge.
        for (int i = 0; i < 4; ++i)
            first->root().requestRestart();
        QTRY_COMPARE(started, 1);
        // The wait above ends at the first start, so this pause gives a second, unmerged restart
        // time to show itself.
        QTest::qWait(50);
        QCOMPARE(started, 1);
        QVERIFY(first.isNull());
        QVERIFY(firstView.isNull());
        // The run built at launch counts too, so four merged requests give 1 + 1 = 2, where four
        // separate restarts would give 5.
        QCOMPARE(f.app->runCount(), 2);
        // The fresh run starts over at the splash and ends on the login screen, like a fresh launch.
        QCOMPARE(firstScreens, QList<ApplicationRoot::Screen>{ApplicationRoot::Screen::Splash});
        QTRY_COMPARE(f.app->run().root().screen(), ApplicationRoot::Screen::Login);
        QCOMPARE(f.app->window().content(), static_cast<QWidget *>(f.app->run().view()));
    }

    void signOutReasonIsCarriedIntoTheFreshRun()
    {
        Fixture f;
        QTRY_COMPARE(f.app->run().root().screen(), ApplicationRoot::Screen::Login);
        QPointer<RunContext> first = &f.app->run();
        Q_EMIT first->restartRequested(QStringLiteral("Your session ended: closed by an administrator"));
        QTRY_VERIFY(first.isNull());
        QCOMPARE(f.app->run().auth().signOutReason(), QStringLiteral("Your session ended: closed by an administrator"));
        QTRY_COMPARE(f.app->run().root().screen(), ApplicationRoot::Screen::Login);
        QTRY_VERIFY(qobject_cast<LoginScreen *>(f.app->run().view()->currentScreen()));
        auto *box = f.app->run().view()->currentScreen()->findChild<ErrorBox *>(QStringLiteral("loginError"));
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("Your session ended: closed by an administrator"));

        // A restart without a reason starts clean.
        QPointer<RunContext> second = &f.app->run();
        // This run was itself started with a reason, so an empty one afterwards shows that the
        // text serves one restart and is not kept.
        second->root().requestRestart();
        QTRY_VERIFY(second.isNull());
        QVERIFY(f.app->run().auth().signOutReason().isEmpty());
    }

    void closingWhileSignedOutClosesAtOnce()
    {
        Fixture f;
        QTRY_COMPARE(f.app->run().root().screen(), ApplicationRoot::Screen::Login);
        QSignalSpy closed(&f.app->window(), &MainWindow::closed);
        // close() returns true when the window accepts the close event, so with nobody signed in
        // nothing may refuse or postpone it.
        QVERIFY(f.app->window().close());
        QCOMPARE(closed.count(), 1);
    }

    void onlyBrowserSchemesAreOpened_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << QStringLiteral("https://broker.example.com/register") << true;
        QTest::newRow("http") << QStringLiteral("http://broker.example.com/") << true;
        QTest::newRow("mailto") << QStringLiteral("mailto:desk@broker.example.com") << true;
        QTest::newRow("tel") << QStringLiteral("tel:+911234567890") << true;
        QTest::newRow("file") << QStringLiteral("file:///C:/Windows/system32/calc.exe") << false;
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("custom handler") << QStringLiteral("ms-settings:privacy") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void onlyBrowserSchemesAreOpened()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        QStringList seen;
        DesktopServices desktop([&](const QUrl &url) {
            seen.append(url.toString());
            return true;
        });
        // One flag checks two things. For the https row openUrl returns true and the opener sees
        // one address; for the file row it returns false and the opener sees none, so the refusal
        // comes before the system is asked.
        QCOMPARE(desktop.openUrl(address), opened);
        QCOMPARE(seen.size(), opened ? 1 : 0);
    }

    void failedOpenFallsBackToAWindow()
    {
        int calls = 0;
        DesktopServices desktop([&](const QUrl &) {
            ++calls;
            return false;
        });
        // Has to be registered before the call. The test fails if no such warning arrives, so the
        // pattern must follow the wording of the message.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to open URL:"));
        QVERIFY(!desktop.openUrl(QStringLiteral("https://broker.example.com/forgot")));
        // The system opener that has just failed is not asked again.
        QCOMPARE(calls, 1);
        QCOMPARE(desktop.windows().size(), 1);
        QWidget *window = desktop.windows().first();
        QCOMPARE(window->objectName(), QStringLiteral("external"));
        QVERIFY(window->isVisible());
#ifndef QUORVEX_WITH_WEBENGINE
        // Without an embedded web view the window offers the address to copy.
        auto *address = window->findChild<QLineEdit *>(QStringLiteral("addressText"));
        QVERIFY(address);
        QCOMPARE(address->text(), QStringLiteral("https://broker.example.com/forgot"));
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("copyAddressButton")), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://broker.example.com/forgot"));
        // It does not keep the program alive once the main window is gone.
        QVERIFY(!window->testAttribute(Qt::WA_QuitOnClose));
#endif
    }

    void furtherWindowFallsBackOnce()
    {
        int calls = 0;
        DesktopServices desktop([&](const QUrl &) {
            ++calls;
            return false;
        });
        desktop.openWindow(QStringLiteral("deposit"), QStringLiteral("Deposit"),
                           QStringLiteral("https://pay.example.com/deposit"), QSize(1024, 768));
        QCOMPARE(desktop.windows().size(), 1);
        QCOMPARE(desktop.windows().first()->objectName(), QStringLiteral("deposit"));
        QCOMPARE(desktop.windows().first()->windowTitle(), QStringLiteral("Deposit"));
#ifndef QUORVEX_WITH_WEBENGINE
        // Without the embedded web view, openWindow asks the system opener first and shows its own
        // window when that fails. A count of one means the fallback does not ask a second time.
        QCOMPARE(calls, 1);
#endif
        desktop.windows().first()->close();
        QTRY_VERIFY(desktop.windows().isEmpty());
    }
};

QTEST_MAIN(TestApplication)
#include "tst_application.moc"
