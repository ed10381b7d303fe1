// The Live Transactions logic on a live channel that never connects (messages are delivered by hand): the event
// record and its cells, the list (newest first, capped, paused, filtered, cleared), the connection state from the
// channel's notifications and the periodic re-read, and closing, after which nothing is listened to.

#include "app/livetransactions/liveactivityevent.h"
#include "app/livetransactions/livetransactionsmodel.h"
#include "app/livetransactions/livetransactionstablemodel.h"
#include "net/live/livechannel.h"

#include "fixedclock.h"

#include <QAbstractItemModelTester>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

constexpr int kNoTimerMs = 600000; // a re-read that never comes during a test

// The timestamp is one second before the fixed clock's start, so that the time in the message and
// the time of receipt can be told apart. The actor differs from the client name only in case.
QJsonObject trade(const QString &type, double quantity = 50, double price = 1532.5)
{
    return QJsonObject{{"type", type},           {"timestamp", "2026-12-18T10:15:42"},
                       {"clientId", 101},        {"clientName", "CLIENT1"},
                       {"actorName", "client1"}, {"symbol", "RELIANCE"},
                       {"side", "BUY"},          {"quantity", quantity},
                       {"price", price},         {"description", "BUY 50 RELIANCE"}};
}

// Has no symbol, side, quantity, price or actor, so the cells and texts built on those fall back
// to their placeholders.
QJsonObject wallet(const QString &type, double amount = 5000)
{
    return QJsonObject{{"type", type},     {"timestamp", "2026-12-18T10:16:00"},
                       {"clientId", 102},  {"clientName", "CLIENT2"},
                       {"amount", amount}, {"description", "Deposit request via UPI"}};
}

} // namespace

// Each test calls make() itself, since the re-read interval differs between tests, and then feeds
// messages in through deliver() or handleMessage(). Results are read from the event list, from the
// table cells or from the signals.
class TestLiveTransactions : public QObject
{
    Q_OBJECT

    FixedClock m_clock{QDateTime(QDate(2026, 12, 18), QTime(10, 15, 43))};
    // The model is built on this channel and follows its signals, so the channel has to outlive
    // it. The declaration order sees to that as well, since members are destroyed last to first.
    std::unique_ptr<LiveChannel> m_live;
    std::unique_ptr<LiveTransactionsModel> m_vm;

    // Builds and opens a model. With the default interval the periodic re-read stays out of the
    // way; tests about the connection pass 30 ms to see it happen.
    void make(int rereadMs = kNoTimerMs)
    {
        m_vm = std::make_unique<LiveTransactionsModel>(*m_live, m_clock, rereadMs);
        // The tester checks the table's row signals against its contents on every change and
        // reports a mismatch as a test failure. It is a child of the model and is deleted with it.
        new QAbstractItemModelTester(m_vm->table(), QAbstractItemModelTester::FailureReportingMode::QtTest, m_vm.get());
        m_vm->open();
    }
    /// Delivers an event with this description as its mark.
    void deliver(const QString &mark, const QString &type = QStringLiteral("ORDER_FILLED"))
    {
        // The type's prefix picks the payload shape. Types that are neither deposits nor
        // withdrawals, MARGIN_CALL among them, get the trade fields.
        QJsonObject e = type.startsWith(QLatin1String("DEPOSIT")) || type.startsWith(QLatin1String("WITHDRAWAL"))
            ? wallet(type)
            : trade(type);
        // Replaces the description that the payload came with, so that marks() can name the events
        // by it.
        e.insert("description", mark);
        m_vm->handleMessage(e);
    }
    // The descriptions in the order in which the model keeps them, newest first.
    QStringList marks() const
    {
        QStringList out;
        for (const LiveActivityEvent &e : m_vm->events())
            out.append(e.description);
        return out;
    }
    QString cell(int row, int column) const { return m_vm->table()->index(row, column).data().toString(); }

private Q_SLOTS:
    // Runs before each test function and each data row, so listeners queued by one test cannot
    // show up in the counts of the next.
    void init()
    {
        m_live =
            std::make_unique<LiveChannel>([] { return QString(); }, [] { return QString(); }, [] { return QString(); });
    }
    void cleanup()
    {
        // The model goes first: it was built on the channel and may still be listening to it when
        // a test ends without close().
        m_vm.reset();
        m_live.reset();
    }

