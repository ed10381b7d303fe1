// The open and closed summaries' logic against a loopback REST server: the open summary's exit prices and live P&L
// from the ticks, its filter and footer figures, failed loads that keep the rows, and closing; the closed summary's
// periods in local dates, its three filters and totals, the CSV, and answers overtaken by a later request.

#include "app/summaries/closedsummarymodel.h"
#include "app/summaries/opensummarymodel.h"
#include "app/table/kittablemodel.h"

#include "fixedclock.h"
#include "scriptedrun.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTimeZone>
#include <QUrlQuery>

namespace {

// 600000 ms is ten minutes, far beyond the 10 s the helpers wait for a load, so the loads in a
// test are those it asks for itself.
constexpr int kNoTimerMs = 600000; // a timer that never fires during a test

// Builds one row of the open summary's answer. There is no currentPrice, so the average price is
// the reference unless a test inserts one. The fixed openedAt is what the time cell is checked
// against.
QJsonObject openRow(const char *client, qint64 clientId, const char *symbol, qint64 token, const char *side,
                    double average, double quantity)
{
    return QJsonObject{{"clientId", double(clientId)},
                       {"clientUsername", client},
                       {"symbol", symbol},
                       {"instrumentToken", double(token)},
                       {"side", side},
                       {"averagePrice", average},
                       {"absQuantity", quantity},
                       {"productType", "NRML"},
                       {"openedAt", "2026-12-14T15:35:00"}};
}

// Builds one closed trade. The fixed values matter to several tests: every row built here has
// position id 900, so a text filter on "900" matches all of them, and the fixed times reappear in
// the cell and CSV checks.
QJsonObject closedRow(const char *client, qint64 orderId, const char *symbol, std::optional<double> pnl)
{
    QJsonObject o{{"clientId", 101},
                  {"clientUsername", client},
                  {"orderId", double(orderId)},
                  {"positionId", 900},
                  {"symbol", symbol},
                  {"exchange", "NSE"},
                  {"side", "BUY"},
                  {"quantity", 10},
                  {"entryPrice", 100},
                  {"exitPrice", 110},
                  {"productType", "MIS"},
                  {"openTime", "2025-03-01T09:20:00"},
                  {"closeTime", "2025-03-01T14:55:00"},
                  {"duration", "5h 35m"}};
    // Without a value the key is left out altogether, which lets a test tell a trade with no
    // realized P&L from one whose P&L is exactly 0.
    if (pnl)
        o.insert("realizedPnL", *pnl);
    return o;
}

/// The lines logged under one category while it lives.
class LogCapture
{
public:
    // The category and the empty list are set before the handler is installed, so the first
    // message it sees is already judged against the right category. Because that state is static,
    // only one capture can be alive at a time.
    explicit LogCapture(const char *category)
    {
        s_category = category;
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    // Puts back the handler that was active before, so later tests log as usual.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    // While the capture lives, messages of other categories are dropped and not passed on to the
    // previous handler. The category can be null in the context, hence the check before the
    // comparison.
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        if (context.category && s_category == context.category)
            s_lines.append(message);
    }
    // Static because qInstallMessageHandler takes a plain function pointer, which has no object to
    // reach.
    static inline QByteArray s_category;
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and again for each row of a
// _data table, so no test sees another's models or server answers. A typical test registers an
// answer, opens a model through one of the two helpers, then feeds ticks or changes filters and
// reads the table cells and footer texts.
class TestSummaries : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedRun<FixedClock>> f;
    // Both models are declared after the run they work on, so they are also destroyed before it
    // when the test object itself goes away.
    std::unique_ptr<OpenSummaryModel> m_open;
    std::unique_ptr<ClosedSummaryModel> m_closed;

