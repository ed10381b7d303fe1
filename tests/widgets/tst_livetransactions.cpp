// The Live Transactions view offscreen, in a window as the bottom panel hosts it, on a live channel that never
// connects (events are delivered by hand): the frame and its actions, rows with their sounds, the empty states,
// pausing with its bar, the type filter, clearing, the connection indicator, and closing.

#include "admin/livetransactions/livetransactionsview.h"
#include "admin/livetransactions/streamindicator.h"
#include "app/livetransactions/livetransactionstablemodel.h"
#include "ui/kit/choiceswitch.h"
#include "ui/kit/datatable.h"
#include "ui/kit/hintpage.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/theme.h"

#include "fixedclock.h"
#include "scriptedrun.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// Builds one feed message in which only the type and the description vary. The fixed fields feed
// the expected cells further down: quantity 75 and price 26010.5 become "75 @ ₹26,010.50", and the
// symbol NIFTY25DECFUT becomes "NIFTY DEC".
QJsonObject activity(const QString &type, const QString &description)
{
    return QJsonObject{
        {"type", type},           {"timestamp", "2026-12-18T11:02:09"}, {"clientId", 101}, {"clientName", "CLIENT1"},
        {"actorName", "CLIENT1"}, {"symbol", "NIFTY25DECFUT"},          {"side", "SELL"},  {"quantity", 75},
        {"price", 26010.5},       {"description", description}};
}

} // namespace

