// The Risk Monitor against the demo broker: force close from the monitor's model exits the position end to end and
// the list reloads without it; a message on /topic/risk through the real live channel brings a load; a user who
// may only watch loads the list without ever being refused.

#include "app/risk/riskmonitormodel.h"
#include "net/auth/authstore.h"
#include "net/auth/permissions.h"
#include "net/live/livechannel.h"

#include "demobrokerprocess.h"
#include "signedinrun.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int kWaitMs = 20000;
constexpr int kNoTimerMs = 600000;

std::optional<HighRiskRow> rowOf(const RiskMonitorModel &monitor, qint64 clientId)
{
    for (const HighRiskRow &row : monitor.rows()) {
        if (row.clientId == clientId)
            return row;
    }
    return std::nullopt;
}

} // namespace

class TestRiskLive : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;

private Q_SLOTS:
    void init()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
    }

    void cleanup() { m_broker.reset(); }

    void forceCloseExitsThePosition()
    {
        SignedInRun manager(*m_broker);
        QVERIFY(manager.signIn(QStringLiteral("manager1"), QStringLiteral("Manager@123")));
        RiskMonitorModel monitor(*manager.rest, *manager.live, manager.clock,
                                 manager.auth->hasPermission(Permission::RiskManage), kNoTimerMs);
        QVERIFY(monitor.canForceClose());
        monitor.open();
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(monitor, 106).has_value(), kWaitMs);
        const HighRiskRow row = *rowOf(monitor, 106);
        QCOMPARE(row.symbol, QStringLiteral("SBIN"));
        QVERIFY(monitor.lastUpdate().isValid());

        QSignalSpy failed(&monitor, &RiskMonitorModel::forceCloseFailed);
        monitor.forceClose(*row.id);
        // The list loads again at once, without the closed position.
        QTRY_VERIFY_WITH_TIMEOUT(!rowOf(monitor, 106).has_value() && !monitor.loading(), kWaitMs);
        QVERIFY(failed.isEmpty());
        const QString admin = m_broker->login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        const QJsonArray open =
            m_broker->api("GET", QStringLiteral("/positions/client/106"), QJsonValue(QJsonValue::Undefined), admin)
                .data()
                .toArray();
        QVERIFY(open.isEmpty());

        // Closing it again is refused with the broker's reason.
        monitor.forceClose(*row.id);
        QVERIFY(failed.wait(kWaitMs));
        QCOMPARE(failed.first().first().toString(), QStringLiteral("Position %1 is already closed").arg(*row.id));
        QCOMPARE(manager.forcedLogouts(), 0);
    }

    void aRiskMessageBringsALoad()
    {
        SignedInRun desk(*m_broker);
        QVERIFY(desk.signIn(QStringLiteral("riskdesk"), QStringLiteral("Dealer@123")));
        RiskMonitorModel monitor(*desk.rest, *desk.live, desk.clock, desk.auth->hasPermission(Permission::RiskManage),
                                 kNoTimerMs);
        QVERIFY(!monitor.canForceClose());
        monitor.open();
        QTRY_VERIFY_WITH_TIMEOUT(monitor.lastUpdate().isValid() && !monitor.loading(), kWaitMs);
        QVERIFY(rowOf(monitor, 124).has_value()); // the desk watches every account
        QTRY_VERIFY_WITH_TIMEOUT(desk.live->hasServerSubscription(RiskMonitorModel::topic()), kWaitMs);

        QSignalSpy changed(&monitor, &RiskMonitorModel::changed);
        m_broker->control(QStringLiteral("publish"),
                          {{"broker", "demo1"}, {"destination", RiskMonitorModel::topic()}, {"body", "{}"}});
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), kWaitMs); // a load started
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.loading(), kWaitMs);
        monitor.close();
        QCOMPARE(desk.live->listenerCount(RiskMonitorModel::topic()), 0);
        QCOMPARE(desk.forcedLogouts(), 0);
    }
};

QTEST_MAIN(TestRiskLive)
#include "tst_risk.moc"