    void eventsComeNewestFirstWithTheirReceiptTime()
    {
        make();
        QSignalSpy kept(m_vm.get(), &LiveTransactionsModel::activityKept);
        deliver("first", "ORDER_PLACED");
        // Moves the clock to 10:15:46, while the deposit message itself says 10:16:00. The check
        // on receivedAt below can therefore only pass with the local clock's value.
        m_clock.at = m_clock.at.addSecs(3);
        deliver("second", "DEPOSIT_REQUESTED");
        QCOMPARE(marks(), (QStringList{"second", "first"}));
        QCOMPARE(m_vm->events().first().receivedAt, m_clock.at);
        // The signal comes once for each event kept and carries the event's type as its first
        // argument.
        QCOMPARE(kept.count(), 2);
        QCOMPARE(kept.at(0).at(0).toString(), QStringLiteral("ORDER_PLACED"));
        QCOMPARE(kept.at(1).at(0).toString(), QStringLiteral("DEPOSIT_REQUESTED"));

        const LiveTransactionsTableModel *table = m_vm->table();
        QCOMPARE(table->dataRowCount(), 2);
        QCOMPARE(cell(0, LiveTransactionsTableModel::TypeColumn), QStringLiteral("DEP REQ"));
        // The time cell shows the timestamp in the message; this event was received at 10:15:43.
        QCOMPARE(cell(1, LiveTransactionsTableModel::TimeColumn), QStringLiteral("10:15:42"));
        QCOMPARE(cell(1, LiveTransactionsTableModel::AccountColumn), QStringLiteral("CLIENT1"));
        // The account id is not part of the cell's own text but comes through a separate role as a
        // second line.
        QCOMPARE(table->index(1, LiveTransactionsTableModel::AccountColumn).data(KitTableModel::SubTextRole),
                 QVariant(QStringLiteral("#101")));
        QCOMPARE(cell(0, LiveTransactionsTableModel::SymbolColumn), QStringLiteral("—")); // a wallet event
        QCOMPARE(cell(1, LiveTransactionsTableModel::SymbolColumn), QStringLiteral("RELIANCE"));
        QCOMPARE(table->index(1, LiveTransactionsTableModel::SymbolColumn)
                     .data(KitTableModel::PayloadRole)
                     .toMap()
                     .value("side"),
                 QVariant(QStringLiteral("BUY")));
        // only the newest row is tinted; the comment's whole text is its tooltip
        QCOMPARE(table->index(0, 0).data(KitTableModel::FlashRole).toInt(), 1);
        // The row was tinted when it arrived and lost its tint when a newer one came in above it.
        QCOMPARE(table->index(1, 0).data(KitTableModel::FlashRole).toInt(), 0);
        QCOMPARE(table->index(1, LiveTransactionsTableModel::CommentColumn).data(Qt::ToolTipRole),
                 QVariant(QStringLiteral("first")));
    }

    void theOldestEventLeavesAtTheCap()
    {
        make();
        // Fills the list exactly to its capacity of 300. Nothing may leave yet, so the oldest is
        // still "1"; only the next event pushes it out and makes "2" the oldest.
        for (int i = 1; i <= LiveTransactionsModel::kCapacity; ++i)
            deliver(QString::number(i));
        QCOMPARE(m_vm->events().size(), 300);
        QCOMPARE(m_vm->events().last().description, QStringLiteral("1"));
        deliver(QStringLiteral("301"));
        QCOMPARE(m_vm->events().size(), 300);
        QCOMPARE(m_vm->events().first().description, QStringLiteral("301"));
        QCOMPARE(m_vm->events().last().description, QStringLiteral("2"));
        // The table has to drop its last row in the same step as the list, or its rows would no
        // longer match the events.
        QCOMPARE(m_vm->table()->dataRowCount(), 300);
        QCOMPARE(m_vm->streamDepthText(), QStringLiteral("Stream Depth: 300"));
    }

