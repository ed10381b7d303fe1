// The approval queues against the demo broker, with two terminals: a client asks for a deposit through the funds
// model as the funds window sends it, and the request appears in a manager's deposit queue at once by the wallet
// topic (no reload by hand); the manager credits it, and the client's account metrics show the new balance.
// A withdrawal rejected with a reason leaves the balance as it was.

#include "app/metrics/accountmetricsmodel.h"
#include "app/traderfunds/traderfundsmodel.h"
#include "app/wallet/walletqueuemodel.h"
#include "net/auth/authstore.h"

#include "demobrokerprocess.h"
#include "signedinrun.h"

#include <QSignalSpy>
#include <QTest>
#include <QUuid>

namespace {

constexpr int kWaitMs = 20000;

std::optional<WalletTransaction> byReference(const WalletQueueModel &queue, const QString &reference)
{
    for (const WalletTransaction &t : queue.transactions()) {
        if (t.referenceId == reference || t.withdrawalDetails == reference)
            return t;
    }
    return std::nullopt;
}

} // namespace

class TestWalletLive : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;

    /// Publishes a probe on the wallet topic (bounded) until the queue has reloaded on it.
    bool waitListening(WalletQueueModel &queue)
    {
        int started = 0;
        const QMetaObject::Connection c = connect(&queue, &WalletQueueModel::changed, this, [&] {
            if (queue.loading())
                ++started;
        });
        bool heard = false;
        for (int attempt = 0; attempt < 50 && !heard; ++attempt) {
            m_broker->control(QStringLiteral("publish"),
                              QJsonObject{{"broker", "demo1"},
                                          {"destination", "/topic/admin/wallet"},
                                          {"body", R"({"probe":true})"}});
            heard = QTest::qWaitFor([&] { return started > 0; }, 200);
        }
        disconnect(c);
        return heard && QTest::qWaitFor([&] { return !queue.loading(); }, kWaitMs);
    }

    /// Sends a request through the funds model as the funds window does; true once the broker accepted it.
    static bool request(TraderFundsModel &funds, const QString &type, const QString &amount, const QString &text)
    {
        funds.open(type);
        funds.setAmountText(amount);
        funds.setMethod(QStringLiteral("BANK"));
        if (type == QLatin1String("DEPOSIT"))
            funds.setReference(text);
        else
            funds.setDetails(text);
        return funds.submit() && QTest::qWaitFor([&] { return !funds.successText().isEmpty(); }, kWaitMs);
    }

private Q_SLOTS:
    void init()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
    }
    void cleanup() { m_broker.reset(); }

    void aCreditedDepositMovesTheClientsBalance()
    {
        SignedInRun client(*m_broker);
        QVERIFY(client.signIn(QStringLiteral("client2"), QStringLiteral("Client@123")));
        AccountMetricsModel metrics(*client.store, client.clock);
        QTRY_VERIFY_WITH_TIMEOUT(!metrics.loading() && metrics.figures().balance > 0, kWaitMs);
        const double before = metrics.figures().balance;

        SignedInRun manager(*m_broker);
        QVERIFY(manager.signIn(QStringLiteral("manager1"), QStringLiteral("Manager@123")));
        WalletQueueModel queue(*manager.rest, *manager.live, *manager.auth, WalletQueueModel::Kind::Deposits);
        queue.open();
        QTRY_VERIFY_WITH_TIMEOUT(!queue.loading(), kWaitMs);
        QVERIFY(queue.canDecide());
        QVERIFY(waitListening(queue));

        TraderFundsModel funds(
            *client.rest, [](const QString &) {}, TraderFundsTimings{100, 100});
        const QString reference = QStringLiteral("UTR") + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper();
        QVERIFY(request(funds, QStringLiteral("DEPOSIT"), QStringLiteral("7500.25"), reference));
        QTRY_VERIFY_WITH_TIMEOUT(byReference(queue, reference).has_value(), kWaitMs);
        const WalletTransaction pending = *byReference(queue, reference);
        QCOMPARE(pending.requester(), QStringLiteral("client2"));
        QCOMPARE(pending.clientId, std::optional<qint64>(102));
        QCOMPARE(pending.amount, 7500.25);

        QSignalSpy closed(&queue, &WalletQueueModel::decisionClosed);
        QVERIFY(queue.openDecision(pending.id, true));
        QVERIFY(queue.sendDecision());
        QVERIFY(closed.wait(kWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(!byReference(queue, reference).has_value(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(metrics.figures().balance, before + 7500.25, kWaitMs);

        // The handled request is gone from the queue, so no second decision can start on it.
        QVERIFY(!queue.openDecision(pending.id, false));
        QCOMPARE(client.forcedLogouts(), 0);
        QCOMPARE(manager.forcedLogouts(), 0);
    }

    void aRejectedWithdrawalKeepsTheBalance()
    {
        SignedInRun client(*m_broker);
        QVERIFY(client.signIn(QStringLiteral("client2"), QStringLiteral("Client@123")));
        AccountMetricsModel metrics(*client.store, client.clock);
        QTRY_VERIFY_WITH_TIMEOUT(!metrics.loading() && metrics.figures().balance > 0, kWaitMs);
        const double before = metrics.figures().balance;

        SignedInRun manager(*m_broker);
        QVERIFY(manager.signIn(QStringLiteral("manager1"), QStringLiteral("Manager@123")));
        WalletQueueModel queue(*manager.rest, *manager.live, *manager.auth, WalletQueueModel::Kind::Withdrawals);
        queue.open();
        QTRY_VERIFY_WITH_TIMEOUT(!queue.loading(), kWaitMs);
        QVERIFY(waitListening(queue));

        TraderFundsModel funds(
            *client.rest, [](const QString &) {}, TraderFundsTimings{100, 100});
        const QString details =
            QStringLiteral("ICICI %1 IFSC ICIC0000234").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
        QVERIFY(request(funds, QStringLiteral("WITHDRAW"), QStringLiteral("2000"), details));
        QTRY_VERIFY_WITH_TIMEOUT(byReference(queue, details).has_value(), kWaitMs);
        const qint64 id = byReference(queue, details)->id;

        QSignalSpy closed(&queue, &WalletQueueModel::decisionClosed);
        QVERIFY(queue.openDecision(id, false));
        queue.setReason(QStringLiteral("Name & account do not match"));
        QVERIFY(queue.sendDecision());
        QVERIFY(closed.wait(kWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(!byReference(queue, details).has_value(), kWaitMs);
        QTest::qWait(300);
        QCOMPARE(metrics.figures().balance, before);
    }
};

QTEST_MAIN(TestWalletLive)
#include "tst_wallet.moc"