    // Opens the open summary on the given rows and returns once the first load has ended, or false
    // after 10 s. The answer must be registered before open(), which sends the request. qWaitFor
    // tests its condition at once, so the wait only works because loading() is already true when
    // open() returns.
    bool openSummaryWith(const QJsonArray &rows)
    {
        f->answer("/summary/open", rows);
        m_open = std::make_unique<OpenSummaryModel>(*f->rest, *f->quotes, f->clock, kNoTimerMs);
        // The tester checks the table's model signals and indexes on every change and reports a
        // breach as a test failure. It is a child of the summary model, which deletes it, so the
        // bare new does not leak.
        new QAbstractItemModelTester(m_open->table(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     m_open.get());
        m_open->open();
        return QTest::qWaitFor([this] { return !m_open->loading(); }, 10000);
    }
    // The closed summary's counterpart of openSummaryWith(), with the same order of steps. It
    // takes neither quotes nor a timer interval, as closed trades do not follow ticks.
    bool closedSummaryWith(const QJsonArray &rows)
    {
        f->answer("/summary/closed", rows);
        m_closed = std::make_unique<ClosedSummaryModel>(*f->rest, f->clock);
        new QAbstractItemModelTester(m_closed->table(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     m_closed.get());
        m_closed->open();
        return QTest::qWaitFor([this] { return !m_closed->loading(); }, 10000);
    }
    // The row is a position in the table as shown, so with a filter set it counts visible rows
    // only.
    QString openCell(int row, int column) const { return m_open->table()->index(row, column).data().toString(); }
    // Returns the symbols of the visible rows in table order. They are read from the cell's second
    // line, which holds the symbol as the server sent it, while the main text may be a spelled-out
    // form.
    QStringList closedSymbols() const
    {
        QStringList out;
        for (int r = 0; r < m_closed->table()->rowCount(); ++r)
            out.append(m_closed->table()
                           ->index(r, ClosedSummaryModel::SymbolColumn)
                           .data(KitTableModel::SubTextRole)
                           .toString());
        return out;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ScriptedRun<FixedClock>>();
        // A fixed local time, from which the expected update time 10:15:30 and all the period
        // dates follow.
        f->clock.at = QDateTime(QDate(2025, 3, 1), QTime(10, 15, 30));
    }
    void cleanup()
    {
        // The models go first because they were built on the REST client, the quotes and the clock
        // of the run; resetting the run first would leave them with dangling references while they
        // shut down.
        m_open.reset();
        m_closed.reset();
        f.reset();
    }

    // ---- open summary ----

    void livePnlAtTheExitPrice_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QJsonObject>("tick"); // empty: no tick
        QTest::addColumn<QString>("bid");
        QTest::addColumn<QString>("ask");
        QTest::addColumn<QString>("pnl");
        // The tone travels as an int because the cell's ToneRole is read back with toInt().
        QTest::addColumn<int>("tone");
        // All cases share an average of 100 and a quantity of 10, so each point of price is worth
        // ₹10 of P&L.
        const QJsonObject longRow = openRow("asha", 101, "RELIANCE", 7, "LONG", 100, 10);
        const QJsonObject shortRow = openRow("asha", 101, "RELIANCE", 7, "SHORT", 100, 10);
        QJsonObject longAt102 = longRow;
        longAt102.insert("currentPrice", 102);
        // The server's net quantity is signed. With absQuantity gone, the model has to use its
        // magnitude, or a short's P&L would change sign.
        QJsonObject shortNet = shortRow;
        shortNet.remove("absQuantity");
        shortNet.insert("netQuantity", -10);
        QJsonObject noQuantity = longRow;
        noQuantity.remove("absQuantity");
        const int profit = int(KitTone::Profit);
        const int loss = int(KitTone::Loss);
        // A LONG leaves at the bid, but a bid of 0 is no price, so the reference stands in: (100 -
        // 100) × 10 = 0. The last price of 105 is not used, which would have given +₹50.00.
        QTest::newRow("LONG, bid 0: the average as reference, bid shows a dash")
            << longRow << QJsonObject{{"token", 7}, {"bid", 0}, {"ltp", 105}, {"ask", 106}} << "—"
            << "₹106.00"
            << "+₹0.00" << profit;
        // With a current price of 102 the reference is 102 and not the average: (102 - 100) × 10 =
        // 20. The tick has no ask, so the ask cell takes the last price, 105.
        QTest::newRow("LONG, bid 0: the current price as reference")
            << longAt102 << QJsonObject{{"token", 7}, {"bid", 0}, {"ltp", 105}} << "—"
            << "₹105.00"
            << "+₹20.00" << profit;
        // (100 - 98) × 10 = 20. Using the bid by mistake would give 30.
        QTest::newRow("SHORT exits at the ask")
            << shortRow << QJsonObject{{"token", 7}, {"bid", 97}, {"ask", 98}} << "₹97.00"
            << "₹98.00"
            << "+₹20.00" << profit;
        // (95 - 100) × 10 = -50. The minus sign stands before the rupee sign.
        QTest::newRow("LONG exits at the bid, a loss")
            << longRow << QJsonObject{{"token", 7}, {"bid", 95}, {"ask", 96}} << "₹95.00"
            << "₹96.00"
            << "-₹50.00" << loss;
        // A missing bid differs from a bid of 0: here the last price fills both cells and the P&L
        // is (104 - 100) × 10 = 40.
        QTest::newRow("a tick without bid and ask takes the last price")
            << longRow << QJsonObject{{"token", 7}, {"ltp", 104}} << "₹104.00"
            << "₹104.00"
            << "+₹40.00" << profit;
        QTest::newRow("no tick yet: the reference price everywhere") << longAt102 << QJsonObject() << "₹102.00"
                                                                     << "₹102.00"
                                                                     << "+₹20.00" << profit;
        // The row holds token 7, so a tick for token 8 leaves it at its reference price, as if no
        // tick had come.
        QTest::newRow("another instrument's tick changes nothing")
            << longAt102 << QJsonObject{{"token", 8}, {"bid", 50}} << "₹102.00"
            << "₹102.00"
            << "+₹20.00" << profit;
        // The quantity is 10 from a net of -10, giving (100 - 103) × 10 = -30. The tick has
        // neither bid nor last price, so the bid cell shows a dash; the reference fills the cells
        // only until a first tick arrives.
        QTest::newRow("net quantity when the absolute one is absent")
            << shortNet << QJsonObject{{"token", 7}, {"ask", 103}} << "—"
            << "₹103.00"
            << "-₹30.00" << loss;
        // (150 - 100) × 0 = 0. A P&L of zero takes the profit tone and a plus sign.
        QTest::newRow("no quantity at all is 0") << noQuantity << QJsonObject{{"token", 7}, {"bid", 150}} << "₹150.00"
                                                 << "—"
                                                 << "+₹0.00" << profit;
    }

    void livePnlAtTheExitPrice()
    {
        QFETCH(QJsonObject, row);
        QFETCH(QJsonObject, tick);
        QFETCH(QString, bid);
        QFETCH(QString, ask);
        QFETCH(QString, pnl);
        QFETCH(int, tone);
        QVERIFY(openSummaryWith(QJsonArray{row}));
        // The tick goes in after the load, when the row and its token are known to the model.
        if (!tick.isEmpty())
            QVERIFY(f->quotes->ingest(tick));
        QCOMPARE(openCell(0, OpenSummaryModel::BidColumn), bid);
        QCOMPARE(openCell(0, OpenSummaryModel::AskColumn), ask);
        QCOMPARE(openCell(0, OpenSummaryModel::PnlColumn), pnl);
        QCOMPARE(m_open->table()->index(0, OpenSummaryModel::PnlColumn).data(KitTableModel::ToneRole).toInt(), tone);
        // With a single row, the footer's total must equal that row's P&L.
        QCOMPARE(m_open->totalMtmText(), pnl);
    }

    void rowCellsShowClientSymbolAndTime()
    {
        // The client name is shown in capitals and the option symbol is split into underlying,
        // expiry, strike and type, while the second lines keep the client id and the raw symbol.
        // The fractional quantity shows the thousands grouping and the two decimals.
        QVERIFY(openSummaryWith(QJsonArray{openRow("asha", 101, "NIFTY25DEC24000CE", 7, "LONG", 100, 1250.5)}));
        const QModelIndex client = m_open->table()->index(0, OpenSummaryModel::ClientColumn);
        QCOMPARE(client.data().toString(), QStringLiteral("ASHA"));
        QCOMPARE(client.data(KitTableModel::SubTextRole).toString(), QStringLiteral("#101"));
        const QModelIndex symbol = m_open->table()->index(0, OpenSummaryModel::SymbolColumn);
        QCOMPARE(symbol.data().toString(), QStringLiteral("NIFTY DEC 25 24,000 CE"));
        QCOMPARE(symbol.data(KitTableModel::SubTextRole).toString(), QStringLiteral("NIFTY25DEC24000CE"));
        QCOMPARE(openCell(0, OpenSummaryModel::QuantityColumn), QStringLiteral("1,250.50"));
        QCOMPARE(openCell(0, OpenSummaryModel::AveragePriceColumn), QStringLiteral("₹100.00"));
        QCOMPARE(openCell(0, OpenSummaryModel::OpenedAtColumn), QStringLiteral("14 Dec, 03:35 pm"));
        // Bid is tinted on LONG rows, ask on SHORT rows.
        QCOMPARE(m_open->table()->index(0, OpenSummaryModel::BidColumn).data(KitTableModel::ToneRole).toInt(),
                 int(KitTone::Profit));
        QCOMPARE(m_open->table()->index(0, OpenSummaryModel::AskColumn).data(KitTableModel::ToneRole).toInt(),
                 int(KitTone::Default));
    }

    void footerCountsAllRowsWhateverTheFilter()
    {
        QVERIFY(openSummaryWith(QJsonArray{openRow("asha", 101, "RELIANCE", 7, "LONG", 100, 10),
                                           openRow("vikram", 102, "SBIN", 8, "SHORT", 200, 5),
                                           openRow("meera", 103, "TCS", 9, "LONG", 300, 1)}));
        f->quotes->ingest(QJsonObject{{"token", 7}, {"bid", 110}});
        f->quotes->ingest(QJsonObject{{"token", 8}, {"ask", 190}});
        // RELIANCE gives (110 - 100) × 10 = 100 and SBIN, a short, (200 - 190) × 5 = 50. TCS has
        // no tick and no current price, so it stands at its average and adds 0.
        QCOMPARE(m_open->totalMtmText(), QStringLiteral("+₹150.00"));
        // "VIK" matches a client name and "reli" below matches a symbol, both without regard to
        // case.
        m_open->setFilter(QStringLiteral("VIK"));
        QCOMPARE(m_open->visibleCount(), 1);
        QCOMPARE(m_open->table()->rowCount(), 1);
        m_open->setFilter(QStringLiteral("reli"));
        QCOMPARE(m_open->visibleCount(), 1);
        QCOMPARE(m_open->openCountText(), QStringLiteral("3 Open"));
        QCOMPARE(m_open->longCountText(), QStringLiteral("2 LONG"));
        QCOMPARE(m_open->shortCountText(), QStringLiteral("1 SHORT"));
        // A tick of a hidden row still moves the total.
        f->quotes->ingest(QJsonObject{{"token", 8}, {"ask", 180}});
        // SBIN is now (200 - 180) × 5 = 100, so the total is 100 + 100, though the filter shows
        // RELIANCE alone.
        QCOMPARE(m_open->totalMtmText(), QStringLiteral("+₹200.00"));
        m_open->setFilter(QStringLiteral("nothing like it"));
        QCOMPARE(m_open->visibleCount(), 0);
        QCOMPARE(m_open->totalMtmText(), QStringLiteral("+₹200.00"));
    }

    void failedLoadsKeepTheRows_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Three ways to fail: a good HTTP status whose envelope says success is false, an error
        // status with a proper envelope, and a body that cannot be parsed at all.
        QTest::newRow("success false") << 200 << envelope(QJsonArray{}, false, "Summary busy");
        QTest::newRow("server error") << 500 << envelope(QJsonValue(), false, "boom");
        QTest::newRow("not JSON") << 502 << QByteArray("<html>Bad gateway</html>");
    }