    void theCapAlsoAppliesToHiddenEvents()
    {
        make();
        // The deposit is the oldest of 300 events and the only one that the wallet filter lets
        // through.
        deliver(QStringLiteral("oldest deposit"), QStringLiteral("DEPOSIT_REQUESTED"));
        for (int i = 2; i <= LiveTransactionsModel::kCapacity; ++i)
            deliver(QString::number(i));
        m_vm->setFilter(LiveTransactionsModel::Filter::Wallet);
        QCOMPARE(m_vm->table()->dataRowCount(), 1);
        // This trade is hidden by the filter but still counts towards the cap. It pushes out the
        // deposit, so the table loses a row although it gains none.
        deliver(QStringLiteral("301"));
        QCOMPARE(m_vm->table()->dataRowCount(), 0);
        QCOMPARE(m_vm->streamDepthText(), QStringLiteral("Stream Depth: 0"));
    }

    void pauseDropsEventsForGood()
    {
        make();
        QSignalSpy kept(m_vm.get(), &LiveTransactionsModel::activityKept);
        deliver("before");
        // Events that arrive during a pause are not held back for later: after resuming, the list
        // is as it was before the pause.
        m_vm->setPaused(true);
        deliver("while paused");
        deliver("while paused too", "LIQUIDATION");
        QCOMPARE(marks(), QStringList{"before"});
        m_vm->setPaused(false);
        QCOMPARE(marks(), QStringList{"before"});
        QCOMPARE(m_vm->table()->dataRowCount(), 1);
        deliver("after");
        QCOMPARE(marks(), (QStringList{"after", "before"}));
        // The two signals belong to "before" and "after".
        QCOMPARE(kept.count(), 2); // no sound for what was dropped
    }

    // The creator is "System" without an actor and "Client" when the actor equals the account's
    // name or its id; any other actor is shown by name.
    void createdBy_data()
    {
        QTest::addColumn<QJsonValue>("actorName");
        QTest::addColumn<QJsonValue>("clientName");
        QTest::addColumn<QJsonValue>("clientId");
        QTest::addColumn<QString>("expected");
        // Undefined stands for a member left out of the message, which differs from QJsonValue(),
        // a member that is present but null. Both must give the same result.
        const QJsonValue absent(QJsonValue::Undefined);
        QTest::newRow("no actor") << absent << QJsonValue("CLIENT1") << QJsonValue(101) << "System";
        QTest::newRow("null actor") << QJsonValue() << QJsonValue("CLIENT1") << QJsonValue(101) << "System";
        QTest::newRow("empty actor") << QJsonValue("") << QJsonValue("CLIENT1") << QJsonValue(101) << "System";
        QTest::newRow("the account's name")
            << QJsonValue("CLIENT1") << QJsonValue("CLIENT1") << QJsonValue(101) << "Client";
        QTest::newRow("the account's id") << QJsonValue("101") << QJsonValue("Asha Rao") << QJsonValue(101) << "Client";
        // The id can arrive as a number or as text. The name is null here, so only the id can
        // match.
        QTest::newRow("the id as text") << QJsonValue("101") << QJsonValue() << QJsonValue("101") << "Client";
        QTest::newRow("staff") << QJsonValue("dealer1") << QJsonValue("CLIENT1") << QJsonValue(101) << "dealer1";
        // The comparison is case-sensitive, so "client1" is not taken for the account CLIENT1.
        QTest::newRow("other case is someone else")
            << QJsonValue("client1") << QJsonValue("CLIENT1") << QJsonValue(101) << "client1";
        QTest::newRow("no account to compare") << QJsonValue("admin") << QJsonValue() << QJsonValue() << "admin";
    }
    void createdBy()
    {
        QFETCH(QJsonValue, actorName);
        QFETCH(QJsonValue, clientName);
        QFETCH(QJsonValue, clientId);
        QFETCH(QString, expected);
        QJsonObject o{{"type", "ORDER_PLACED"}};
        // Absent values are skipped, so that the object really lacks the member.
        if (!actorName.isUndefined())
            o.insert("actorName", actorName);
        if (!clientName.isUndefined())
            o.insert("clientName", clientName);
        if (!clientId.isUndefined())
            o.insert("clientId", clientId);
        QCOMPARE(LiveActivityEvent::fromJson(o, {}).createdBy(), expected);
    }