// Each test gets a fresh fixture f and opens its own view on it. The channel's signals are emitted
// by hand and messages go straight to the view model, so no server is needed.
class TestLiveTransactionsView : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedRun<FixedClock>> f;
    // Owns the view as a Qt child. The view is built on objects held by f, so the window has to go
    // before f.
    std::unique_ptr<QWidget> m_window;
    // Becomes null by itself when the view is deleted, be it by the window or directly by a test.
    QPointer<LiveTransactionsView> m_view;

    // The default re-read interval of 600000 ms is ten minutes, so a state set by a hand-made
    // signal is not overwritten during a test. Tests about the re-reading pass 30 instead. The
    // result is returned rather than verified here because a failing QVERIFY in a helper leaves
    // only the helper, not the test.
    bool open(int rereadMs = 600000)
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(1024, 420);
        m_view = new LiveTransactionsView(*f->live, f->clock, f->sounds, m_window.get(), rereadMs);
        m_view->setGeometry(m_window->rect());
        // Checks the model's consistency at each change and reports a breach as a test failure.
        // Its parent is the view, so it goes away together with the model it watches.
        new QAbstractItemModelTester(m_view->viewModel()->table(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest, m_view);
        m_window->show();
        return QTest::qWaitForWindowExposed(m_window.get());
    }
    // Searches the whole widget tree by object name and gives null when there is no such widget of
    // type T. Most callers use the result unchecked, so a renamed widget breaks them at once.
    template <class T>
    T *child(const char *name) const
    {
        return m_window->findChild<T *>(QLatin1String(name));
    }
    // A missing label yields a marker such as "<no liveTransactionsHint>", so the comparison fails
    // with the name in its message instead of crashing.
    QString text(const char *name) const
    {
        auto *label = child<QLabel>(name);
        return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
    }
    // Skips the channel and hands the message to the view model in a direct call, so the tests can
    // check the outcome on the next line without waiting.
    void deliver(const QString &type, const QString &description = QStringLiteral("Filled SELL 75"))
    {
        m_view->viewModel()->handleMessage(activity(type, description));
    }
    // The stack holds the table and the hint for an empty stream; the page on top tells which one
    // the user sees.
    bool showsTable() const
    {
        return child<QStackedWidget>("liveTransactionsStack")->currentWidget() == m_view->table();
    }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }
    void init()
    {
        f = std::make_unique<ScriptedRun<FixedClock>>();
        // One second after the timestamp that activity() puts into its messages, so the events are
        // just behind the present.
        f->clock.at = QDateTime(QDate(2026, 12, 18), QTime(11, 2, 10));
    }
    void cleanup()
    {
        // The window takes the view with it while the channel, clock and sounds in f still exist.
        m_window.reset();
        f.reset();
    }

    void opensEmptyAndWaiting()
    {
        QVERIFY(open());
        QCOMPARE(m_view->panel()->title(), QStringLiteral("Live Transactions"));
        QCOMPARE(m_view->panel()->subtitle(), QStringLiteral("GLOBAL ACTIVITY STREAM"));
        QVERIFY(m_view->panel()->maximizeButton()->isVisible());
        auto *indicator = child<StreamIndicator>("liveTransactionsIndicator");
        QCOMPARE(indicator->text(), QStringLiteral("OFFLINE"));
        QVERIFY(!indicator->isPulsing());
        QVERIFY(!showsTable());
        QCOMPARE(text("liveTransactionsHint"), QStringLiteral("Connecting..."));
        QCOMPARE(text("liveTransactionsHintDetail"),
                 QStringLiteral("Orders, fills, deposits & withdrawals appear here in real-time"));
        QVERIFY(child<QLabel>("liveTransactionsHintDetail")->isVisible());
        QCOMPARE(text("liveTransactionsDepth"), QStringLiteral("Stream Depth: 0"));
        QVERIFY(!child<KitButton>("liveTransactionsClear")->isVisible());
        QVERIFY(!child<QLabel>("liveTransactionsPausedBar")->isVisible());
        QCOMPARE(child<KitButton>("liveTransactionsPause")->text(), QStringLiteral("PAUSE"));
        auto *filter = child<ChoiceSwitch>("liveTransactionsFilter");
        QCOMPARE(filter->value(), QStringLiteral("ALL"));
        QVERIFY(filter->button(QStringLiteral("TRADE")) && filter->button(QStringLiteral("WALLET")));

        // Emitting the channel's own signal changes what the indicator and the hint say without a
        // real connection.
        Q_EMIT f->live->wsConnected();
        QCOMPARE(indicator->text(), QStringLiteral("LIVE"));
        QVERIFY(indicator->isPulsing());
        QCOMPARE(text("liveTransactionsHint"), QStringLiteral("Waiting for activity..."));
        Q_EMIT f->live->wsDisconnected();
        QCOMPARE(indicator->text(), QStringLiteral("OFFLINE"));
    }

    void eventsShowWithTheirSounds()
    {
        QVERIFY(open());
        // Drops whatever was recorded while opening, so the comparison covers just the two
        // deliveries.
        f->sounds.played.clear();
        deliver(QStringLiteral("ORDER_PLACED"));
        deliver(QStringLiteral("ORDER_FILLED"));
        QCOMPARE(f->sounds.played,
                 (QStringList{QStringLiteral("activity:ORDER_PLACED"), QStringLiteral("activity:ORDER_FILLED")}));
        QVERIFY(showsTable());
        QCOMPARE(text("liveTransactionsDepth"), QStringLiteral("Stream Depth: 2"));
        QVERIFY(child<KitButton>("liveTransactionsClear")->isVisible());
        QCOMPARE(child<KitButton>("liveTransactionsClear")->toolTip(), QStringLiteral("Clear stream"));

        const KitTableModel *table = m_view->viewModel()->table();
        QStringList headers;
        for (int c = 0; c < table->columnCount(); ++c)
            headers.append(table->headerData(c, Qt::Horizontal).toString());
        QCOMPARE(headers,
                 (QStringList{"Time", "Type", "Account", "Symbol", "Action Details", "Created By", "Comment"}));
        // Row 0 is the newest event: ORDER_FILLED was delivered second and stands above
        // ORDER_PLACED.
        QCOMPARE(table->index(0, LiveTransactionsTableModel::TypeColumn).data().toString(), QStringLiteral("FILLED"));
        QCOMPARE(table->index(0, LiveTransactionsTableModel::SymbolColumn).data().toString(),
                 QStringLiteral("NIFTY DEC"));
        // The cell is composed from the quantity and the price; the description "Filled SELL 75"
        // does not appear in it.
        QCOMPARE(table->index(0, LiveTransactionsTableModel::DetailsColumn).data().toString(),
                 QStringLiteral("75 @ ₹26,010.50"));
        // The message names CLIENT1 both as the client and as the actor, and the cell says
        // "Client" instead of repeating the name.
        QCOMPARE(table->index(0, LiveTransactionsTableModel::CreatedByColumn).data().toString(),
                 QStringLiteral("Client"));
        // the newest row is drawn light green, the one below it as any row
        QWidget *viewport = m_view->table()->viewport();
        // Renders the row's first cell and reads a pixel close to its corner, where the background
        // is expected rather than the text.
        auto colourAt = [&](int row) {
            return viewport->grab(m_view->table()->visualRect(table->index(row, 0))).toImage().pixelColor(2, 2);
        };
        QCOMPARE(colourAt(0), Theme::profitSoft());
        QVERIFY(colourAt(1) != Theme::profitSoft());
    }

    // Events that arrive during a pause are lost, not held back: after resuming, the table still
    // has the one row from before, and the paused event made no sound either.
    void pauseShowsTheBarAndDropsEvents()
    {
        QVERIFY(open());
        deliver(QStringLiteral("ORDER_FILLED"), QStringLiteral("before"));
        auto *pause = child<KitButton>("liveTransactionsPause");
        QTest::mouseClick(pause, Qt::LeftButton);
        QCOMPARE(pause->text(), QStringLiteral("RESUME"));
        QVERIFY(child<QLabel>("liveTransactionsPausedBar")->isVisible());
        QCOMPARE(text("liveTransactionsPausedBar"), QStringLiteral("Feed paused — click Resume to continue"));
        f->sounds.played.clear();
        deliver(QStringLiteral("ORDER_CANCELLED"), QStringLiteral("while paused"));
        QVERIFY(f->sounds.played.isEmpty());

        QTest::mouseClick(pause, Qt::LeftButton);
        QCOMPARE(pause->text(), QStringLiteral("PAUSE"));
        QVERIFY(!child<QLabel>("liveTransactionsPausedBar")->isVisible());
        QCOMPARE(m_view->viewModel()->table()->dataRowCount(), 1);
        QCOMPARE(text("liveTransactionsDepth"), QStringLiteral("Stream Depth: 1"));
    }

    // Of the three events the deposit counts as WALLET, the fill and the closed position as TRADE,
    // hence depths of 1, 2 and 3. Going back to ALL brings back the full count, so the filter
    // hides rows without discarding them.
    void filterAndClear()
    {
        QVERIFY(open());
        deliver(QStringLiteral("ORDER_FILLED"));
        deliver(QStringLiteral("DEPOSIT_REQUESTED"));
        deliver(QStringLiteral("POSITION_CLOSED"));
        auto *filter = child<ChoiceSwitch>("liveTransactionsFilter");
        QTest::mouseClick(filter->button(QStringLiteral("WALLET")), Qt::LeftButton);
        QCOMPARE(text("liveTransactionsDepth"), QStringLiteral("Stream Depth: 1"));
        QTest::mouseClick(filter->button(QStringLiteral("TRADE")), Qt::LeftButton);
        QCOMPARE(text("liveTransactionsDepth"), QStringLiteral("Stream Depth: 2"));
        QTest::mouseClick(filter->button(QStringLiteral("ALL")), Qt::LeftButton);
        QCOMPARE(text("liveTransactionsDepth"), QStringLiteral("Stream Depth: 3"));

        // Clearing empties the stream itself, which brings back the hint page and hides the button
        // that was just clicked.
        QTest::mouseClick(child<KitButton>("liveTransactionsClear"), Qt::LeftButton);
        QCOMPARE(text("liveTransactionsDepth"), QStringLiteral("Stream Depth: 0"));
        QVERIFY(!showsTable());
        QVERIFY(!child<KitButton>("liveTransactionsClear")->isVisible());
    }

    void theIndicatorReadsTheChannelAgain()
    {
        QVERIFY(open(30));
        // No events are processed between this signal and the comparison after it, so the 30 ms
        // re-read cannot slip in and turn the text back too early.
        Q_EMIT f->live->wsConnected();
        QCOMPARE(child<StreamIndicator>("liveTransactionsIndicator")->text(), QStringLiteral("LIVE"));
        // the channel itself never connected: the next re-read says so
        QTRY_COMPARE(child<StreamIndicator>("liveTransactionsIndicator")->text(), QStringLiteral("OFFLINE"));
    }

    void closingTheViewLeavesNothingBehind()
    {
        QVERIFY(open(30));
        deliver(QStringLiteral("ORDER_FILLED"));
        // The channel never connected, so what the view asked of it is still waiting in its queue.
        // This makes sure there is something to withdraw.
        QCOMPARE(f->live->queuedCount(), 1);
        // A deleted child removes itself from its parent, so the window does not delete it again
        // in cleanup().
        delete m_view.data();
        // One sum covers both the queue and the topic's listeners: it is 0 when neither holds
        // anything.
        QCOMPARE(f->live->queuedCount() + f->live->listenerCount(QStringLiteral("/topic/live-activity")), 0);
        f->sounds.played.clear();
        Q_EMIT f->live->wsConnected();
        // Waits for two of the 30 ms intervals, so that a timer or connection outliving the view
        // would get its chance to act.
        QTest::qWait(60);
        QVERIFY(f->sounds.played.isEmpty());
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// right here.
QTEST_MAIN(TestLiveTransactionsView)
#include "tst_livetransactions.moc"
