// The session monitor against the demo broker: a signed-in client sees its other sessions begin and end as
// alert cards (of other users' sessions a client hears nothing), stays signed in when another session ends, and
// is signed out after the delay when an administrator ends the client's own session.

#include "app/alerts/alertstore.h"
#include "app/alerts/sessionmonitor.h"
#include "net/auth/authstore.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"
#include "screens/alerts/alertcard.h"
#include "screens/alerts/alertstack.h"
#include "ui/kit/theme.h"

#include "accessfixture.h"
#include "demobrokerprocess.h"
#include "signedinrun.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int kWaitMs = 20000;
constexpr int kLogoutDelayMs = 300;

/// One signed-in run with its session monitor, built the way the terminal builds them.
struct Run : SignedInRun
{
    Run(DemoBrokerProcess &broker, TestSettings &settings)
        : SignedInRun(broker, &settings, options())
    {
    }

    static Options options()
    {
        Options o;
        o.sessionLogoutDelayMs = kLogoutDelayMs;
        o.alertDurationMs = 60000;
        return o;
    }

    const Alert *alertTitled(const QString &title, const QString &messageStart = QString()) const
    {
        for (const Alert &a : alerts->alerts()) {
            if (a.title == title && a.message.startsWith(messageStart))
                return &a;
        }
        return nullptr;
    }
};

} // namespace

class TestSessionMonitorLive : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    std::unique_ptr<TestSettings> m_settings;

    /// Waits until the broker delivers /topic/sessions to the run: publishes a probe LOGIN (bounded) until its
    /// alert shows, then removes it.
    bool waitListening(Run &run)
    {
        const QString probe = QStringLiteral("probe (TEST)");
        for (int attempt = 0; attempt < 50; ++attempt) {
            m_broker->control(QStringLiteral("publish"),
                              QJsonObject{{"broker", "demo1"},
                                          {"destination", "/topic/sessions"},
                                          {"body",
                                           R"({"type":"LOGIN","session":{"sessionId":"p","username":"probe",)"
                                           R"("role":"ROLE_TEST","ipAddress":"127.0.0.1"}})"}});
            if (QTest::qWaitFor([&] { return run.alertTitled(probe) != nullptr; }, 200)) {
                run.alerts->removeAlert(run.alertTitled(probe)->id);
                return true;
            }
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void init()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_settings = std::make_unique<TestSettings>();
    }

    void cleanup()
    {
        m_settings.reset();
        m_broker.reset();
    }

    void otherSessionsRaiseAlertsOwnSessionEndLogsOut()
    {
        Run run(*m_broker, *m_settings);
        QVERIFY(run.signIn(QStringLiteral("client3"),
                           QStringLiteral("Client@123"))); // client3 may be signed in more than once
        QVERIFY(run.monitor->isActive());
        QVERIFY(waitListening(run));
        const QString ownSession = run.auth->user()->sessionId;
        QVERIFY(!ownSession.isEmpty());

        // The card host, as the workspace has it.
        QWidget host;
        host.resize(760, 420);
        host.setAutoFillBackground(true);
        QPalette pal = host.palette();
        pal.setColor(QPalette::Window, Theme::face());
        host.setPalette(pal);
        auto *stack = new AlertStack(*run.alerts, run.sounds, &host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        // The client signs in elsewhere too ...
        const QString otherToken = m_broker->login(QStringLiteral("client3"), QStringLiteral("Client@123"));
        QVERIFY(!otherToken.isEmpty());
        const QString otherTitle = QStringLiteral("client3 (CLIENT)");
        QTRY_VERIFY_WITH_TIMEOUT(run.alertTitled(otherTitle) != nullptr, kWaitMs);
        QCOMPARE(run.alertTitled(otherTitle)->type, QStringLiteral("LOGIN"));
        QVERIFY(run.alertTitled(otherTitle)->message.startsWith(QStringLiteral("Logged in from ")));

        // ... and out again: a card, and the client stays signed in.
        const auto out =
            m_broker->api("POST", QStringLiteral("/auth/logout"), QJsonValue(QJsonValue::Undefined), otherToken);
        QVERIFY2(out.success(), qPrintable(out.message()));
        QTRY_VERIFY_WITH_TIMEOUT(run.alertTitled(otherTitle, QStringLiteral("Logged out from ")) != nullptr, kWaitMs);
        QCOMPARE(run.alertTitled(otherTitle, QStringLiteral("Logged out from "))->type, QStringLiteral("LOGOUT"));
        QVERIFY(!run.monitor->logoutPending());
        QVERIFY(run.auth->isAuthenticated());

        // An administrator ends the client's own session.
        const QString staffToken = m_broker->login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        QTest::ignoreMessage(QtInfoMsg, "Current session has been terminated by server.");
        const auto ended = m_broker->api("DELETE", QStringLiteral("/sessions/") + ownSession,
                                         QJsonValue(QJsonValue::Undefined), staffToken);
        QVERIFY2(ended.success(), qPrintable(ended.message()));
        QTRY_VERIFY_WITH_TIMEOUT(run.alertTitled(SessionMonitor::terminatedTitle()) != nullptr, kWaitMs);
        QCOMPARE(run.alertTitled(SessionMonitor::terminatedTitle())->message, SessionMonitor::terminatedMessage());
        QCOMPARE(run.alertTitled(SessionMonitor::terminatedTitle())->type, QStringLiteral("LOGOUT"));

        const QString folder = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
        if (!folder.isEmpty()) {
            QTRY_VERIFY([stack] {
                const QList<AlertCard *> cards = stack->cards();
                return std::all_of(cards.cbegin(), cards.cend(), [](const AlertCard *c) { return c->isAtRest(); });
            }());
            QDir().mkpath(folder);
            QVERIFY(host.grab().save(folder + QStringLiteral("/alertstack_live.png")));
        }

        // Signed out after the delay; the card stays for its own duration.
        QTRY_VERIFY_WITH_TIMEOUT(!run.auth->isAuthenticated(), kWaitMs);
        QCOMPARE(run.sounds.played.count(QStringLiteral("logout")), 1);
        QVERIFY(!run.monitor->isActive());
        QVERIFY(run.alertTitled(SessionMonitor::terminatedTitle()) != nullptr);
        QVERIFY(run.sounds.played.count(QStringLiteral("session_activity")) >= 3);
    }
};

QTEST_MAIN(TestSessionMonitorLive)
#include "tst_sessionmonitor.moc"
