// The position summaries in the demo broker: every open position of the caller's reach in the summary's shape, the
// closed trades whose close day (Indian time) lies in a range of days with both ends included, and who may read them.

#include "demobrokerprocess.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

#include <cmath>

namespace {
// Passed as the body of requests that carry none. Undefined is a different value from JSON null,
// so "no body" cannot be mistaken for a body of null.
const QJsonValue kNoBody(QJsonValue::Undefined);

// Duplicates fall together, so a client with several positions or trades counts once. A row
// without a readable clientId would add 0 to the set.
QSet<qint64> clientIds(const QJsonArray &rows)
{
    QSet<qint64> out;
    for (const QJsonValue &row : rows)
        out.insert(row.toObject().value(QStringLiteral("clientId")).toInteger());
    return out;
}

// The first row that matches both the client and the symbol. Without a match the result is an
// empty object, whose values read as "" and 0, so the caller's comparisons fail cleanly.
QJsonObject rowOf(const QJsonArray &rows, qint64 clientId, const char *symbol)
{
    for (const QJsonValue &row : rows) {
        const QJsonObject o = row.toObject();
        if (o.value(QStringLiteral("clientId")).toInteger() == clientId &&
            o.value(QStringLiteral("symbol")).toString() == QLatin1String(symbol))
            return o;
    }
    return {};
}

// A fixed offset of 19,800 seconds, UTC+05:30. India keeps no daylight saving time, so the offset
// holds all year and no time zone database is needed.
const QTimeZone kIndia(5 * 3600 + 1800);

/// Today in Indian time, the broker's day.
QDate indianToday()
{
    // Starting from UTC keeps the result independent of the machine's own zone: 20:00 UTC on the
    // 1st is 01:30 on the 2nd here.
    return QDateTime::currentDateTimeUtc().toTimeZone(kIndia).date();
}

/// The Indian calendar day of a date-time text of the broker (Indian time unless it names a zone).
QDate indianDay(const QString &text)
{
    // A text that cannot be parsed ends as an invalid date, which callers detect with isValid() or
    // through a failed comparison.
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        return {};
    // A text without a zone is parsed as the machine's local time. Its date and clock digits are
    // kept and relabelled as Indian time; converting instead would move the day on some machines,
    // for example 20:00 read on a UTC machine would become 01:30 of the next day.
    if (t.timeSpec() == Qt::LocalTime)
        t = QDateTime(t.date(), t.time(), kIndia);
    // A text that names its zone is really converted: 2026-01-04T20:00:00Z belongs to 5 January.
    return t.toTimeZone(kIndia).date();
}

QString day(QDate d)
{
    return d.toString(Qt::ISODate);
}
} // namespace

// One broker process serves all tests of the class. After logging in, the tests send nothing but
// GET requests, so none depends on what another left behind.
class TestSummaryEndpoints : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    // The admin's token, fetched once in initTestCase() and reused by the tests that look at the
    // rows rather than at access.
    QString m_admin;

    QString login(const char *username, const char *password)
    {
        return m_broker->login(QString::fromUtf8(username), QString::fromLatin1(password));
    }
    // Hands back the whole reply, because the access tests look at the status and the others at
    // the data.
    DemoBrokerProcess::Reply get(const QString &path, const QString &token)
    {
        return m_broker->api("GET", path, kNoBody, token);
    }
    // Both days go out as yyyy-MM-dd. Data that is not an array turns into an empty array here, so
    // a check that a row is absent has meaning only beside one that finds rows.
    QJsonArray closed(QDate from, QDate to, const QString &token)
    {
        return get(QStringLiteral("/summary/closed?from=%1&to=%2").arg(day(from), day(to)), token).data().toArray();
    }

