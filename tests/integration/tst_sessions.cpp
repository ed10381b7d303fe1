// The Live Sessions view's model against the demo broker: a manager's terminal lists a client's session that a
// second terminal holds, forces it out, and the client's terminal is signed out within seconds by its own session
// monitor; the manager's list drops the row when the broker announces the logout.

#include "app/alerts/alertstore.h"
#include "app/alerts/sessionmonitor.h"
#include "app/sessions/sessionsmodel.h"
#include "net/auth/authstore.h"

#include "demobrokerprocess.h"
#include "signedinrun.h"

#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int kWaitMs = 20000;

SignedInRun::Options quickLogout()
{
    SignedInRun::Options o;
    o.sessionLogoutDelayMs = 300;
    return o;
}

} // namespace

class TestSessionsLive : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;

    /// Publishes a probe LOGIN on the sessions topic (bounded) until `heard` says it arrived.
    bool waitListening(const std::function<bool()> &heard)
    {
        for (int attempt = 0; attempt < 50; ++attempt) {
            m_broker->control(QStringLiteral("publish"),
                              QJsonObject{{"broker", "demo1"},
                                          {"destination", "/topic/sessions"},
                                          {"body",
                                           R"({"type":"LOGIN","session":{"sessionId":"probe","userId":0,)"
                                           R"("username":"probe","role":"ROLE_TEST","ipAddress":"127.0.0.1"}})"}});
            if (QTest::qWaitFor(heard, 200))
                return true;
        }
        return false;
    }

private Q_SLOTS:
    void init()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
    }
    void cleanup() { m_broker.reset(); }

    void forcingOutAClientSignsOutItsTerminal()
    {
        SignedInRun client(*m_broker, nullptr, quickLogout());
        QVERIFY(client.signIn(QStringLiteral("client4"), QStringLiteral("Client@123")));
        const QString clientSession = client.auth->user()->sessionId;
        QVERIFY(!clientSession.isEmpty());
        QVERIFY(waitListening([&] {
            const QList<Alert> alerts = client.alerts->alerts();
            return std::any_of(alerts.begin(), alerts.end(),
                               [](const Alert &a) { return a.title.startsWith("probe"); });
        }));
        QSignalSpy terminated(client.monitor, &SessionMonitor::ownSessionTerminated);

        SignedInRun manager(*m_broker);
        QVERIFY(manager.signIn(QStringLiteral("manager1"), QStringLiteral("Manager@123")));
        SessionsModel model(*manager.rest, *manager.live, *manager.auth);
        model.start();
        QTRY_VERIFY_WITH_TIMEOUT(model.session(clientSession).has_value(), kWaitMs);
        QCOMPARE(model.session(clientSession)->username, QStringLiteral("client4"));
        QVERIFY(model.canForceLogout());
        QVERIFY(waitListening([&] { return model.session(QStringLiteral("probe")).has_value(); }));

        model.toggleSelected(clientSession);
        QSignalSpy finished(&model, &SessionsModel::forceLogoutFinished);
        QVERIFY(model.forceLogout(model.selectedIds()));
        QVERIFY(finished.wait(kWaitMs));
        QCOMPARE(finished.first().first().toBool(), true);
        QVERIFY(model.error().isEmpty());

        // The client's own monitor hears its LOGOUT and signs out after its delay.
        QTRY_VERIFY_WITH_TIMEOUT(!terminated.isEmpty(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!client.auth->isAuthenticated(), kWaitMs);
        // The manager's list drops the row on the same announcement, without a reload.
        QTRY_VERIFY_WITH_TIMEOUT(!model.session(clientSession).has_value(), kWaitMs);
        QVERIFY(model.selectedIds().isEmpty());
        QVERIFY(manager.auth->isAuthenticated());
        QCOMPARE(manager.forcedLogouts(), 0);
    }
};

QTEST_MAIN(TestSessionsLive)
#include "tst_sessions.moc"
