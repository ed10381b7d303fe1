// The alert store: newest first, no second card for the same title and message, removal after the duration.

#include "app/alerts/alertstore.h"

#include "fixedclock.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// At 60 ms the default runs out well inside the five seconds a QTRY macro waits. Tests that need a
// later removal multiply it: 4 times gives 240 ms, 3 times gives 180 ms.
constexpr int kShortDefaultMs = 60;

} // namespace

// Adds alerts to a real store, takes some out by hand, and checks the list, the returned ids and
// the signals. The clock here stands still unless a test moves it and feeds only the timestamps,
// while removals come due in real time through the event loop. That is why the tests wait with
// QTRY macros instead of advancing the clock. One test object serves all the methods, so a moved
// clock stays moved, and each test builds its own store to start from an empty list.
class TestAlertStore : public QObject
{
    Q_OBJECT

    FixedClock m_clock{QDateTime::fromMSecsSinceEpoch(1767225600000)};

    bool has(const AlertStore &store, const QString &id) const { return store.find(id) != nullptr; }

private Q_SLOTS:
    void newAlertsGoFirstWithTheirFields()
    {
        AlertStore store(m_clock, 60000);
        QSignalSpy added(&store, &AlertStore::alertAdded);
        const QString first = store.addAlert(QStringLiteral("LOGIN"), QStringLiteral("a (CLIENT)"),
                                             QStringLiteral("Logged in from 1.2.3.4"));
        // Sets the two additions 250 ms apart, so the timestamp check below can tell the second
        // alert's time from the first's.
        m_clock.at = m_clock.at.addMSecs(250);
        const QString second = store.addAlert(QStringLiteral("LOGOUT"), QStringLiteral("b (DEALER)"),
                                              QStringLiteral("Logged out from 5.6.7.8"), 10000);

        QCOMPARE(store.alerts().size(), 2);
        const Alert &newest = store.alerts().front();
        QCOMPARE(newest.id, second);
        QCOMPARE(newest.type, QStringLiteral("LOGOUT"));
        QCOMPARE(newest.title, QStringLiteral("b (DEALER)"));
        QCOMPARE(newest.message, QStringLiteral("Logged out from 5.6.7.8"));
        QCOMPARE(newest.duration, std::optional<int>(10000));
        QCOMPARE(newest.timestamp, m_clock.at.toMSecsSinceEpoch());
        QCOMPARE(store.durationOf(newest), 10000);
        QCOMPARE(store.alerts().back().id, first);
        // An alert added without a duration keeps it unset; durationOf() then supplies the store's
        // default, here 60000.
        QCOMPARE(store.alerts().back().duration, std::nullopt);
        QCOMPARE(store.durationOf(store.alerts().back()), 60000);
        QVERIFY(first != second);
        static const QRegularExpression idForm(QStringLiteral("^[0-9a-z]{7}$"));
        QVERIFY2(idForm.match(first).hasMatch(), qPrintable(first));
        QCOMPARE(added.count(), 2);
    }

    void sameTitleAndMessageIsShownOnce_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("added");
        QTest::newRow("same title and message")
            << QStringLiteral("dealer1 (DEALER)") << QStringLiteral("Logged in from 10.0.0.7") << false;
        QTest::newRow("other message") << QStringLiteral("dealer1 (DEALER)")
                                       << QStringLiteral("Logged in from 10.0.0.8") << true;
        QTest::newRow("other title") << QStringLiteral("dealer2 (DEALER)") << QStringLiteral("Logged in from 10.0.0.7")
                                     << true;
    }

    void sameTitleAndMessageIsShownOnce()
    {
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(bool, added);
        AlertStore store(m_clock, kShortDefaultMs);
        const QString first = store.addAlert(QStringLiteral("LOGIN"), QStringLiteral("dealer1 (DEALER)"),
                                             QStringLiteral("Logged in from 10.0.0.7"));
        // The type takes no part in the comparison.
        const QString second = store.addAlert(QStringLiteral("LOGOUT"), title, message);
        QCOMPARE(store.alerts().size(), added ? 2 : 1);
        // addAlert() returns an id even when it drops the alert, so a returned id is no proof that
        // the alert is in the list.
        QCOMPARE(has(store, second), added);
        // Either way everything is gone once the durations have passed.
        QTRY_VERIFY(store.alerts().isEmpty());
        QVERIFY(!has(store, first));
    }

    void aDroppedDuplicateDoesNotCutTheShownAlertShort()
    {
        AlertStore store(m_clock, kShortDefaultMs);
        // 60000 ms outlasts the wait below, so this alert can vanish during the test only if
        // something else removes it.
        const QString shown = store.addAlert(QStringLiteral("LOGIN"), QStringLiteral("t"), QStringLiteral("m"), 60000);
        store.addAlert(QStringLiteral("LOGIN"), QStringLiteral("t"),
                       QStringLiteral("m")); // dropped; its removal is still scheduled at the default
        const QString marker = store.addAlert(QStringLiteral("LOGIN"), QStringLiteral("other"),
                                              QStringLiteral("m")); // scheduled just after it
        QTRY_VERIFY(!has(store, marker));
        // Had the dropped alert's removal gone by title and message and not by id, this one would
        // be gone by now.
        QVERIFY(has(store, shown));
        QCOMPARE(store.alerts().size(), 1);
    }

    void eachAlertLeavesAfterItsOwnDuration()
    {
        AlertStore store(m_clock, kShortDefaultMs);
        QSignalSpy removed(&store, &AlertStore::alertRemoved);
        // The longer one is added first, so the expected order of removal (60 ms, then 240 ms) is
        // the reverse of the order of addition.
        const QString longer = store.addAlert(QStringLiteral("LOGOUT"), QStringLiteral("long"), QStringLiteral("stays"),
                                              kShortDefaultMs * 4);
        const QString standard =
            store.addAlert(QStringLiteral("LOGIN"), QStringLiteral("short"), QStringLiteral("goes"));
        QTRY_VERIFY(!has(store, standard));
        QVERIFY(has(store, longer));
        QTRY_VERIFY(!has(store, longer));
        QCOMPARE(removed.count(), 2);
        QCOMPARE(removed.at(0).at(0).toString(), standard);
        QCOMPARE(removed.at(1).at(0).toString(), longer);
    }

    void removeAlertRemovesAtOnce()
    {
        AlertStore store(m_clock, kShortDefaultMs);
        QSignalSpy removed(&store, &AlertStore::alertRemoved);
        const QString a = store.addAlert(QStringLiteral("LOGIN"), QStringLiteral("a"), QStringLiteral("m"));
        // 180 ms against a's 60 ms: b is still listed when a's own timer comes due.
        const QString b =
            store.addAlert(QStringLiteral("LOGIN"), QStringLiteral("b"), QStringLiteral("m"), kShortDefaultMs * 3);

        store.removeAlert(a);
        QVERIFY(!has(store, a));
        QVERIFY(has(store, b));
        // An unknown id is ignored without a signal, so the count stays at 1.
        store.removeAlert(QStringLiteral("nothere"));
        QCOMPARE(removed.count(), 1);

        // The removed alert's own timer finds nothing later; b leaves on its own.
        QTRY_VERIFY(!has(store, b));
        // Two and not three: the timer of a, which was already removed by hand, sent no second
        // signal.
        QCOMPARE(removed.count(), 2);
        // After removal, the same title and message may be shown again.
        store.addAlert(QStringLiteral("LOGIN"), QStringLiteral("a"), QStringLiteral("m"));
        QCOMPARE(store.alerts().size(), 1);
    }
};

QTEST_MAIN(TestAlertStore)
#include "tst_alertstore.moc"
