// The broker settings desk against the demo broker: the seeded map and overrides load, halting through the kill
// switch refuses a client's new order until trading resumes, and a notification written here reaches the ticker.

#include "app/settings/brokersettingsmodel.h"
#include "net/auth/authstore.h"

#include "demobrokerprocess.h"
#include "signedinrun.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int kWaitMs = 20000;
const QJsonValue kNoBody(QJsonValue::Undefined);

} // namespace

// Each test talks to a broker process of its own, so a halt or a notification left by one cannot
// change what the next one sees. A model under test makes the change, and a plain request through
// m_broker then checks that the broker itself took it.
class TestSettingsLive : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;

    /// A staff order for client 101; the answer's status.
    int placeClientOrder(const QString &requestId)
    {
        // A login of its own gives this request its own token, so the order does not depend on the
        // desk's session.
        const QString staff = m_broker->login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        const QJsonObject order{{"clientId", "101"},     {"symbol", "SBIN"},     {"exchange", "NSE"},
                                {"side", "BUY"},         {"quantity", 1},        {"price", 0},
                                {"orderType", "MARKET"}, {"productType", "MIS"}, {"clientRequestId", requestId}};
        // The bare status is returned because callers expect a refusal as well as a success: 409
        // while halted, 200 after resuming.
        return m_broker->api("POST", QStringLiteral("/orders/place"), order, staff).status;
    }

private Q_SLOTS:
    void init()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
    }
    void cleanup() { m_broker.reset(); }

    void haltingStopsOrdersUntilResumed()
    {
        SignedInRun admin(*m_broker);
        QVERIFY(admin.signIn(QStringLiteral("admin"), QStringLiteral("Admin@123")));
        BrokerSettingsModel desk(*admin.rest, *admin.auth);
        QVERIFY(desk.canManage());
        desk.load();
        // load() returns before the answer is in; the wait runs the event loop until it is. The
        // seeded values below can be read only after that.
        QTRY_VERIFY_WITH_TIMEOUT(!desk.loading(), kWaitMs);
        QCOMPARE(desk.overrides().size(), 2);
        QCOMPARE(desk.overrides().at(1).timesText(), QStringLiteral("HOLIDAY"));
        QVERIFY(desk.exchanges().contains(QStringLiteral("NSE")));
        QVERIFY(!desk.halted());

        // The spy starts after the load, so the isEmpty() check at the end covers just the two
        // toggles and the orders.
        QSignalSpy alerts(&desk, &BrokerSettingsModel::alert);
        // The toggle takes no target state: the same call halts here and resumes below, which is
        // why halted() is checked before and after each one.
        desk.toggleKillSwitch();
        QTRY_VERIFY_WITH_TIMEOUT(!desk.killSwitchRunning(), kWaitMs);
        QVERIFY(desk.halted());
        QCOMPARE(placeClientOrder(QStringLiteral("halted-1")), 409);

        desk.toggleKillSwitch();
        QTRY_VERIFY_WITH_TIMEOUT(!desk.killSwitchRunning(), kWaitMs);
        QVERIFY(!desk.halted());
        // A new request id keeps this order from passing for a repeat of the refused one.
        QCOMPARE(placeClientOrder(QStringLiteral("resumed-1")), 200);
        QVERIFY(alerts.isEmpty());
        QCOMPARE(admin.forcedLogouts(), 0);
    }

    void notificationReachesTheTicker()
    {
        SignedInRun admin(*m_broker);
        QVERIFY(admin.signIn(QStringLiteral("admin"), QStringLiteral("Admin@123")));
        BrokerSettingsModel desk(*admin.rest, *admin.auth);
        desk.load();
        QTRY_VERIFY_WITH_TIMEOUT(!desk.loading(), kWaitMs);
        // Counting from the present size keeps the check independent of how many notifications are
        // seeded.
        const qsizetype before = desk.notifications().size();
        desk.saveNotification(QStringLiteral("Muhurat trading at 18:00"), QStringLiteral("50"));
        QTRY_VERIFY_WITH_TIMEOUT(desk.notifications().size() == before + 1 && !desk.loading(), kWaitMs);
        const QJsonArray ticker =
            m_broker->api("GET", QStringLiteral("/public/notifications"), kNoBody).data().toArray();
        // The new text has to come first in the ticker. An empty array gives an undefined value
        // here, so the comparison fails without a crash.
        QCOMPARE(ticker.first().toObject().value("content").toString(), QStringLiteral("Muhurat trading at 18:00"));
        QCOMPARE(admin.forcedLogouts(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSettingsLive)
#include "tst_settings.moc"
