/*
 * Checks how ApplicationRoot chooses the screen, first through the static select() with a table of
 * five flags, then on live objects fed through setAuthState(), setUpdateState() and start(). The
 * live tests also cover the update card and the merging of restart requests. Each of them builds
 * its own root, so no state passes between them, and a plain event loop without a window is
 * enough.
 */
#include "core/applicationroot.h"

#include <QSignalSpy>
#include <QTest>

/// Which screen shows when, the update card, and restart coalescing.
class TestApplicationRoot : public QObject
{
    Q_OBJECT
    using Screen = ApplicationRoot::Screen;

private Q_SLOTS:
    void selectionRule_data()
    {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("updateAvailable");
        QTest::addColumn<bool>("forceUpdate");
        QTest::addColumn<bool>("initializing");
        QTest::addColumn<bool>("authenticated");
        QTest::addColumn<Screen>("screen");
        // The rows set several flags at once to fix their rank: readiness first, then a forced
        // update, then initializing, then signed in or out. The force flag counts only together
        // with an available update.
        QTest::newRow("not ready beats everything") << false << true << true << false << true << Screen::Splash;
        QTest::newRow("forced update beats workspace") << true << true << true << false << true << Screen::ForcedUpdate;
        QTest::newRow("forced update beats initializing")
            << true << true << true << true << false << Screen::ForcedUpdate;
        QTest::newRow("force flag without update") << true << false << true << false << true << Screen::Workspace;
        QTest::newRow("optional update, signed in") << true << true << false << false << true << Screen::Workspace;
        QTest::newRow("initializing") << true << false << false << true << false << Screen::Splash;
        QTest::newRow("signed in") << true << false << false << false << true << Screen::Workspace;
        QTest::newRow("signed out") << true << false << false << false << false << Screen::Login;
    }
    void selectionRule()
    {
        QFETCH(bool, ready);
        QFETCH(bool, updateAvailable);
        QFETCH(bool, forceUpdate);
        QFETCH(bool, initializing);
        QFETCH(bool, authenticated);
        QFETCH(Screen, screen);
        QCOMPARE(ApplicationRoot::select(ready, updateAvailable, forceUpdate, initializing, authenticated), screen);
    }

    void splashGivesWayAfterReadyDelayWhateverTheUpdateCheckDoes()
    {
        // The argument is the ready delay in milliseconds. No update state is set before the login
        // screen appears, so the delay alone has to end the splash.
        ApplicationRoot root(20);
        QSignalSpy screens(&root, &ApplicationRoot::screenChanged);
        root.setAuthState(false, false);
        root.start();
        QCOMPARE(root.screen(), Screen::Splash);
        QCOMPARE(root.splashStatus(), QStringLiteral("Verifying Build Integrity"));
        QTRY_COMPARE(root.screen(), Screen::Login);
        // A slow check that reports a forced release later replaces the login screen.
        root.setUpdateState(true, true, true, false);
        QCOMPARE(root.screen(), Screen::ForcedUpdate);
        // A later check without a newer release brings the normal screen back.
        root.setUpdateState(false, false, false, false);
        QCOMPARE(root.screen(), Screen::Login);
        // The splash is the starting state and is not announced. The three changes are Login,
        // ForcedUpdate and Login again.
        QCOMPARE(screens.size(), 3);
    }

    void updateCardRules()
    {
        ApplicationRoot root(0);
        root.setAuthState(false, false);
        root.start();
        QTRY_VERIFY(root.isReady());
        // The four flags stand for update available, release info present, forced and dismissed.
        // The card needs the first two set and the last two clear.
        root.setUpdateState(true, true, false, false);
        QVERIFY(root.updateCardVisible());
        root.setUpdateState(true, true, false, true); // dismissed
        QVERIFY(!root.updateCardVisible());
        root.setUpdateState(true, true, false, false); // a later check clears the dismissal
        QVERIFY(root.updateCardVisible());
        root.setUpdateState(true, false, false, false); // no info
        QVERIFY(!root.updateCardVisible());
        root.setUpdateState(true, true, true, false); // forced: screen, not card
        QVERIFY(!root.updateCardVisible());
        root.setUpdateState(true, true, false, false);
        // The second argument is the initializing flag, so this brings the splash back although
        // the root is ready.
        root.setAuthState(false, true); // splash: no card
        QVERIFY(!root.updateCardVisible());
    }

    void manyRestartRequestsGiveOneRestart()
    {
        ApplicationRoot root(0);
        QSignalSpy restarts(&root, &ApplicationRoot::restartRequested);
        for (int i = 0; i < 5; ++i)
            root.requestRestart();
        QCOMPARE(restarts.size(), 0); // never inside the caller
        QTRY_COMPARE(restarts.size(), 1);
        // Gives a surplus second signal time to arrive before the count is checked again.
        QTest::qWait(20);
        QCOMPARE(restarts.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestApplicationRoot)
#include "tst_applicationroot.moc"