    void failedLoadsKeepTheRows()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QVERIFY(openSummaryWith(QJsonArray{openRow("asha", 101, "RELIANCE", 7, "LONG", 100, 10)}));
        QCOMPARE(m_open->lastUpdateText(), QStringLiteral("10:15:30"));
        // The clock moves on so that a failed load that wrongly stamped the update time would show
        // 10:15:40.
        f->clock.at = f->clock.at.addSecs(10);
        f->answerRaw("/summary/open", body, status);
        // The capture starts after the good first load, so the one line counted below belongs to
        // the failed load.
        LogCapture log("OpenSummary");
        m_open->load();
        QTRY_VERIFY(!m_open->loading());
        QCOMPARE(m_open->rows().size(), 1);
        QCOMPARE(m_open->table()->rowCount(), 1);
        QCOMPARE(m_open->lastUpdateText(), QStringLiteral("10:15:30"));
        QCOMPARE(log.lines().size(), 1);
    }

    void anAnswerWithoutDataEmptiesTheList()
    {
        QVERIFY(openSummaryWith(QJsonArray{openRow("asha", 101, "RELIANCE", 7, "LONG", 100, 10)}));
        // A successful answer with no data field counts as an empty list, unlike the failures
        // above, which leave the old rows in place.
        f->answerRaw("/summary/open", R"({"success":true,"message":"ok"})");
        m_open->load();
        QTRY_COMPARE(m_open->rows().size(), 0);
    }

