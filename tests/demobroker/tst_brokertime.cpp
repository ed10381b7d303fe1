// The broker's wall clock: every date-time text it writes is Indian Standard Time without a zone, and texts it
// reads without a zone are Indian time too, whatever the machine's own zone.
#include "common/brokertime.h"

#include <QtTest>

// Checks conversions between moments and the broker's texts in both directions, using fixed
// moments in UTC or with an explicit offset so the results do not depend on where the tests run.
// Each _data slot fills a table, and Qt Test runs the slot of the same name once per row. The last
// test has no table: it checks calendar days around Indian midnight, where the UTC date and the
// Indian date differ.
class TestBrokerTime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesIndianWallTime_data();
    void writesIndianWallTime();
    void readsTexts_data();
    void readsTexts();
    void tradingDayIsIndian();
};

void TestBrokerTime::writesIndianWallTime_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("text");
    QTest::newRow("morning") << QDateTime(QDate(2026, 12, 16), QTime(3, 45), Qt::UTC) << "2026-12-16T09:15:00";
    // 19:00:05 UTC plus 5:30 is 00:30:05 on the 17th, so the date has to move along with the time.
    QTest::newRow("late evening rolls the day")
        << QDateTime(QDate(2026, 12, 16), QTime(19, 0, 5), Qt::UTC) << "2026-12-17T00:30:05";
    // The 999 ms are cut off, not rounded up to 09:15:01.
    QTest::newRow("milliseconds dropped")
        << QDateTime(QDate(2026, 12, 16), QTime(3, 45, 0, 999), Qt::UTC) << "2026-12-16T09:15:00";
    // 08:00 at four hours behind UTC is 12:00 UTC, which is 17:30 in India.
    QTest::newRow("another zone, same moment")
        << QDateTime(QDate(2026, 7, 1), QTime(8, 0), QTimeZone(-4 * 3600)) << "2026-07-01T17:30:00";
    QTest::newRow("invalid") << QDateTime() << "";
}

void TestBrokerTime::writesIndianWallTime()
{
    QFETCH(QDateTime, moment);
    QFETCH(QString, text);
    QCOMPARE(BrokerTime::text(moment), text);
}

void TestBrokerTime::readsTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("utc"); // invalid: unreadable
    // Fixed to 16 December 2026, so a row whose moment falls on another UTC day has to build its
    // own value.
    const auto utc = [](int h, int m, int s = 0, int ms = 0) {
        return QDateTime(QDate(2026, 12, 16), QTime(h, m, s, ms), Qt::UTC);
    };
    QTest::newRow("no zone: Indian time") << "2026-12-16T09:15:00" << utc(3, 45);
    QTest::newRow("no seconds") << "2026-12-16T09:15" << utc(3, 45);
    QTest::newRow("fraction") << "2026-12-16T09:15:00.250" << utc(3, 45, 0, 250);
    QTest::newRow("Z") << "2026-12-16T09:15:00Z" << utc(9, 15);
    QTest::newRow("Z with milliseconds") << "2026-12-16T09:15:00.000Z" << utc(9, 15);
    QTest::newRow("offset") << "2026-12-16T09:15:00+05:30" << utc(3, 45);
    // 04:15 at five hours behind UTC is 09:15 UTC; an explicit offset wins over the Indian
    // default.
    QTest::newRow("negative offset") << "2026-12-16T04:15:00-05:00" << utc(9, 15);
    QTest::newRow("date only: Indian midnight")
        << "2026-12-16" << QDateTime(QDate(2026, 12, 15), QTime(18, 30), Qt::UTC);
    QTest::newRow("blanks around") << "  2026-12-16T09:15:00 " << utc(3, 45);
    QTest::newRow("empty") << "" << QDateTime();
    QTest::newRow("words") << "yesterday" << QDateTime();
    QTest::newRow("bad month") << "2026-13-16T09:15:00" << QDateTime();
    QTest::newRow("bad time") << "2026-12-16T29:15:00" << QDateTime();
    QTest::newRow("blank for T") << "2026-12-16 09:15:00" << utc(3, 45);
    QTest::newRow("other separator") << "2026-12-16/09:15:00" << QDateTime();
}

void TestBrokerTime::readsTexts()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, utc);
    const QDateTime read = BrokerTime::fromText(text);
    // Validity is compared first, because an unreadable text has no moment to compare and its row
    // ends here.
    QCOMPARE(read.isValid(), utc.isValid());
    if (utc.isValid())
        QCOMPARE(read.toUTC(), utc);
}

void TestBrokerTime::tradingDayIsIndian()
{
    // 20:00 UTC on the 16th is already the 17th in India
    const QDateTime evening(QDate(2026, 12, 16), QTime(20, 0), Qt::UTC);
    QCOMPARE(BrokerTime::dateOf(evening), QDate(2026, 12, 17));
    QCOMPARE(BrokerTime::at(QDate(2026, 12, 17), QTime(0, 0)).toUTC(),
             QDateTime(QDate(2026, 12, 16), QTime(18, 30), Qt::UTC));
    // Ten past midnight must survive reading and writing without slipping to the 16th, its UTC
    // date.
    QCOMPARE(BrokerTime::text(BrokerTime::fromText(QStringLiteral("2026-12-17T00:10:00"))),
             QStringLiteral("2026-12-17T00:10:00"));
}

QTEST_GUILESS_MAIN(TestBrokerTime)
#include "tst_brokertime.moc"