    void actionDetails_data()
    {
        QTest::addColumn<QJsonObject>("event");
        QTest::addColumn<QString>("expected");
        const QJsonObject base{{"type", "ORDER_FILLED"}, {"description", "Filled BUY 50 RELIANCE"}};
        // Takes the object by value, so each row extends its own copy and the base stays unchanged
        // for the next.
        auto with = [](QJsonObject o, std::initializer_list<std::pair<QString, QJsonValue>> members) {
            for (const auto &[key, value] : members)
                o.insert(key, value);
            return o;
        };
        // Amounts use Indian grouping, the last three digits and then pairs, with two decimals.
        // Quantities are not grouped and keep only the decimals they have.
        QTest::newRow("trade with quantity and price")
            << with(base, {{"quantity", 1500}, {"price", 123456.5}}) << "1500 @ ₹1,23,456.50";
        QTest::newRow("fractional quantity") << with(base, {{"quantity", 2.5}, {"price", 10}}) << "2.5 @ ₹10.00";
        // A price of 0 counts as no price, so the row gives "75" and not "75 @ ₹0.00".
        QTest::newRow("price 0") << with(base, {{"quantity", 75}, {"price", 0}}) << "75";
        QTest::newRow("quantity only") << with(base, {{"quantity", 75}}) << "75";
        QTest::newRow("price only") << with(base, {{"price", 99.95}}) << "@ ₹99.95";
        QTest::newRow("numbers as text") << with(base, {{"quantity", "10"}, {"price", "250.5"}}) << "10 @ ₹250.50";
        QTest::newRow("neither: the description") << base << "Filled BUY 50 RELIANCE";
        QTest::newRow("neither, no description") << QJsonObject{{"type", "LIQUIDATION"}} << "—";
        QTest::newRow("wallet with amount")
            << QJsonObject{{"type", "DEPOSIT_APPROVED"}, {"amount", 250000}, {"description", "Credited"}}
            << "₹2,50,000.00";
        QTest::newRow("wallet without amount")
            << QJsonObject{{"type", "WITHDRAWAL_REJECTED"}, {"description", "Bank details wrong"}}
            << "Bank details wrong";
        // An amount of 0 likewise counts as missing, and the description takes its place.
        QTest::newRow("wallet amount 0") << QJsonObject{{"type", "WITHDRAWAL_REQUESTED"},
                                                        {"amount", 0},
                                                        {"description", "Via UPI"}}
                                         << "Via UPI";
        // Only the known trade types read quantity and price. Any other type goes by its amount,
        // so the quantity of 5 is ignored here.
        QTest::newRow("unknown type reads the amount")
            << QJsonObject{{"type", "BONUS"}, {"amount", 100}, {"quantity", 5}} << "₹100.00";
        QTest::newRow("wallet, nothing") << QJsonObject{{"type", "DEPOSIT_REQUESTED"}} << "—";
    }
    void actionDetails()
    {
        QFETCH(QJsonObject, event);
        QFETCH(QString, expected);
        QCOMPARE(LiveActivityEvent::fromJson(event, {}).actionDetails(), expected);
    }

