// The Risk Monitor's logic against a loopback REST server: the figures derived from the rows, the cells, the one
// load routine and its triggers (opening, the timer, each /topic/risk message, the button), force close, and
// closing, after which nothing more is sent and late answers are dropped.

#include "app/risk/riskmonitormodel.h"
#include "app/table/kittablemodel.h"

#include "fixedclock.h"
#include "scriptedrun.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

constexpr int kNoTimerMs = 600000; // a timer that never fires during a test

// An unset optional leaves its key out of the object altogether, which is how the tests produce a
// missing exposure or pnl. The other fields are the same in every row, so a test's result depends
// only on the id and the two figures.
QJsonObject row(qint64 id, std::optional<double> exposure, std::optional<double> pnl)
{
    QJsonObject o{{"id", double(id)}, {"clientId", 101},     {"clientName", "Asha Rao"}, {"symbol", "RELIANCE"},
                  {"quantity", 50},   {"buyPrice", 1532.65}, {"currentPrice", 1520}};
    if (exposure)
        o.insert("exposure", *exposure);
    if (pnl)
        o.insert("pnl", *pnl);
    return o;
}

} // namespace

// Each test, and each data row of a test, runs between init() and cleanup(), so it gets its own
// loopback server and builds its own model. Functions ending in _data supply the rows that the
// function of the same name reads with QFETCH.
class TestRiskMonitor : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedRun<FixedClock>> f;
    // Declared after f because it is built on f's rest, live and clock. Members are destroyed in
    // reverse order, so the model goes before what it refers to.
    std::unique_ptr<RiskMonitorModel> m_vm;

    // Builds the model without opening it, so a test can look at the state before the first load.
    // Answers the model will need must be scripted before open() is called.
    void make(bool canForceClose = true, int refreshMs = kNoTimerMs, int afterMessageMs = 20)
    {
        m_vm =
            std::make_unique<RiskMonitorModel>(*f->rest, *f->live, f->clock, canForceClose, refreshMs, afterMessageMs);
        // The tester checks the table model's signals and indexes throughout the test and reports
        // a breach as a test failure. The model is its parent, so it is deleted along with m_vm.
        new QAbstractItemModelTester(m_vm->table(), QAbstractItemModelTester::FailureReportingMode::QtTest, m_vm.get());
    }
    /// Opens the monitor and waits for its first load.
    bool openWith(const QJsonArray &rows, bool canForceClose = true, int afterMessageMs = 20)
    {
        f->answer("/risk/high-risk", rows);
        make(canForceClose, kNoTimerMs, afterMessageMs);
        m_vm->open();
        // Returns false if the load has not ended within 10 seconds, so callers wrap the call in
        // QVERIFY. The wait relies on loading() being true as soon as open() returns, which
        // everyTriggerLoads checks.
        return QTest::qWaitFor([this] { return !m_vm->loading(); }, 10000);
    }
    // Counts the requests that reached the server, not the answers the model has taken in. A test
    // that needs the new rows must wait for them separately.
    int loads() const { return int(f->requestsTo("/risk/high-risk").size()); }
    QString cell(const QString &rowId, int column) const
    {
        return m_vm->table()->index(m_vm->table()->rowOf(rowId), column).data().toString();
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ScriptedRun<FixedClock>>();
        // Tests move this time by hand. A later lastUpdateText would show that an answer was
        // accepted, and an unchanged one that it was dropped.
        f->clock.at = QDateTime(QDate(2026, 3, 10), QTime(14, 5, 9));
    }
    void cleanup()
    {
        // The model must go first, while the server, live feed and clock it was given still exist.
        m_vm.reset();
        f.reset();
    }

    // The unit is chosen before rounding: 999,999 is below a million, so it is divided by 1,000
    // and 999.999 is shown with one decimal as 1000.0K. Millions have two decimals, and amounts
    // below 1,000 have none.
    void totalExposureIsCompact_data()
    {
        QTest::addColumn<QList<double>>("exposures");
        QTest::addColumn<QString>("text");
        QTest::newRow("no rows") << QList<double>{} << QStringLiteral("₹0");
        QTest::newRow("999") << QList<double>{999} << QStringLiteral("₹999");
        QTest::newRow("1,000") << QList<double>{1000} << QStringLiteral("₹1.0K");
        QTest::newRow("1,500,000 summed") << QList<double>{1000000, 500000} << QStringLiteral("₹1.50M");
        QTest::newRow("999,999 stays in thousands") << QList<double>{999999} << QStringLiteral("₹1000.0K");
    }

    void totalExposureIsCompact()
    {
        QFETCH(QList<double>, exposures);
        QFETCH(QString, text);
        QJsonArray rows;
        for (double e : exposures)
            rows.append(row(rows.size() + 1, e, -1));
        // Since this row is appended in every case, the "no rows" case really loads one row
        // without an exposure and must still give ₹0.
        rows.append(row(99, std::nullopt, 5)); // a missing exposure counts as 0
        QVERIFY(openWith(rows));
        QCOMPARE(m_vm->totalExposureText(), text);
        QCOMPARE(m_vm->exposureFooter(), QStringLiteral("Total Exposure: ") + text);
    }

    // The safe margin is the share of rows that are not losing: with one loss in three rows, 2 / 3
    // gives 66.7. A row without a pnl still counts in the total, so one such row beside one loss
    // gives 50.0. An empty list gives 100.0.
    void safeMarginAndViolations_data()
    {
        QTest::addColumn<QJsonArray>("rows");
        QTest::addColumn<QString>("safeMargin");
        QTest::addColumn<int>("violations");
        QTest::newRow("no rows") << QJsonArray{} << QStringLiteral("100.0") << 0;
        QTest::newRow("all losing") << QJsonArray{row(1, 10, -1), row(2, 10, -0.01)} << QStringLiteral("0.0") << 2;
        QTest::newRow("one losing of three")
            << QJsonArray{row(1, 10, -5), row(2, 10, 3), row(3, 10, 0)} << QStringLiteral("66.7") << 1;
        QTest::newRow("a pnl of exactly 0 is safe") << QJsonArray{row(1, 10, 0)} << QStringLiteral("100.0") << 0;
        QTest::newRow("a missing pnl is not a violation")
            << QJsonArray{row(1, 10, std::nullopt), row(2, 10, -2)} << QStringLiteral("50.0") << 1;
    }

    void safeMarginAndViolations()
    {
        QFETCH(QJsonArray, rows);
        QFETCH(QString, safeMargin);
        QFETCH(int, violations);
        QVERIFY(openWith(rows));
        QCOMPARE(m_vm->safeMarginText(), safeMargin);
        QCOMPARE(m_vm->safeMarginFooter(), QStringLiteral("Safe Margin: %1%").arg(safeMargin));
        QCOMPARE(m_vm->violations(), violations);
        QCOMPARE(m_vm->violationsFooter(), QStringLiteral("Violations: %1").arg(violations));
    }

    void cellsShowTheFiguresAsTheyCame_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tone");
        const int plain = int(KitTone::Default);
        const QJsonObject base{
            {"id", 7},         {"clientId", 101},      {"clientName", "Asha Rao"}, {"symbol", "NIFTY25DEC24000CE"},
            {"quantity", 150}, {"buyPrice", 123456.5}, {"currentPrice", 402.25},   {"exposure", 60337.5},
            {"pnl", -1234.567}};
        // Works on a copy of base, and insert() replaces an existing key, so one case's change
        // doesn't leak into the next.
        auto with = [base](const char *key, const QJsonValue &v) {
            QJsonObject o = base;
            o.insert(QLatin1String(key), v);
            return o;
        };
        using M = RiskMonitorModel;
        QTest::newRow("client id") << base << int(M::ClientIdColumn) << "#101" << plain;
        QTest::newRow("symbol display name") << base << int(M::SymbolColumn) << "NIFTY DEC 25 24,000 CE" << plain;
        QTest::newRow("quantity as received") << base << int(M::QuantityColumn) << "150" << plain;
        QTest::newRow("quantity sent as text") << with("quantity", " -35 ") << int(M::QuantityColumn) << "-35" << plain;
        // Indian grouping takes the last three digits and then pairs, so 123456.5 becomes
        // 1,23,456.5. The decimals are neither padded nor cut.
        QTest::newRow("price with its decimals, Indian grouping")
            << base << int(M::BuyPriceColumn) << "1,23,456.5" << plain;
        QTest::newRow("price sent as text")
            << with("currentPrice", "2501.75") << int(M::CurrentPriceColumn) << "2,501.75" << plain;
        QTest::newRow("exposure") << base << int(M::ExposureColumn) << "60,337.5" << plain;
        QTest::newRow("loss") << base << int(M::PnlColumn) << "-1,234.567" << int(KitTone::Loss);
        QTest::newRow("gain") << with("pnl", 12.5) << int(M::PnlColumn) << "+12.5" << int(KitTone::Profit);
        // Zero takes the plus sign and the Profit tone, in line with a pnl of exactly 0 not being
        // a violation.
        QTest::newRow("zero shows +0") << with("pnl", 0) << int(M::PnlColumn) << "+0" << int(KitTone::Profit);
        // This inserts a JSON null, whereas row() leaves the key out.
        QTest::newRow("missing pnl") << with("pnl", QJsonValue()) << int(M::PnlColumn) << "—" << int(KitTone::Muted);
        QTest::newRow("action") << base << int(M::ActionColumn) << "Force Close" << plain;
    }

    void cellsShowTheFiguresAsTheyCame()
    {
        QFETCH(QJsonObject, record);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(int, tone);
        QVERIFY(openWith(QJsonArray{record}));
        QCOMPARE(cell(QStringLiteral("7"), column), text);
        const QModelIndex index = m_vm->table()->index(0, column);
        QCOMPARE(index.data(KitTableModel::ToneRole).toInt(), tone);
        // The display name replaces the raw symbol in the cell, so the raw one has to remain
        // available as the sub text.
        if (column == RiskMonitorModel::SymbolColumn)
            QCOMPARE(index.data(KitTableModel::SubTextRole).toString(), QStringLiteral("NIFTY25DEC24000CE"));
    }

    void rowsKeepTheBackendsOrderAndIdentity()
    {
        QVERIFY(openWith(QJsonArray{row(9, 1, 1), row(3, 1, 1), row(9, 1, 1), QJsonObject{{"symbol", "TCS"}}}));
        QStringList ids;
        for (int r = 0; r < m_vm->table()->rowCount(); ++r)
            ids.append(m_vm->table()->rowId(r));
        // Row ids must be unique because rows are looked up by them. The second 9 is at index 2
        // and becomes row-2; the record without an id is at index 3 and becomes row-3.
        QCOMPARE(ids, (QStringList{"9", "3", "row-2", "row-3"}));
        QCOMPARE(m_vm->rowById(QStringLiteral("row-3"))->symbol, QStringLiteral("TCS"));
    }

    void withoutTheCodeThereIsNoActionAndNothingIsSent()
    {
        QVERIFY(openWith(QJsonArray{row(7, 10, -1)}, false));
        // The action column is the last one, so its index equals the number of columns left when
        // it is absent.
        QCOMPARE(m_vm->table()->columnCount(), int(RiskMonitorModel::ActionColumn));
        m_vm->forceClose(7);
        // A request that must not happen can't be waited for, so the test allows time for one to
        // arrive before checking.
        QTest::qWait(100);
        QVERIFY(f->requestsTo("/risk/force-close/7").isEmpty());
    }

    void answersThatDoNotSucceedChangeNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Status 200 and a usable row are not enough: with success false, row 2 must not replace
        // row 1.
        QTest::newRow("success false") << 200 << envelope(QJsonArray{row(2, 5, 5)}, false, "Risk engine busy");
        QTest::newRow("server error") << 500 << envelope(QJsonValue(), false, "boom");
        QTest::newRow("not JSON") << 502 << QByteArray("<html>Bad gateway</html>");
    }

    void answersThatDoNotSucceedChangeNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QVERIFY(openWith(QJsonArray{row(1, 5, -5)}));
        QCOMPARE(m_vm->lastUpdateText(), QStringLiteral("14:05:09"));
        // If the bad answer counted as an update, the text would become 14:05:39.
        f->clock.at = f->clock.at.addSecs(30);
        f->answerRaw("/risk/high-risk", body, status);
        QSignalSpy failed(m_vm.get(), &RiskMonitorModel::forceCloseFailed);
        m_vm->load();
        QVERIFY(m_vm->loading());
        QTRY_VERIFY(!m_vm->loading());
        QCOMPARE(m_vm->rows().size(), 1);
        QCOMPARE(m_vm->table()->rowId(0), QStringLiteral("1"));
        QCOMPARE(m_vm->lastUpdateText(), QStringLiteral("14:05:09"));
        QVERIFY(failed.isEmpty()); // nothing is shown to the user
    }

    void everyTriggerLoads()
    {
        f->answer("/risk/high-risk", QJsonArray{});
        make(true, 60, 20);
        QVERIFY(m_vm->lastUpdate().isNull());
        m_vm->open();
        QVERIFY(m_vm->loading());
        QTRY_VERIFY(loads() >= 1);
        QVERIFY(m_vm->isRefreshTimerActive());
        QVERIFY(m_vm->isFollowingLive());
        QCOMPARE(f->live->queuedCount(), 1); // the listener waits for the connection
        // No message is sent and load() is not called here, so the second and third requests can
        // come only from the 60 ms timer.
        QTRY_VERIFY(loads() >= 3);           // the timer keeps loading
        QCOMPARE(m_vm->lastUpdateText(), QStringLiteral("14:05:09"));
    }

    void eachMessageHasItsOwnLoad()
    {
        f->answer("/risk/high-risk", QJsonArray{});
        make(true, kNoTimerMs, 200);
        m_vm->open();
        QTRY_COMPARE(loads(), 1);
        // Messages are not merged: ten of them add ten loads to the opening one, making 11. The
        // 200 ms delay leaves room to check that none has started yet.
        for (int i = 0; i < 10; ++i)
            m_vm->handleRiskMessage(QJsonObject{{"type", "RISK_UPDATE"}});
        QCOMPARE(loads(), 1); // 200 ms later, not at once
        QTRY_COMPARE(loads(), 11);
        m_vm->load(); // "Refresh Now"
        QTRY_COMPARE(loads(), 12);
    }

    void closingStopsEverythingAndDropsLateAnswers()
    {
        QVERIFY(openWith(QJsonArray{row(1, 5, -5)}, true, 250));
        // The late answer has two rows and comes after 300 ms, so accepting it would change the
        // row count from 1 to 2.
        f->answer("/risk/high-risk", QJsonArray{row(2, 5, -5), row(3, 5, 5)}, 200, 300);
        f->clock.at = f->clock.at.addSecs(30);
        m_vm->load();
        // Its load is due 250 ms later, so it is still pending when close() is called and has to
        // be cancelled.
        m_vm->handleRiskMessage();
        QTRY_COMPARE(loads(), 2); // the slow answer is under way
        m_vm->close();
        QVERIFY(!m_vm->isRefreshTimerActive());
        QVERIFY(!m_vm->isFollowingLive());
        // The sum covers a listener still queued for the connection as well as one already
        // registered.
        QCOMPARE(f->live->queuedCount() + f->live->listenerCount(RiskMonitorModel::topic()), 0);
        // close() ends the loading state at once, although the answer is still outstanding.
        QVERIFY(!m_vm->loading());
        QTest::qWait(500); // the answer arrives and the delayed load's time passes
        QCOMPARE(loads(), 2);
        QCOMPARE(m_vm->rows().size(), 1);
        QCOMPARE(m_vm->lastUpdateText(), QStringLiteral("14:05:09"));
        // After close(), direct calls must send nothing either.
        m_vm->load();
        m_vm->forceClose(1);
        QTest::qWait(50);
        QCOMPARE(loads(), 2);
        QVERIFY(f->requestsTo("/risk/force-close/1").isEmpty());
    }

    void aModelDestroyedWhileALoadRunsHearsNothing()
    {
        QVERIFY(openWith(QJsonArray{}));
        f->answer("/risk/high-risk", QJsonArray{row(2, 5, -5)}, 200, 200);
        m_vm->load();
        QTRY_COMPARE(loads(), 2);
        // Destroyed without close() while the server, still owned by f, has yet to answer. There
        // is nothing left to compare afterwards; the test passes if the late answer does no harm.
        m_vm.reset();
        QTest::qWait(300); // the answer comes and goes nowhere
    }

    void forceCloseReloadsOnSuccess()
    {
        QVERIFY(openWith(QJsonArray{row(7, 5, -5)}));
        f->answer("/risk/force-close/7", QJsonObject{{"id", 900}, {"status", "FILLED"}});
        // The reload now returns an empty list, so the row disappearing proves that the new answer
        // was used.
        f->answer("/risk/high-risk", QJsonArray{});
        QSignalSpy failed(m_vm.get(), &RiskMonitorModel::forceCloseFailed);
        m_vm->forceClose(7);
        QTRY_COMPARE(loads(), 2);
        QTRY_COMPARE(m_vm->rows().size(), 0);
        const QList<LoopbackRequest> sent = f->requestsTo("/risk/force-close/7");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("POST"));
        // The position is named by the path alone, so the POST carries no body.
        QVERIFY(sent.first().body.isEmpty());
        QVERIFY(failed.isEmpty());
    }

    void forceCloseFailureTellsWhy_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused with a message") << 409 << envelope(QJsonValue(), false, "Position 7 is already closed")
                                                << QStringLiteral("Position 7 is already closed");
        // A 200 answer with success false is still a failure, and the backend's message is passed
        // on unchanged. The fixed text is used when the answer has no message, as in the next
        // case.
        QTest::newRow("success false") << 200 << envelope(QJsonValue(), false, "No market price for RELIANCE")
                                       << QStringLiteral("No market price for RELIANCE");
        QTest::newRow("no message") << 500 << QByteArray() << QStringLiteral("Force close failed");
    }

    void forceCloseFailureTellsWhy()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QVERIFY(openWith(QJsonArray{row(7, 5, -5)}));
        f->answerRaw("/risk/force-close/7", body, status);
        QSignalSpy failed(m_vm.get(), &RiskMonitorModel::forceCloseFailed);
        m_vm->forceClose(7);
        QVERIFY(failed.wait(10000));
        QCOMPARE(failed.first().first().toString(), message);
        // The refresh timer is set to ten minutes here, so a second load in this time could come
        // only from the failure itself.
        QTest::qWait(100);
        QCOMPARE(loads(), 1); // no reload after a failure: the next timer tick does it
    }

    void forceCloseQuestionNamesThePositionAndTheClient()
    {
        HighRiskRow r;
        r.symbol = QStringLiteral("CRUDEOIL25DECFUT");
        r.clientName = QStringLiteral("Asha Rao");
        // The question uses a readable name, not the raw symbol: CRUDEOIL25DECFUT becomes CRUDEOIL
        // DEC. The function is static and needs no model or server.
        QCOMPARE(RiskMonitorModel::forceCloseMessage(r),
                 QStringLiteral("Are you sure you want to force close CRUDEOIL DEC for Asha Rao? This will execute an "
                                "immediate market exit."));
    }
};

// Runs the tests with a QCoreApplication, which gives the timers and network calls an event loop
// without needing a display.
QTEST_GUILESS_MAIN(TestRiskMonitor)
#include "tst_risk.moc"
