// Settlements against the demo broker: a run for two of a dealer's clients books a settlement each, which the
// dealer's settlement list then shows, with the trades each one locked.

#include "app/settlements/settlementrunmodel.h"
#include "app/settlements/settlementsmodel.h"
#include "app/settlements/settlementtrades.h"

#include "demobrokerprocess.h"
#include "signedinrun.h"

#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int kWaitMs = 20000;

// The id doubles as the label, which is enough for a tree that is never displayed.
NavigatorNode node(const QString &id, NavigatorNode::Type type, const QList<NavigatorNode> &children = {})
{
    NavigatorNode n;
    n.id = id;
    n.label = id;
    n.type = type;
    n.children = children;
    return n;
}

} // namespace

// One test follows a settlement from the run that books it, through the dealer's list and its
// trades, to the exported report. The ids collected from the run's results link these steps.
class TestSettlementsLive : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;

private Q_SLOTS:
    void init()
    {
        m_broker = std::make_unique<DemoBrokerProcess>(
            QStringList{QStringLiteral("--tick-interval-ms"), QStringLiteral("100")});
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
    }

    void cleanup() { m_broker.reset(); }

    void runIsListedForTheDealer()
    {
        SignedInRun admin(*m_broker);
        QVERIFY(admin.signIn(QStringLiteral("admin"), QStringLiteral("Admin@123")));
        // The tree is built by hand instead of being loaded, so its ids must match the broker's
        // own accounts. The same node serves the picker and, later, the settlement list.
        const NavigatorNode dealer = node(QStringLiteral("dealer-hier-3"), NavigatorNode::Type::Dealer,
                                          {node(QStringLiteral("client-101"), NavigatorNode::Type::Client),
                                           node(QStringLiteral("client-102"), NavigatorNode::Type::Client)});

        SettlementRunModel run(*admin.rest, nullptr, {10, 10, 10});
        run.picker()->setTree({node(QStringLiteral("root-clients"), NavigatorNode::Type::Root, {dealer})});
        run.picker()->toggleCheck(QStringLiteral("dealer-hier-3"));
        // Checking the dealer selects the clients below it, and "client-101" and "client-102"
        // become 101 and 102. The list comparison also fixes their order.
        QCOMPARE(run.clientIds(), (QList<qint64>{101, 102}));
        run.preview();
        QTRY_COMPARE_WITH_TIMEOUT(run.stage(), SettlementRunModel::Stage::Previewed, kWaitMs);
        // wait() sees only signals sent after it begins, so the results must arrive through the
        // event loop and not within execute() itself.
        QSignalSpy ready(&run, &SettlementRunModel::resultsReady);
        run.execute();
        QVERIFY2(ready.wait(kWaitMs), qPrintable(run.error()));
        // This count also guards settled.first() below, which needs at least one entry.
        QCOMPARE(run.results().size(), 2);
        QList<qint64> settled;
        for (const SettlementRecord &r : run.results()) {
            settled.append(r.id);
            QVERIFY(r.completed());
        }

        SettlementsModel list(*admin.rest);
        // Setting the node starts the load by itself, whereas the trades further down need an
        // explicit load().
        list.setNode(dealer);
        QTRY_VERIFY_WITH_TIMEOUT(!list.loading(), kWaitMs);
        QVERIFY(list.error().isEmpty());
        QList<qint64> listed;
        for (const SettlementRecord &r : list.records())
            listed.append(r.id);
        // Looking up each id, not comparing whole lists, allows for other settlements and any
        // order.
        for (const qint64 id : settled)
            QVERIFY(listed.contains(id));

        SettlementTrades trades(*admin.rest, settled.first());
        trades.load();
        QTRY_VERIFY_WITH_TIMEOUT(!trades.loading(), kWaitMs);

        // the report CSV fetches each archive in turn
        QByteArray report;
        // The callback writes into a local by reference, so the wait has to keep this scope alive
        // until the CSV arrives.
        run.exportReport([&report](const QByteArray &csv) { report = csv; });
        QTRY_VERIFY_WITH_TIMEOUT(!report.isEmpty(), kWaitMs);
        QVERIFY(report.contains("--- ACCOUNT SETTLEMENT: client1 (101) ---"));
        // A report with text in it could still hold a failed fetch, so the error marker is ruled
        // out separately.
        QVERIFY(!report.contains("ERROR FETCHING"));
        QCOMPARE(admin.forcedLogouts(), 0);
    }
};

QTEST_MAIN(TestSettlementsLive)
#include "tst_settlements.moc"