private Q_SLOTS:
    // QtTest runs this before the first test. If a check fails here, the tests are not run at all,
    // so they may rely on a ready broker and a valid admin token.
    void initTestCase()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_admin = login("admin", "Admin@123");
        QVERIFY(!m_admin.isEmpty());
    }

    void cleanupTestCase() { m_broker.reset(); }

    void openRowsHaveTheSummaryShape()
    {
        const DemoBrokerProcess::Reply reply = get(QStringLiteral("/summary/open"), m_admin);
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.success());
        const QJsonArray rows = reply.data().toArray();
        // These clients must be present, but others may be too, so a further seeded position does
        // not break the test.
        for (qint64 client : {101, 102, 104, 106, 112, 124, 131, 132})
            QVERIFY2(clientIds(rows).contains(client), qPrintable(QString::number(client)));
        for (const QJsonValue &v : rows) {
            const QJsonObject row = v.toObject();
            QVERIFY(!row.value(QStringLiteral("clientUsername")).toString().isEmpty());
            QVERIFY(!row.value(QStringLiteral("symbol")).toString().isEmpty());
            QVERIFY(row.value(QStringLiteral("instrumentToken")).toInteger() > 0);
            const QString side = row.value(QStringLiteral("side")).toString();
            QVERIFY2(side == QLatin1String("LONG") || side == QLatin1String("SHORT"), qPrintable(side));
            const double net = row.value(QStringLiteral("netQuantity")).toDouble();
            // Compares two booleans, which covers both directions at once: LONG needs a net
            // quantity above 0, SHORT needs one that is not above 0.
            QCOMPARE(side == QLatin1String("LONG"), net > 0);
            QCOMPARE(row.value(QStringLiteral("absQuantity")).toDouble(), std::abs(net));
            QVERIFY(row.value(QStringLiteral("averagePrice")).toDouble() > 0);
            QVERIFY(row.value(QStringLiteral("currentPrice")).toDouble() > 0);
            QVERIFY(!row.value(QStringLiteral("productType")).toString().isEmpty());
            // A missing or unreadable opening time gives an invalid day and fails here.
            QVERIFY(indianDay(row.value(QStringLiteral("openedAt")).toString()).isValid());
        }
        // The seeded positions of the two clients with Devanagari login names.
        const QJsonObject itc = rowOf(rows, 131, "ITC");
        QCOMPARE(itc.value(QStringLiteral("side")).toString(), QStringLiteral("LONG"));
        QCOMPARE(itc.value(QStringLiteral("absQuantity")).toDouble(), 400.0);
        QCOMPARE(itc.value(QStringLiteral("averagePrice")).toDouble(), 411.85);
        QCOMPARE(itc.value(QStringLiteral("clientUsername")).toString(),
                 QString::fromUtf8("श्रीनिवासरामानुजन_वेंकटसुब्रमण्यम_अय्यंगार"));
        const QJsonObject axis = rowOf(rows, 132, "AXISBANK");
        QCOMPARE(axis.value(QStringLiteral("side")).toString(), QStringLiteral("SHORT"));
        // The net quantity carries the sign: a short position of 60 is -60, while its absQuantity
        // would be 60.
        QCOMPARE(axis.value(QStringLiteral("netQuantity")).toDouble(), -60.0);
    }

    // "sees" lists clients that must appear and need not be complete; "never" lists those that
    // must not. Client 132 separates the manager, who must see it, from dealer1, who must not.
    void eachUserReadsTheirOwnReach_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QList<qint64>>("sees");
        QTest::addColumn<QList<qint64>>("never");
        QTest::newRow("admin") << "admin"
                               << "Admin@123" << QList<qint64>{101, 124, 131, 132} << QList<qint64>{};
        QTest::newRow("manager over both dealers")
            << "manager1"
            << "Manager@123" << QList<qint64>{101, 131, 132} << QList<qint64>{124};
        QTest::newRow("dealer1") << "dealer1"
                                 << "Dealer@123" << QList<qint64>{101, 131} << QList<qint64>{112, 124, 132};
    }

    void eachUserReadsTheirOwnReach()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QList<qint64>, sees);
        QFETCH(QList<qint64>, never);
        const QString token = m_broker->login(username, password);
        QVERIFY(!token.isEmpty());
        // The same two lists are held against the open and the closed summary, so both must apply
        // the same reach.
        const QSet<qint64> open = clientIds(get(QStringLiteral("/summary/open"), token).data().toArray());
        // With both ends included, today - 29 to today is 30 days. Each client in "sees" needs a
        // closed trade within them.
        const QSet<qint64> closedIds = clientIds(closed(indianToday().addDays(-29), indianToday(), token));
        for (qint64 id : sees) {
            QVERIFY2(open.contains(id), qPrintable(QString::number(id)));
            QVERIFY2(closedIds.contains(id), qPrintable(QString::number(id)));
        }
        for (qint64 id : never) {
            QVERIFY2(!open.contains(id), qPrintable(QString::number(id)));
            QVERIFY2(!closedIds.contains(id), qPrintable(QString::number(id)));
        }
    }

    void readersNeedTradingRead_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::newRow("risk viewer") << "riskdesk"
                                     << "Dealer@123";
        QTest::newRow("client") << "client1"
                                << "Client@123";
    }

    void readersNeedTradingRead()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        const QString token = m_broker->login(username, password);
        // The login itself must succeed, so the 403 below speaks of a known user without the right
        // to read, not of a missing token.
        QVERIFY(!token.isEmpty());
        QCOMPARE(get(QStringLiteral("/summary/open"), token).status, 403);
        QCOMPARE(get(QStringLiteral("/summary/closed?from=2026-01-01&to=2026-01-31"), token).status, 403);
    }

    void closedTradesByTheirCloseDay()
    {
        // Read once, so that each range in this test counts from the same day.
        const QDate today = indianToday();
        const QJsonArray month = closed(today.addDays(-29), today, m_admin);
        // Also keeps the loop below from passing on an empty answer.
        QVERIFY(month.size() > 10);
        // The four accepted shapes are like "2d 3h", "5h 35m", "12m 4s" and "45 Seconds". Each
        // alternative has its own anchors, since hasMatch() would otherwise accept a fitting piece
        // inside a longer text.
        static const QRegularExpression duration(
            QStringLiteral("^\\d+d \\d+h$|^\\d+h \\d+m$|^\\d+m \\d+s$|^\\d+ Seconds$"));
        for (const QJsonValue &v : month) {
            const QJsonObject row = v.toObject();
            const QDate closedOn = indianDay(row.value(QStringLiteral("closeTime")).toString());
            QVERIFY2(closedOn >= today.addDays(-29) && closedOn <= today,
                     qPrintable(row.value(QStringLiteral("closeTime")).toString()));
            QVERIFY(!row.value(QStringLiteral("clientUsername")).toString().isEmpty());
            QVERIFY2(duration.match(row.value(QStringLiteral("duration")).toString()).hasMatch(),
                     qPrintable(row.value(QStringLiteral("duration")).toString()));
            QVERIFY(row.value(QStringLiteral("realizedPnL")).isDouble());
        }

        // The seeded TATAMOTORS trade of client1 closed nine days ago: both ends of a range count.
        const QDate nineDaysAgo = today.addDays(-9);
        // The entry price is matched as well as the symbol, so another trade in TATAMOTORS cannot
        // stand in for the seeded one. An empty object means it was not found.
        auto seeded = [](const QJsonArray &rows) {
            for (const QJsonValue &v : rows) {
                const QJsonObject o = v.toObject();
                if (o.value(QStringLiteral("symbol")).toString() == QLatin1String("TATAMOTORS") &&
                    o.value(QStringLiteral("entryPrice")).toDouble() == 690.65)
                    return o;
            }
            return QJsonObject();
        };
        auto hasTataMotors = [&seeded](const QJsonArray &rows) { return !seeded(rows).isEmpty(); };
        // With the same day at both ends, the range must still cover that whole day.
        const QJsonArray thatDay = closed(nineDaysAgo, nineDaysAgo, m_admin);
        QVERIFY(hasTataMotors(thatDay));
        QCOMPARE(seeded(thatDay).value(QStringLiteral("duration")).toString(), QStringLiteral("5h 35m"));
        // If today is the 20th, the trade closed on the 11th: the ranges 8 to 11 and 11 to 14 must
        // hold it, while 12 to 20 and 6 to 10 must not.
        QVERIFY(hasTataMotors(closed(nineDaysAgo.addDays(-3), nineDaysAgo, m_admin)));
        QVERIFY(hasTataMotors(closed(nineDaysAgo, nineDaysAgo.addDays(3), m_admin)));
        QVERIFY(!hasTataMotors(closed(nineDaysAgo.addDays(1), today, m_admin)));
        QVERIFY(!hasTataMotors(closed(nineDaysAgo.addDays(-5), nineDaysAgo.addDays(-1), m_admin)));
        for (const QJsonValue &v : thatDay)
            QCOMPARE(indianDay(v.toObject().value(QStringLiteral("closeTime")).toString()), nineDaysAgo);
    }
};

// Runs without a GUI application, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSummaryEndpoints)
#include "tst_summaryendpoints.moc"