    void quotesOutliveAReloadAndDieWithTheView()
    {
        QVERIFY(openSummaryWith(QJsonArray{openRow("asha", 101, "RELIANCE", 7, "LONG", 100, 10),
                                           openRow("vikram", 102, "SBIN", 8, "SHORT", 200, 5)}));
        QVERIFY(m_open->isFollowingTicks());
        // The model holds one stream for each instrument in its rows.
        QCOMPARE(f->quotes->holders(7), 1);
        QCOMPARE(f->quotes->holders(8), 1);
        f->quotes->ingest(QJsonObject{{"token", 7}, {"bid", 110}});
        // The reload drops SBIN and keeps RELIANCE: its quote still applies, SBIN's stream is let go.
        f->answer("/summary/open", QJsonArray{openRow("asha", 101, "RELIANCE", 7, "LONG", 100, 10)});
        m_open->load();
        QTRY_COMPARE(m_open->rows().size(), 1);
        // (110 - 100) × 10 = 100, from the tick sent before the reload. No new tick has come, so
        // the quote must have survived the change of rows.
        QCOMPARE(openCell(0, OpenSummaryModel::PnlColumn), QStringLiteral("+₹100.00"));
        QCOMPARE(f->quotes->holders(8), 0);

        // The answer is empty and held back for 300 ms, so close() below runs while the request is
        // still under way.
        f->answer("/summary/open", QJsonArray{}, 200, 300);
        m_open->load();
        m_open->close();
        QVERIFY(!m_open->isFollowingTicks());
        QVERIFY(!m_open->isRefreshTimerActive());
        QCOMPARE(f->quotes->holders(7), 0);
        QVERIFY(!m_open->quote(7));
        // After close() a tick must not bring the quote back, since the model no longer follows
        // the stream.
        f->quotes->ingest(QJsonObject{{"token", 7}, {"bid", 90}});
        QVERIFY(!m_open->quote(7));
        QTest::qWait(400); // the slow answer arrives and is dropped
        // The late answer had no rows, so a count of 1 shows that it was not applied after
        // close().
        QCOMPARE(m_open->rows().size(), 1);
    }

