// The reports against the demo broker through the real network stack: every type loads for a manager without
// ending the session, the dealers of the run's navigator narrow the users report to their subtree, a date preset
// sends instants the broker reads, and a dealer out of reach is only logged and keeps the rows.

#include "app/navigator/navigatorstore.h"
#include "app/reports/reportcolumns.h"
#include "app/reports/reportsmodel.h"
#include "app/table/kittablemodel.h"

#include "demobrokerprocess.h"
#include "signedinrun.h"

#include <QJsonArray>
#include <QTest>

namespace {
constexpr int kWaitMs = 20000;
} // namespace

class TestReportsLive : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;

    static bool loaded(ReportsModel &model, const ReportConfig &config)
    {
        model.load(config);
        return QTest::qWaitFor([&model] { return !model.loading(); }, kWaitMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
    }
    void cleanupTestCase() { m_broker.reset(); }

    void everyReportLoadsForAManager()
    {
        SignedInRun manager(*m_broker);
        QVERIFY(manager.signIn(QStringLiteral("manager1"), QStringLiteral("Manager@123")));
        ReportsModel model(*manager.rest, manager.clock);
        for (ReportType type : {ReportType::Login, ReportType::Money, ReportType::TradeBook, ReportType::Users}) {
            QVERIFY(loaded(model, ReportConfig::of(type)));
            QVERIFY2(!model.rows().isEmpty(), qPrintable(ReportTypeInfo::of(type).code));
            QCOMPARE(model.table()->columnCount(), ReportColumns::columns(type).size());
        }
        QVERIFY(loaded(model, ReportConfig::of(ReportType::Deleted)));
        QCOMPARE(model.shownType(), std::optional(ReportType::Deleted));

        // The last seven days of money, as the preset sends them.
        model.chooseType(ReportType::Money);
        model.applyPreset(ReportDatePreset::Last7Days);
        QVERIFY(loaded(model, model.config()));
        QVERIFY(!model.rows().isEmpty());
        QCOMPARE(manager.forcedLogouts(), 0);
    }

    void aDealerOfTheNavigatorNarrowsTheUsers()
    {
        SignedInRun manager(*m_broker);
        QVERIFY(manager.signIn(QStringLiteral("manager1"), QStringLiteral("Manager@123")));
        QTRY_VERIFY_WITH_TIMEOUT(!manager.navigator->treeData().isEmpty() && !manager.navigator->loading(), kWaitMs);
        const QList<ReportsModel::DealerChoice> dealers = ReportsModel::dealerChoices(manager.navigator->treeData());
        QVERIFY(!dealers.isEmpty());
        ReportsModel model(*manager.rest, manager.clock);
        QVERIFY(loaded(model, ReportConfig::of(ReportType::Users)));
        const qsizetype everyone = model.rows().size();
        const ReportConfig one = ReportConfig::of(ReportType::Users, dealers.last().id);
        QVERIFY(loaded(model, one));
        QVERIFY(!model.rows().isEmpty());
        QVERIFY(model.rows().size() < everyone);

        // ops1 (7) is outside the manager's tree: refused as not found, logged, the rows stay, the session too.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to fetch report:")));
        const qsizetype before = model.rows().size();
        QVERIFY(loaded(model, ReportConfig::of(ReportType::Users, 7)));
        QCOMPARE(model.rows().size(), before);
        QCOMPARE(manager.forcedLogouts(), 0);
    }
};

QTEST_GUILESS_MAIN(TestReportsLive)
#include "tst_reports.moc"
