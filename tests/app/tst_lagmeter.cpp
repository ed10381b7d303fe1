/*
 * Checks the lag meter, which turns event-loop delays into percentiles and logs events that hold
 * up the UI thread. The first tests fill a LagWindow by hand with timestamps in milliseconds and
 * delays in microseconds, then read its figures. The later ones drive a LagMeter through a fake
 * nanosecond clock, a captured variable that the test moves forward between calls, so no time
 * really passes; one test runs on the real event loop instead. Expected log lines are registered
 * before the event that causes them, since QTest matches a message only if told of it first.
 */
#include "app/diagnostics/lagmeter.h"
#include "app/diagnostics/lagwindow.h"

#include <QEvent>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>

namespace {
constexpr qint64 kMs = 1000000; // nanoseconds

/// "count x delay" groups of samples, e.g. {{297, 5}, {3, 80}}.
QList<QPair<int, int>> groups(std::initializer_list<QPair<int, int>> list)
{
    // A data row's templated operator<< cannot deduce a type from a bare braced list, so the
    // helper gives the list one.
    return QList<QPair<int, int>>(list);
}
} // namespace

using Groups = QList<QPair<int, int>>;

class TestLagMeter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void percentiles_data()
    {
        QTest::addColumn<Groups>("samples"); // {count, delay ms}
        QTest::addColumn<double>("p50");
        QTest::addColumn<double>("p99");
        QTest::addColumn<double>("max");

        // An empty window reports zeros.
        QTest::newRow("none") << Groups{} << 0.0 << 0.0 << 0.0;
        QTest::newRow("one") << groups({{1, 7}}) << 7.0 << 7.0 << 7.0;
        // The p99 is the value at rank 0.99 x 300 = 297 in sorted order. With 297 samples of 5 ms,
        // rank 297 is still 5; with 296, as in the next row, it is the first 80.
        QTest::newRow("three in 300 stay above p99") << groups({{297, 5}, {3, 80}}) << 5.0 << 5.0 << 80.0;
        QTest::newRow("four in 300 reach p99") << groups({{296, 5}, {4, 80}}) << 5.0 << 80.0 << 80.0;
        QTest::newRow("one slow in 100 is p100 only") << groups({{99, 2}, {1, 400}}) << 2.0 << 2.0 << 400.0;
        QTest::newRow("two slow in 100 reach p99") << groups({{98, 2}, {2, 400}}) << 2.0 << 400.0 << 400.0;
        // Rank 0.5 x 100 = 50 is the last of the 1 ms samples, so the two halves are not averaged
        // to 5.
        QTest::newRow("even split takes the lower") << groups({{50, 1}, {50, 9}}) << 1.0 << 9.0 << 9.0;
    }

    void percentiles()
    {
        QFETCH(Groups, samples);
        QFETCH(double, p50);
        QFETCH(double, p99);
        QFETCH(double, max);

        // Interleaved, so that the order of arrival plays no part.
        LagWindow window;
        // Each sample goes into the middle of the list, so a later group lands inside an earlier
        // one instead of after it.
        QList<int> delays;
        for (const auto &[count, ms] : samples)
            for (int i = 0; i < count; ++i)
                delays.insert(delays.size() / 2, ms);
        // Samples are 10 ms apart: 300 of them span 2990 ms, so none ages out of the one-minute
        // window while it is filled.
        for (int i = 0; i < delays.size(); ++i)
            window.add(1000 + i * 10, qint64(delays.at(i)) * 1000);

        const LagWindow::Figures f = window.figures();
        QCOMPARE(f.samples, int(delays.size()));
        QCOMPARE(f.p50Ms, p50);
        QCOMPARE(f.p99Ms, p99);
        QCOMPARE(f.maxMs, max);
    }

    void windowHoldsTheLastMinute()
    {
        LagWindow window;
        window.add(0, 900 * 1000);    // a freeze long ago
        window.add(1000, 300 * 1000); // a minute before the last sample: just out
        window.add(1001, 200 * 1000); // just inside
        window.add(30000, 4 * 1000);
        // The newest sample sets the edge: 61000 - 60000 = 1000, and a sample exactly on the edge
        // is dropped. That leaves those at 1001, 30000 and 61000.
        window.add(61000, 2 * 1000);
        QCOMPARE(window.size(), 3);
        QCOMPARE(window.figures().maxMs, 200.0);

        // Time alone can age samples out: the edge moves to 1001, which takes the 200 ms sample
        // with it and leaves 4 ms as the maximum.
        window.expire(61001);
        QCOMPARE(window.figures().maxMs, 4.0);
        window.expire(200000);
        QCOMPARE(window.figures().samples, 0);
    }

    void laggingFollowsTheMinutesP99()
    {
        qint64 now = 0;
        LagMeter meter([&now] { return now; });
        QSignalSpy lagging(&meter, &LagMeter::laggingChanged);

        // Five probes a second: 300 in a minute, so three slow ones stay above the p99 and four reach it.
        auto probe = [&](qint64 delayMs) {
            now += 200 * kMs;
            meter.recordDelay(now, delayMs * 1000);
        };
        for (int i = 0; i < 297; ++i)
            probe(3);
        for (int i = 0; i < 3; ++i)
            probe(120);
        // Probes now lie at 200 to 60000 ms, all 300 inside the window, and rank 297 is the last 3
        // ms probe.
        QVERIFY(!meter.isLagging());
        QVERIFY(lagging.isEmpty());
        // This probe comes at 60200 ms and pushes out the one at 200 ms. Of the 300 left, 296 took
        // 3 ms, so rank 297 is now the 60 ms one, the smallest of the four slow probes.
        probe(60);
        QVERIFY(meter.isLagging());
        QCOMPARE(lagging.size(), 1);
        QCOMPARE(lagging.at(0).at(0).toBool(), true);
        QCOMPARE(meter.summary(),
                 QStringLiteral("The screen is slow to respond. Event-loop delay over the last "
                                "minute: p50 3 ms, p99 60 ms, max 120 ms."));

        // A quiet minute later the slow probes have left the window.
        for (int i = 0; i < 300; ++i)
            probe(2);
        QVERIFY(!meter.isLagging());
        // Two signals in all: laggingChanged fires when the state flips, not on each of the 300
        // probes.
        QCOMPARE(lagging.size(), 2);
        QCOMPARE(lagging.at(1).at(0).toBool(), false);
        QCOMPARE(meter.figures().maxMs, 2.0);
    }

    void probeMeasuresHowLateItFires()
    {
        // The real loop: a probe every 5 ms held up once by a 150 ms block.
        LagMeter meter({}, 5);
        meter.start();
        QTest::qWait(30);
        // The sleep runs inside the event loop, so a probe that falls due during it fires late by
        // most of the 150 ms. The check asks for only 100 to leave room for timer jitter.
        QTimer::singleShot(0, this, [] { QTest::qSleep(150); });
        QTRY_VERIFY_WITH_TIMEOUT(meter.figures().maxMs >= 100.0, 5000);
        QVERIFY(meter.figures().samples >= 2);
    }

    void blockingEventLogsOneLine_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("withParent");
        QTest::addColumn<int>("tookMs");
        QTest::addColumn<QString>("line"); // empty: nothing logged

        QTest::newRow("named receiver") << int(QEvent::MouseButtonPress) << "placeOrder" << true << 150
                                        << "UI thread blocked for 150 ms by a MouseButtonPress event to QObject "
                                           "\"placeOrder\"";
        QTest::newRow("nameless receiver names its parent") << int(QEvent::MetaCall) << "" << true << 420
                                                            << "UI thread blocked for 420 ms by a MetaCall event to "
                                                               "QObject of QTimer";
        QTest::newRow("no name, no parent")
            << int(QEvent::Paint) << "" << false << 101 << "UI thread blocked for 101 ms by a Paint event to QObject";
        QTest::newRow("the timer") << int(QEvent::Timer) << "quoteFlush" << true << 250
                                   << "UI thread blocked for 250 ms by the timer QObject \"quoteFlush\" of QTimer";
        // The limit is exclusive: 100 ms logs nothing, while 101 ms in the row above does.
        QTest::newRow("exactly 100 ms is not blocking") << int(QEvent::Paint) << "table" << true << 100 << "";
        QTest::newRow("quick") << int(QEvent::Paint) << "table" << true << 3 << "";
    }

    void blockingEventLogsOneLine()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(bool, withParent);
        QFETCH(int, tookMs);
        QFETCH(QString, line);

        qint64 now = 5 * kMs;
        LagMeter meter([&now] { return now; });
        QTimer parent; // any class: the line names it
        auto *receiver = new QObject(withParent ? &parent : nullptr);
        receiver->setObjectName(name);
        QEvent event{QEvent::Type(type)};

        // With no line expected, the pattern matches any non-empty warning and fails the test.
        // Otherwise ignoreMessage fails it when the expected line does not come.
        if (line.isEmpty())
            QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        else
            QTest::ignoreMessage(QtWarningMsg, line.toUtf8().constData());
        const LagMeter::EventMark mark = meter.eventStarted(receiver, &event);
        now += qint64(tookMs) * kMs;
        // The receiver may be gone by the end of its event: the line is made of what was noted at the start.
        delete receiver;
        meter.eventFinished(mark);
    }

    void nestedEventsAreOneEvent()
    {
        qint64 now = 0;
        LagMeter meter([&now] { return now; });
        QObject outer, inner;
        outer.setObjectName(QStringLiteral("outer"));
        QEvent event(QEvent::UpdateRequest);

        // An event sent from inside another is part of it: one line, for the outer one.
        QTest::ignoreMessage(QtWarningMsg,
                             "UI thread blocked for 300 ms by a UpdateRequest event to QObject \"outer\"");
        const auto outerMark = meter.eventStarted(&outer, &event);
        // Both marks cover the same 300 ms, so duration cannot tell them apart; what counts is
        // that the inner event started while the outer one was open. Marks are closed in reverse
        // order of opening.
        const auto innerMark = meter.eventStarted(&inner, &event);
        now += 300 * kMs;
        meter.eventFinished(innerMark);
        meter.eventFinished(outerMark);
    }

    void loopInsideAnEventBlamesItsOwnEvents()
    {
        qint64 now = 0;
        LagMeter meter([&now] { return now; });
        QObject dialogOwner, slow;
        dialogOwner.setObjectName(QStringLiteral("confirm"));
        slow.setObjectName(QStringLiteral("slow"));
        QEvent click(QEvent::MouseButtonRelease);
        QEvent paint(QEvent::Paint);

        // A modal loop runs inside the click for seconds: only the slow paint inside it is a freeze.
        QTest::ignoreMessage(QtWarningMsg, "UI thread blocked for 180 ms by a Paint event to QObject \"slow\"");
        const auto clickMark = meter.eventStarted(&dialogOwner, &click);
        // A loop turn while the click is open shows that a nested loop is running, so the paint
        // that follows counts as an event of its own. The click, open for 5180 ms in all, is then
        // not reported.
        meter.loopTurned();
        const auto paintMark = meter.eventStarted(&slow, &paint);
        now += 180 * kMs;
        meter.eventFinished(paintMark);
        meter.loopTurned();
        now += 5000 * kMs;
        meter.eventFinished(clickMark);

        // Back in the main loop, top-level events are timed again.
        QTest::ignoreMessage(QtWarningMsg, "UI thread blocked for 110 ms by a Paint event to QObject \"slow\"");
        const auto again = meter.eventStarted(&slow, &paint);
        now += 110 * kMs;
        meter.eventFinished(again);
    }
};

// The guiless main supplies the QCoreApplication that the timers and qWait need, without a
// display.
QTEST_GUILESS_MAIN(TestLagMeter)
#include "tst_lagmeter.moc"