    void theTimerLoadsAgain()
    {
        f->answer("/summary/open", QJsonArray{});
        // Built by hand because openSummaryWith() sets an interval too long to fire. At 50 ms,
        // three requests mean the load made by open() and at least two by the timer.
        m_open = std::make_unique<OpenSummaryModel>(*f->rest, *f->quotes, f->clock, 50);
        m_open->open();
        QVERIFY(m_open->isRefreshTimerActive());
        QTRY_VERIFY(f->requestsTo("/summary/open").size() >= 3);
    }

    void doubleClickChoosesTheRowsClient()
    {
        QVERIFY(openSummaryWith(QJsonArray{openRow("asha", 101, "RELIANCE", 7, "LONG", 100, 10),
                                           openRow("vikram", 102, "SBIN", 8, "SHORT", 200, 5)}));
        QSignalSpy chosen(m_open.get(), &OpenSummaryModel::clientChosen);
        // activate() takes a row id and not a row number, so the id is first looked up for the
        // second row.
        m_open->activate(m_open->table()->rowId(1));
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().at(0).toLongLong(), 102);
        // The signal carries the name as the server sent it, not the capitals shown in the cell.
        QCOMPARE(chosen.first().at(1).toString(), QStringLiteral("vikram"));
        // An id that matches no row is ignored, so the count of signals stays at one.
        m_open->activate(QStringLiteral("no such row"));
        QCOMPARE(chosen.size(), 1);
    }

    // ---- closed summary ----

    void periodsAreLocalDates_data()
    {
        using P = ClosedSummaryModel::Period;
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("TODAY") << int(P::Today) << "2025-03-01"
                               << "2025-03-01"
                               << "Trade Summary: Today";
        // 2025 is not a leap year, so the day before 1 March is 28 February. Both ends of the
        // range are that one day.
        QTest::newRow("YDAY across a month end") << int(P::Yesterday) << "2025-02-28"
                                                 << "2025-02-28"
                                                 << "Trade Summary: YDAY";
        // Today counts as one of the seven days, so the range starts six days back: 23 to 28
        // February and 1 March.
        QTest::newRow("7DAY") << int(P::SevenDays) << "2025-02-23"
                              << "2025-03-01"
                              << "Trade Summary: 7D";
        // Also counted with today: 1 March less 29 days is 31 January, which makes 30 days in all.
        QTest::newRow("30DAY, 29 days back") << int(P::ThirtyDays) << "2025-01-31"
                                             << "2025-03-01"
                                             << "Trade Summary: 30D";
    }

    void periodsAreLocalDates()
    {
        QFETCH(int, period);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, subtitle);
        // East of Greenwich the UTC date is still 28 February at this hour, so a range worked out
        // in UTC would be a day early there.
        f->clock.at = QDateTime(QDate(2025, 3, 1), QTime(0, 5)); // just after local midnight
        QVERIFY(closedSummaryWith(QJsonArray{}));
        // The model starts on Today, so that row sends nothing new here and the request checked
        // below is the one from opening. The other rows load again.
        m_closed->setPeriod(ClosedSummaryModel::Period(period));
        QTRY_VERIFY(!m_closed->loading());
        QCOMPARE(m_closed->subtitle(), subtitle);
        const QUrlQuery query(QString::fromUtf8(f->requestsTo("/summary/closed").last().query()));
        QCOMPARE(query.queryItemValue(QStringLiteral("from")), from);
        QCOMPARE(query.queryItemValue(QStringLiteral("to")), to);
    }

    void aPeriodChangeLoadsAndTheLatestRequestWins()
    {
        QVERIFY(closedSummaryWith(QJsonArray{closedRow("asha", 1, "TCS", 5)}));
        QCOMPARE(f->requestsTo("/summary/closed").size(), 1);
        m_closed->setPeriod(ClosedSummaryModel::Period::Today); // unchanged: no load
        QCOMPARE(f->requestsTo("/summary/closed").size(), 1);
        f->answer("/summary/closed", QJsonArray{closedRow("asha", 2, "SLOW", 5)}, 200, 300);
        m_closed->load();
        // The slow request must have reached the server before the answer is replaced, or it would
        // be served the FAST row as well.
        QTRY_COMPARE(f->requestsTo("/summary/closed").size(), 2);
        f->answer("/summary/closed", QJsonArray{closedRow("asha", 3, "FAST", 5)});
        m_closed->setPeriod(ClosedSummaryModel::Period::SevenDays);
        QTRY_COMPARE(closedSymbols(), QStringList{"FAST"});
        QTRY_VERIFY(!m_closed->loading());
        QTest::qWait(50);
        QCOMPARE(closedSymbols(), QStringList{"FAST"});
    }

    void aFailedLoadIsLoggedAndKeepsTheRows()
    {
        QVERIFY(closedSummaryWith(QJsonArray{closedRow("asha", 1, "TCS", 5)}));
        f->answerRaw("/summary/closed", envelope(QJsonValue(), false, "boom"), 500);
        LogCapture log("ClosedSummary");
        // The period change starts the load that fails. The rows of the former period stay in the
        // table.
        m_closed->setPeriod(ClosedSummaryModel::Period::Yesterday);
        QTRY_VERIFY(!m_closed->loading());
        QCOMPARE(closedSymbols(), QStringList{"TCS"});
        QCOMPARE(log.lines().size(), 1);
    }

    void filtersApplyTogether_data()
    {
        using R = ClosedSummaryModel::Range;
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("client");
        QTest::addColumn<int>("range");
        QTest::addColumn<QStringList>("symbols");
        // The expected symbols are in the order of the server's answer, which filtering keeps.
        QTest::newRow("no filter") << ""
                                   << "" << int(R::All) << QStringList{"RELIANCE", "SBIN", "TCS", "INFY", "ITC"};
        QTest::newRow("text on the symbol, trimmed, any case") << "  reli "
                                                               << "" << int(R::All) << QStringList{"RELIANCE"};
        QTest::newRow("text on the client") << "VIK"
                                            << "" << int(R::All) << QStringList{"SBIN", "ITC"};
        // Only TCS has order id 4402; RELIANCE's 4401 is close enough to show that the whole text
        // has to match.
        QTest::newRow("text on the order id") << "4402"
                                              << "" << int(R::All) << QStringList{"TCS"};
        QTest::newRow("text on the position id")
            << "900"
            << "" << int(R::All) << QStringList{"RELIANCE", "SBIN", "TCS", "INFY", "ITC"};
        QTest::newRow("client") << ""
                                << "vikram" << int(R::All) << QStringList{"SBIN", "ITC"};
        QTest::newRow("profit: above 0 only") << ""
                                              << "" << int(R::Profit) << QStringList{"RELIANCE", "TCS"};
        QTest::newRow("loss: below 0 only") << ""
                                            << "" << int(R::Loss) << QStringList{"SBIN"};
        // "i" alone fits both of vikram's symbols, SBIN and ITC; the loss range then drops ITC,
        // whose P&L is 0.
        QTest::newRow("all three") << "i"
                                   << "vikram" << int(R::Loss) << QStringList{"SBIN"};
        // TCS belongs to meera, so text and client each match something but no row satisfies both.
        QTest::newRow("nothing left") << "tcs"
                                      << "vikram" << int(R::All) << QStringList{};
    }

    void filtersApplyTogether()
    {
        QFETCH(QString, text);
        QFETCH(QString, client);
        QFETCH(int, range);
        QFETCH(QStringList, symbols);
        // INFY has no realized P&L and ITC exactly 0: neither is a win nor a loss.
        QVERIFY(closedSummaryWith(
            QJsonArray{closedRow("asha", 4401, "RELIANCE", 250), closedRow("vikram", 17, "SBIN", -120.5),
                       closedRow("meera", 4402, "TCS", 80), closedRow("asha", 18, "INFY", std::nullopt),
                       closedRow("vikram", 19, "ITC", 0)}));
        m_closed->setText(text);
        m_closed->setClient(client);
        m_closed->setRange(ClosedSummaryModel::Range(range));
        QCOMPARE(closedSymbols(), symbols);
        // The totals are worked out over the filtered rows, so their count follows the table.
        QCOMPARE(m_closed->totals().count, symbols.size());
        // The text counts as a filter only if something is left after trimming. The comparison of
        // range with 0 relies on Range::All having the value 0.
        QCOMPARE(m_closed->filtersActive(), !text.trimmed().isEmpty() || !client.isEmpty() || range != 0);
        m_closed->clearFilters();
        QVERIFY(!m_closed->filtersActive());
        QCOMPARE(m_closed->table()->rowCount(), 5);
    }

    void totalsOfTheFilteredRows()
    {
        QVERIFY(closedSummaryWith(
            QJsonArray{closedRow("asha", 1, "RELIANCE", 250), closedRow("vikram", 2, "SBIN", -120.5),
                       closedRow("meera", 3, "TCS", 80.25), closedRow("asha", 4, "INFY", std::nullopt),
                       closedRow("vikram", 5, "ITC", -1000)}));
        // INFY has no realized P&L: it is in the count of 5 but in neither the wins nor the
        // losses.
        QCOMPARE(m_closed->countText(), QStringLiteral("Closed Trades: 5"));
        QCOMPARE(m_closed->winsText(), QStringLiteral("2W"));
        QCOMPARE(m_closed->lossesText(), QStringLiteral("2L"));
        // The profit is 250 + 80.25 = 330.25 and the loss 120.50 + 1000 = 1120.50, shown without a
        // sign. The net is their difference, -790.25.
        QCOMPARE(m_closed->profitText(), QStringLiteral("PROFIT: ₹330.25"));
        QCOMPARE(m_closed->lossText(), QStringLiteral("LOSS: ₹1,120.50"));
        QCOMPARE(m_closed->netText(), QStringLiteral("-₹790.25"));
        m_closed->setClient(QStringLiteral("asha"));
        // asha has RELIANCE at 250 and INFY without a P&L, which adds 0 to the net.
        QCOMPARE(m_closed->countText(), QStringLiteral("Closed Trades: 2"));
        QCOMPARE(m_closed->netText(), QStringLiteral("+₹250.00"));
        QCOMPARE(m_closed->lossText(), QStringLiteral("LOSS: ₹0.00"));
        // The names are sorted and come from all loaded rows, although the client filter is on
        // asha; otherwise the other clients could no longer be chosen.
        QCOMPARE(m_closed->clientNames(), (QStringList{"asha", "meera", "vikram"}));
    }

    void closedCellsShowIdsTimesAndDashes()
    {
        // This row lacks ids, prices, quantity, P&L and duration, and its open time cannot be
        // parsed, so each cell has to show its fallback.
        QJsonObject bare{{"clientId", 131}, {"clientUsername", "client31"},       {"symbol", "SBIN"},
                         {"side", "SELL"},  {"closeTime", "2025-03-01T14:55:00"}, {"openTime", "not a date"}};
        QVERIFY(closedSummaryWith(QJsonArray{closedRow("asha", 4401, "RELIANCE", 250), bare}));
        auto cell = [this](int row, int column, int role = Qt::DisplayRole) {
            return m_closed->table()->index(row, column).data(role).toString();
        };
        QCOMPARE(cell(0, ClosedSummaryModel::IdsColumn), QStringLiteral("O: 4401"));
        QCOMPARE(cell(0, ClosedSummaryModel::IdsColumn, KitTableModel::SubTextRole), QStringLiteral("P: 900"));
        QCOMPARE(cell(0, ClosedSummaryModel::CloseTimeColumn), QStringLiteral("01 Mar, 02:55 pm"));
        QCOMPARE(cell(0, ClosedSummaryModel::CloseTimeColumn, KitTableModel::SubTextRole),
                 QStringLiteral("OPEN: 01 Mar, 09:20 am"));
        QCOMPARE(cell(0, ClosedSummaryModel::PnlColumn), QStringLiteral("+₹250.00"));
        QCOMPARE(cell(1, ClosedSummaryModel::IdsColumn), QStringLiteral("O: —"));
        QCOMPARE(cell(1, ClosedSummaryModel::IdsColumn, KitTableModel::SubTextRole), QStringLiteral("P: —"));
        // Missing values do not all look alike: quantity and P&L fall back to zero, while ids,
        // prices and duration show a dash.
        QCOMPARE(cell(1, ClosedSummaryModel::QuantityColumn), QStringLiteral("0.00"));
        QCOMPARE(cell(1, ClosedSummaryModel::EntryColumn), QStringLiteral("—"));
        QCOMPARE(cell(1, ClosedSummaryModel::ExitColumn), QStringLiteral("—"));
        QCOMPARE(cell(1, ClosedSummaryModel::PnlColumn), QStringLiteral("+₹0.00"));
        QCOMPARE(cell(1, ClosedSummaryModel::DurationColumn), QStringLiteral("—"));
        // A time that cannot be parsed is shown as the text that came.
        QCOMPARE(cell(1, ClosedSummaryModel::CloseTimeColumn, KitTableModel::SubTextRole),
                 QStringLiteral("OPEN: not a date"));
        QCOMPARE(m_closed->table()->index(1, ClosedSummaryModel::SideColumn).data(KitTableModel::ToneRole).toInt(),
                 int(KitTone::Loss));
        QSignalSpy chosen(m_closed.get(), &ClosedSummaryModel::clientChosen);
        m_closed->activate(m_closed->table()->rowId(1));
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().at(0).toLongLong(), 131);
    }

    void csvWritesTheValuesAsTheyCame()
    {
        // Each field tests one rule of the CSV: a comma, quotation marks, a leading equals sign,
        // unrounded numbers and two absent fields. The order id is a string here and a number in
        // closedRow(), and both must be read.
        QJsonObject awkward{{"clientId", 102},         {"clientUsername", "rao, asha"},
                            {"orderId", "ORD\"7\""},   {"symbol", "=HYPERLINK(\"x\")"},
                            {"side", "SELL"},          {"quantity", 2.5},
                            {"entryPrice", 100},       {"exitPrice", 90.125},
                            {"realizedPnL", -24.6875}, {"openTime", "2025-03-01T09:20:00"}};
        const QList<ClosedSummaryRow> rows{ClosedSummaryRow::fromJson(closedRow("asha", 4401, "RELIANCE", 250)),
                                           ClosedSummaryRow::fromJson(awkward)};
        // The byte order mark is a literal of its own because a hex escape takes in every hex
        // digit that follows, and the C of "Client" is one. Fields with commas or quotes are
        // quoted with inner quotes doubled, and an apostrophe before the equals sign makes a
        // spreadsheet read text, not a formula. The negative P&L gets no apostrophe. Absent fields
        // stay empty, and no line break follows the last row.
        const QByteArray expected = "\xEF\xBB\xBF"
                                    "Client,Client ID,Order ID,Symbol,Side,Qty,Entry,Exit,Realized PnL,Exchange,Open "
                                    "Time,Close Time,Duration\n"
                                    "asha,101,4401,RELIANCE,BUY,10,100,110,250,NSE,2025-03-01T09:20:00,"
                                    "2025-03-01T14:55:00,5h 35m\n"
                                    "\"rao, asha\",102,\"ORD\"\"7\"\"\",\"'=HYPERLINK(\"\"x\"\")\",SELL,2.5,100,90.125,"
                                    "-24.6875,,2025-03-01T09:20:00,,";
        QCOMPARE(ClosedSummaryModel::csv(rows), expected);
        // With no rows the output is the byte order mark and the header alone, without a line
        // break.
        QCOMPARE(ClosedSummaryModel::csv({}), QByteArray("\xEF\xBB\xBF") + ClosedSummaryModel::csvHeader().toUtf8());
    }

    // The file name goes by UTC while the periods go by local dates. 01:30 less the offset of 5 h
    // 30 min is 20:00 on the day before.
    void csvFileNameTakesTheUtcDate()
    {
        // 2 March 01:30 in India is still 1 March in UTC.
        f->clock.at = QDateTime(QDate(2025, 3, 2), QTime(1, 30), QTimeZone(5 * 3600 + 1800));
        ClosedSummaryModel model(*f->rest, f->clock);
        QCOMPARE(model.csvFileName(), QStringLiteral("closed_summary_2025-03-01.csv"));
    }
};

// Runs the tests with a QCoreApplication, so there is an event loop for the network and timers but
// no need for a display. The moc file is included because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TestSummaries)
#include "tst_summaries.moc"