    void badges_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("hue");
        QTest::addColumn<bool>("trade");
        QTest::addColumn<bool>("wallet");
        // The type doubles as the row's name. Labels are read as UTF-8 because one of them holds a
        // warning sign.
        auto row = [](const char *type, const char *label, ActivityHue hue, bool trade, bool wallet) {
            QTest::newRow(type) << QString::fromLatin1(type) << QString::fromUtf8(label) << int(hue) << trade << wallet;
        };
        row("ORDER_PLACED", "ORDER", ActivityHue::Placed, true, false);
        row("ORDER_FILLED", "FILLED", ActivityHue::Filled, true, false);
        row("ORDER_REJECTED", "REJECTED", ActivityHue::Rejected, true, false);
        row("ORDER_CANCELLED", "CANCEL", ActivityHue::Cancelled, true, false);
        row("POSITION_CLOSED", "CLOSED", ActivityHue::Closed, true, false);
        row("LIQUIDATION", "⚠ LIQ", ActivityHue::Liquidation, true, false);
        row("DEPOSIT_REQUESTED", "DEP REQ", ActivityHue::DepositPending, false, true);
        row("DEPOSIT_APPROVED", "DEPOSIT", ActivityHue::Deposit, false, true);
        row("WITHDRAWAL_REQUESTED", "WD REQ", ActivityHue::WithdrawPending, false, true);
        row("WITHDRAWAL_APPROVED", "WITHDRAW", ActivityHue::Withdraw, false, true);
        row("WITHDRAWAL_REJECTED", "WD REJ", ActivityHue::WithdrawRefused, false, true);
        // A type that the model does not know keeps its raw text as label, takes the Other hue and
        // belongs to neither group.
        row("MARGIN_CALL", "MARGIN_CALL", ActivityHue::Other, false, false);
    }
    void badges()
    {
        QFETCH(QString, type);
        QFETCH(QString, label);
        QFETCH(int, hue);
        QFETCH(bool, trade);
        QFETCH(bool, wallet);
        QCOMPARE(LiveActivityEvent::badgeLabel(type), label);
        QCOMPARE(int(LiveActivityEvent::badgeHue(type)), hue);
        QCOMPARE(LiveActivityEvent::isTradeType(type), trade);
        QCOMPARE(LiveActivityEvent::isWalletType(type), wallet);
    }

    void theTypeFilterAndStreamDepth()
    {
        make();
        deliver("placed", "ORDER_PLACED");
        deliver("deposit", "DEPOSIT_APPROVED");
        deliver("liquidated", "LIQUIDATION");
        deliver("other", "MARGIN_CALL");
        deliver("withdrawal", "WITHDRAWAL_REJECTED");
        QCOMPARE(m_vm->streamDepthText(), QStringLiteral("Stream Depth: 5"));

        // Leaves "placed" and "liquidated". MARGIN_CALL belongs to neither group, so it shows only
        // under All.
        m_vm->setFilter(LiveTransactionsModel::Filter::Trade);
        QCOMPARE(m_vm->streamDepthText(), QStringLiteral("Stream Depth: 2"));
        QCOMPARE(m_vm->table()->dataRowCount(), 2);
        QCOMPARE(cell(0, LiveTransactionsTableModel::TypeColumn), QStringLiteral("⚠ LIQ"));
        // The tint follows the newest visible row. The newest event of all is the withdrawal,
        // which the filter hides.
        QCOMPARE(m_vm->table()->index(0, 0).data(KitTableModel::FlashRole).toInt(), 1);
        deliver("hidden deposit", "DEPOSIT_REQUESTED"); // kept, not shown
        QCOMPARE(m_vm->events().size(), 6);
        QCOMPARE(m_vm->table()->dataRowCount(), 2);
        deliver("filled", "ORDER_FILLED");
        QCOMPARE(cell(0, LiveTransactionsTableModel::TypeColumn), QStringLiteral("FILLED"));

        m_vm->setFilter(LiveTransactionsModel::Filter::Wallet);
        // Two wallet events from the start plus the deposit that came in while hidden, which shows
        // that filtering discards nothing.
        QCOMPARE(m_vm->streamDepthText(), QStringLiteral("Stream Depth: 3"));
        QCOMPARE(cell(0, LiveTransactionsTableModel::TypeColumn), QStringLiteral("DEP REQ"));

        m_vm->setFilter(LiveTransactionsModel::Filter::All);
        QCOMPARE(m_vm->streamDepthText(), QStringLiteral("Stream Depth: 7"));

        // Empties the list of kept events and not just the view of it.
        m_vm->clear();
        QVERIFY(m_vm->events().isEmpty());
        QCOMPARE(m_vm->table()->dataRowCount(), 0);
        QCOMPARE(m_vm->streamDepthText(), QStringLiteral("Stream Depth: 0"));
    }

    void connectionFollowsTheChannel()
    {
        make(30);
        QVERIFY(!m_vm->isConnected()); // the channel was not connected when the view opened
        QCOMPARE(m_vm->connectionText(), QStringLiteral("OFFLINE"));
        QCOMPARE(m_vm->emptyTitle(), QStringLiteral("Connecting..."));
        QVERIFY(m_vm->isRereadActive());

        // Emitted by hand, so the model hears of a connection that the channel does not have. That
        // gap lets the next check tell the notification from the re-read.
        Q_EMIT m_live->wsConnected();
        QVERIFY(m_vm->isConnected());
        QCOMPARE(m_vm->connectionText(), QStringLiteral("LIVE"));
        QCOMPARE(m_vm->emptyTitle(), QStringLiteral("Waiting for activity..."));
        // the re-read asks the channel itself, which never connected
        QTRY_VERIFY_WITH_TIMEOUT(!m_vm->isConnected(), 5000);

        // No event loop runs between these signals and the check, so the timer cannot step in and
        // the result comes from wsDisconnected alone.
        Q_EMIT m_live->wsConnected();
        Q_EMIT m_live->wsDisconnected();
        QVERIFY(!m_vm->isConnected());
    }

    void closingStopsListening()
    {
        make(30);
        QCOMPARE(m_live->queuedCount(), 1); // the listener waits for the connection
        QVERIFY(m_vm->isFollowingLive());
        deliver("kept");
        m_vm->close();
        QVERIFY(!m_vm->isFollowingLive());
        QVERIFY(!m_vm->isRereadActive());
        // A listener sits either in the queue, before a connection, or in the topic's list, after
        // one. A sum of 0 shows that it is in neither.
        QCOMPARE(m_live->queuedCount() + m_live->listenerCount(LiveTransactionsModel::topic()), 0);
        QVERIFY(m_vm->events().isEmpty());
        // The spy starts after close(), so a signal that closing itself sends does not count.
        QSignalSpy changed(m_vm.get(), &LiveTransactionsModel::changed);
        Q_EMIT m_live->wsConnected();
        // Calls the handler directly, past the channel, so the closed model has to turn the event
        // away itself.
        deliver("after close");
        QVERIFY(!m_vm->isConnected());
        QCOMPARE(changed.count(), 0);

        m_vm->open(); // reopening starts empty
        QVERIFY(m_vm->events().isEmpty());
        // Reopening registers one listener again, not one on top of an old one.
        QCOMPARE(m_live->queuedCount(), 1);
    }

    void messagesThatAreNotEventsAreIgnored()
    {
        make();
        // The name of a type as plain text is not an event: anything but a JSON object is dropped.
        m_vm->handleMessage(QJsonValue(QStringLiteral("ORDER_FILLED")));
        m_vm->handleMessage(QJsonValue());
        QVERIFY(m_vm->events().isEmpty());
        // An empty object still makes a row, so each cell needs a fallback for a missing member.
        m_vm->handleMessage(QJsonObject{}); // an object without fields is shown as it is
        QCOMPARE(m_vm->events().size(), 1);
        QCOMPARE(cell(0, LiveTransactionsTableModel::TimeColumn), QStringLiteral("—"));
        QCOMPARE(cell(0, LiveTransactionsTableModel::AccountColumn), QStringLiteral("—"));
        QCOMPARE(cell(0, LiveTransactionsTableModel::CreatedByColumn), QStringLiteral("System"));
    }
};

// The models are tested through their data alone, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(TestLiveTransactions)
#include "tst_livetransactions.moc"
