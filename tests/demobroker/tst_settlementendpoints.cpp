// Settlements in the demo broker: the seeded weekly history, the lists by dates and by dealer, the trades each
// settlement locked, and what a bulk run does to positions, money, the ledger and the journal.
// Bodies the broker refuses are in tst_badinput.

#include "demobrokerprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>
#include <QTimeZone>

namespace {
// Stands for "no body" in the calls that only read.
const QJsonValue kNoBody(QJsonValue::Undefined);

// Only the first ten characters are read, so "2025-12-01 00:00:00" and "2025-12-01T00:00:00" give
// the same day. Shorter or empty text gives an invalid date.
QDate dayOf(const QJsonValue &dateTimeText)
{
    return QDate::fromString(dateTimeText.toString().left(10), Qt::ISODate);
}

// Counts the days back from today's date in India, not on the test machine. At 20:00 UTC on the
// 10th it is already the 11th there, so istText(7, "23:59:59") gives the 4th at 23:59:59.
QString istText(int daysBack, const char *time)
{
    const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("Asia/Kolkata")).date();
    return today.addDays(-daysBack).toString(Qt::ISODate) + QLatin1Char(' ') + QLatin1String(time);
}

// The dates are sent even when both flags are true. A test that wants the dates to bound the run
// has to pass false for both flags, as openPositionsRunKeepsTheExposure does.
QJsonObject runBody(const QJsonArray &clientIds, const QString &type, bool fromBeginning = true, bool tilNow = true,
                    const QString &fromDate = QStringLiteral("2025-12-01 00:00:00"),
                    const QString &toDate = QStringLiteral("2025-12-03 23:59:59"))
{
    return QJsonObject{{"clientIds", clientIds},
                       {"settlementType", type},
                       {"fromBeginning", fromBeginning},
                       {"tilNow", tilNow},
                       {"fromDate", fromDate},
                       {"toDate", toDate},
                       {"notes", QStringLiteral("Bulk %1 run for %2 clients").arg(type).arg(clientIds.size())}};
}

// A row without the field, or with a value that is not a number, adds 0.
double sum(const QJsonArray &rows, const char *field)
{
    double total = 0;
    for (const QJsonValue &row : rows)
        total += row.toObject().value(QLatin1String(field)).toDouble();
    return total;
}
} // namespace

// One broker serves all the tests, in the order declared, and a settlement run cannot be taken
// back. The tests that read the seeded history therefore come first, and those that run
// settlements mostly use a client of their own: 101, 102, 107 and 112. The helpers tie the views
// together: runOne() gives the settlement record, and its id leads to the locked trades through
// archiveOf() and to the ledger through entriesOf().
class TestSettlementEndpoints : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    // Tokens by username, filled in initTestCase. value() gives an empty string for a name that
    // was not signed in there.
    QHash<QString, QString> m_tokens;

    DemoBrokerProcess &broker() { return *m_broker; }
    // Returns only the data and drops the status, so a refused call looks like an empty result
    // once toArray() is applied. Tests about refusals use broker().api() directly.
    QJsonValue get(const QString &path, const QString &who = QStringLiteral("admin"))
    {
        return broker().api("GET", path, kNoBody, m_tokens.value(who)).data();
    }
    // Gives the trades this settlement locked. The tests rely on their order: trades closed
    // earlier come first, and the positions settled by the run itself come last.
    QJsonArray archiveOf(qint64 settlementId)
    {
        return get(QStringLiteral("/admin/trades/archives?settlementId=%1").arg(settlementId)).toArray();
    }
    /// The ledger entries a settlement booked (their descriptions begin with its reference).
    QJsonArray entriesOf(qint64 clientId, qint64 settlementId)
    {
        QJsonArray rows;
        // Asks for up to 500 entries in one page, and entries beyond that page would not be found.
        for (const QJsonValue &row : get(QStringLiteral("/transactions/client/%1?size=500").arg(clientId))
                                         .toObject()
                                         .value(QStringLiteral("content"))
                                         .toArray()) {
            // The colon belongs to the prefix: without it, settlement 1 would also match the
            // entries of settlement 12, since "SET-12:" starts with "SET-1".
            if (row.toObject()
                    .value(QStringLiteral("description"))
                    .toString()
                    .startsWith(QStringLiteral("SET-%1:").arg(settlementId)))
                rows.append(row);
        }
        return rows;
    }
    // For bodies with a single client. Any status other than 200, or any number of records other
    // than one, gives an empty object, so callers can check both with isEmpty().
    QJsonObject runOne(const QJsonObject &body)
    {
        const auto reply = broker().api("POST", QStringLiteral("/settlements/run-bulk"), body, m_tokens.value("admin"));
        if (reply.status != 200 || reply.data().toArray().size() != 1)
            return {};
        return reply.data().toArray().first().toObject();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A still market: no fill or liquidation moves money while a test compares figures.
        m_broker = std::make_unique<DemoBrokerProcess>(
            QStringList{QStringLiteral("--tick-interval-ms"), QStringLiteral("3600000")});
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        // Each std::pair deduces two const char * members, so names and passwords of different
        // lengths still make pairs of one type, which the braced list requires.
        for (const auto &[who, password] : {std::pair{"admin", "Admin@123"}, std::pair{"manager1", "Manager@123"},
                                            std::pair{"dealer1", "Dealer@123"}, std::pair{"client1", "Client@123"}}) {
            m_tokens.insert(QLatin1String(who), broker().login(QLatin1String(who), QLatin1String(password)));
            QVERIFY(!m_tokens.value(QLatin1String(who)).isEmpty());
        }
    }

    void cleanupTestCase() { m_broker.reset(); }

    // Checks every listed settlement for a Monday to Friday week, so it has to run before the
    // tests that add settlements of their own with other dates.
    void seededWeeksAreListedNewestFirst()
    {
        const QJsonArray rows = get(QStringLiteral("/settlements?")).toArray();
        QVERIFY(rows.size() > 20);
        bool profit = false, loss = false;
        QSet<qint64> clients;
        // Sorts after any timestamp with a four-digit year below 9999, so the first row always
        // passes. ISO text in one format compares in time order, and `<=` allows settlements
        // processed at the same moment.
        QString previous = QStringLiteral("9999");
        for (const QJsonValue &value : rows) {
            const QJsonObject row = value.toObject();
            QVERIFY(row.value(QStringLiteral("processedAt")).toString() <= previous);
            previous = row.value(QStringLiteral("processedAt")).toString();
            QCOMPARE(row.value(QStringLiteral("status")).toString(), QStringLiteral("COMPLETED"));
            // QDate counts the days from Monday as 1, so the week runs from Monday to Friday,
            // which is 5.
            QCOMPARE(dayOf(row.value(QStringLiteral("weekStart"))).dayOfWeek(), 1);
            QCOMPARE(dayOf(row.value(QStringLiteral("weekEnd"))).dayOfWeek(), 5);
            profit |= row.value(QStringLiteral("floatingPnlSettled")).toDouble() > 0;
            loss |= row.value(QStringLiteral("floatingPnlSettled")).toDouble() < 0;
            clients.insert(row.value(QStringLiteral("clientId")).toInteger());
            // This client's name is long and not in Latin script, so the comparison shows that it
            // comes through the JSON reply whole.
            if (row.value(QStringLiteral("clientId")).toInteger() == 131)
                QCOMPARE(row.value(QStringLiteral("clientUsername")).toString(),
                         QStringLiteral("श्रीनिवासरामानुजन_वेंकटसुब्रमण्यम_अय्यंगार"));
        }
        QVERIFY(profit && loss);
        QVERIFY(clients.contains(131) && clients.contains(132));

        // A seeded week locked the trades closed in it; its result is what they made.
        const QJsonObject week = rows.first().toObject();
        // The rows are newest first, so this looks into the latest seeded week. Both its first and
        // last day belong to the week.
        const QJsonArray trades = archiveOf(week.value(QStringLiteral("id")).toInteger());
        QVERIFY(!trades.isEmpty());
        for (const QJsonValue &trade : trades) {
            const QDate closed = dayOf(trade.toObject().value(QStringLiteral("closeTime")));
            QVERIFY(closed >= dayOf(week.value(QStringLiteral("weekStart"))) &&
                    closed <= dayOf(week.value(QStringLiteral("weekEnd"))));
            QVERIFY(!trade.toObject().value(QStringLiteral("symbol")).toString().isEmpty());
        }
    }

    // The days are relative to the newest settlement because the seeded dates are not fixed here.
    // If the newest is from the 20th, "a fortnight" asks for the 6th to the 19th, and "from after
    // to" asks from the 19th to the 17th, which must give an empty list.
    void listedByProcessedDay_data()
    {
        QTest::addColumn<int>("fromBack"); // days before the newest settlement; -1: not sent
        QTest::addColumn<int>("toBack");
        QTest::newRow("from only") << 7 << -1;
        QTest::newRow("to only") << -1 << 7;
        QTest::newRow("one day") << 0 << 0;
        QTest::newRow("a fortnight") << 14 << 1;
        QTest::newRow("from after to") << 1 << 3;
    }

    // The expected ids are worked out from the unfiltered list and kept in its order, so the
    // comparison covers the order of the filtered list as well as its content.
    void listedByProcessedDay()
    {
        QFETCH(int, fromBack);
        QFETCH(int, toBack);
        const QJsonArray all = get(QStringLiteral("/settlements?")).toArray();
        const QDate newest = dayOf(all.first().toObject().value(QStringLiteral("processedAt")));
        // An invalid date stands for a bound that is not sent, and the filter below then leaves
        // that side open.
        const QDate from = fromBack < 0 ? QDate() : newest.addDays(-fromBack);
        const QDate to = toBack < 0 ? QDate() : newest.addDays(-toBack);
        QStringList query;
        if (from.isValid())
            query.append(QStringLiteral("from=") + from.toString(Qt::ISODate));
        if (to.isValid())
            query.append(QStringLiteral("to=") + to.toString(Qt::ISODate));
        QList<qint64> expected;
        for (const QJsonValue &row : all) {
            const QDate day = dayOf(row.toObject().value(QStringLiteral("processedAt")));
            // Both bounds are inclusive, so "one day", with the same date on both sides, still
            // finds that day's settlements.
            if ((!from.isValid() || day >= from) && (!to.isValid() || day <= to))
                expected.append(row.toObject().value(QStringLiteral("id")).toInteger());
        }
        QList<qint64> listed;
        for (const QJsonValue &row : get(QStringLiteral("/settlements?") + query.join(QLatin1Char('&'))).toArray())
            listed.append(row.toObject().value(QStringLiteral("id")).toInteger());
        QCOMPARE(listed, expected);
    }

    // Dealer 3 also brings in client 108, who belongs to the subdealer with id 5. Asking for 5
    // alone gives 108 but not 101, so the reach goes down the hierarchy and not up. An id out of
    // reach or not a dealer gives 404, and a user without the permission gets 403.
    void dealerListsItsOwnClients_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<int>("dealerId");
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<qint64>>("mustInclude"); // clients of the dealer and of those below it
        QTest::addColumn<QList<qint64>>("mustNotInclude");
        QTest::newRow("manager: dealer1 with subdealer1")
            << "manager1" << 3 << 200 << QList<qint64>{101, 108, 131} << QList<qint64>{112, 123, 132};
        QTest::newRow("manager: dealer2 with subdealer2")
            << "manager1" << 4 << 200 << QList<qint64>{112, 117, 132} << QList<qint64>{101, 131};
        QTest::newRow("admin: a subdealer alone") << "admin" << 5 << 200 << QList<qint64>{108} << QList<qint64>{101};
        QTest::newRow("manager: staff outside the hierarchy")
            << "manager1" << 7 << 404 << QList<qint64>{} << QList<qint64>{};
        QTest::newRow("admin: a client id is no dealer") << "admin" << 101 << 404 << QList<qint64>{} << QList<qint64>{};
        QTest::newRow("dealer without SETTLEMENT_READ") << "dealer1" << 3 << 403 << QList<qint64>{} << QList<qint64>{};
        QTest::newRow("client") << "client1" << 3 << 403 << QList<qint64>{} << QList<qint64>{};
    }

    // For the rows that expect 404 or 403 both lists are empty, so only the status is tested
    // there.
    void dealerListsItsOwnClients()
    {
        QFETCH(QString, who);
        QFETCH(int, dealerId);
        QFETCH(int, status);
        QFETCH(QList<qint64>, mustInclude);
        QFETCH(QList<qint64>, mustNotInclude);
        const auto reply =
            broker().api("GET", QStringLiteral("/settlements/dealer/%1?").arg(dealerId), kNoBody, m_tokens.value(who));
        QCOMPARE(reply.status, status);
        QSet<qint64> clients;
        for (const QJsonValue &row : reply.data().toArray())
            clients.insert(row.toObject().value(QStringLiteral("clientId")).toInteger());
        for (qint64 id : mustInclude)
            QVERIFY2(clients.contains(id), qPrintable(QString::number(id)));
        for (qint64 id : mustNotInclude)
            QVERIFY2(!clients.contains(id), qPrintable(QString::number(id)));
    }

    // Follows one run through every place that shows it: the record, the positions, the locked
    // trades, the ledger, the wallet, the list and the journal. The figures have to agree across
    // all of them, which works only while prices stand still.
    void fullRunClosesPositionsAndBooksTheResult()
    {
        const QJsonArray before = get(QStringLiteral("/positions/client/101")).toArray();
        QCOMPARE(before.size(), 4);
        const QJsonObject record = runOne(runBody(QJsonArray{101}, QStringLiteral("FULL")));
        QVERIFY(!record.isEmpty());
        const qint64 id = record.value(QStringLiteral("id")).toInteger();
        QCOMPARE(record.value(QStringLiteral("clientUsername")).toString(), QStringLiteral("client1"));
        QCOMPARE(record.value(QStringLiteral("settlementType")).toString(), QStringLiteral("FULL"));
        QCOMPARE(record.value(QStringLiteral("processedBy")).toString(), QStringLiteral("admin"));
        QCOMPARE(record.value(QStringLiteral("adjustmentAmount")).toDouble(), 0.0);

        QVERIFY(get(QStringLiteral("/positions/client/101")).toArray().isEmpty());
        // The last trades locked are the positions it closed; their result is the P&L settled.
        const QJsonArray trades = archiveOf(id);
        // The run may also lock trades that were closed before it and not yet settled, so there
        // can be more than the four positions.
        QVERIFY(trades.size() >= before.size());
        // Keeps the last before.size() trades: of 10 locked trades with 4 positions, mid(6) gives
        // the four that the run closed. The detour through a variant list is there because
        // QJsonArray has no mid().
        const QJsonArray own = QJsonArray::fromVariantList(trades.toVariantList().mid(trades.size() - before.size()));
        // The tolerance leaves room for small differences between the total and the sum of the
        // separate trades.
        QVERIFY(qAbs(sum(own, "realizedPnL") - record.value(QStringLiteral("floatingPnlSettled")).toDouble()) < 0.05);

        const QJsonArray entries = entriesOf(101, id);
        QCOMPARE(entries.size(), 1);
        const QJsonObject entry = entries.first().toObject();
        QCOMPARE(entry.value(QStringLiteral("type")).toString(), QStringLiteral("WEEKLY_SETTLEMENT"));
        // The single ledger entry carries the whole result, with the sign of the profit or loss,
        // and the balance after it has to match both the record and the wallet shown under /risk.
        QCOMPARE(entry.value(QStringLiteral("amount")).toDouble(),
                 record.value(QStringLiteral("floatingPnlSettled")).toDouble());
        QCOMPARE(entry.value(QStringLiteral("balanceAfter")).toDouble(),
                 record.value(QStringLiteral("walletBalanceAfter")).toDouble());
        QCOMPARE(get(QStringLiteral("/risk/client/101")).toObject().value(QStringLiteral("walletBalance")).toDouble(),
                 record.value(QStringLiteral("walletBalanceAfter")).toDouble());

        // Listed first, journaled, and its trades are never locked again.
        QCOMPARE(get(QStringLiteral("/settlements?")).toArray().first().toObject().value("id").toInteger(), id);
        bool journaled = false;
        for (const QJsonValue &row : get(QStringLiteral("/audit/logs")).toArray())
            journaled |= row.toObject().value(QStringLiteral("action")).toString() == QLatin1String("SETTLEMENT_RUN") &&
                row.toObject().value(QStringLiteral("entityId")).toInteger() == id;
        QVERIFY(journaled);
        // A second run still gives a record although nothing is left to settle, but it locks no
        // trade and its result is 0. Otherwise the same profit or loss would be booked twice.
        const QJsonObject again = runOne(runBody(QJsonArray{101}, QStringLiteral("FULL")));
        QVERIFY(archiveOf(again.value(QStringLiteral("id")).toInteger()).isEmpty());
        QCOMPARE(again.value(QStringLiteral("floatingPnlSettled")).toDouble(), 0.0);
    }

    // Unlike a FULL run, this type settles the profit or loss of open positions and leaves them
    // open. Their quantities stay the same, and their average price moves to the settlement price,
    // so that later results count from there.
    void openPositionsRunKeepsTheExposure()
    {
        // Keyed by symbol, which works because this client holds two positions in different
        // symbols. The size check would fail if two of them shared one.
        QMap<QString, double> held;
        for (const QJsonValue &row : get(QStringLiteral("/positions/client/102")).toArray())
            held.insert(row.toObject().value(QStringLiteral("symbol")).toString(),
                        row.toObject().value(QStringLiteral("netQuantity")).toDouble());
        QCOMPARE(held.size(), 2);
        // With today the 20th in India, the range runs from the 6th at 00:00:00 to the 13th at
        // 23:59:59.
        const QString from = istText(14, "00:00:00");
        const QString to = istText(7, "23:59:59");
        const QJsonObject record =
            runOne(runBody(QJsonArray{102}, QStringLiteral("OPEN_POSITIONS"), false, false, from, to));
        QVERIFY(!record.isEmpty());
        // The record keeps only the days of the range, without the times that were sent.
        QCOMPARE(record.value(QStringLiteral("weekStart")).toString(), from.left(10));
        QCOMPARE(record.value(QStringLiteral("weekEnd")).toString(), to.left(10));

        // The same positions, now at the price they were settled at.
        const QJsonArray trades = archiveOf(record.value(QStringLiteral("id")).toInteger());
        QMap<QString, double> settledAt;
        // The settled positions are the last held.size() rows of the archive, and their exit price
        // is the price they were settled at.
        for (qsizetype i = trades.size() - held.size(); i < trades.size(); ++i)
            settledAt.insert(trades.at(i).toObject().value(QStringLiteral("symbol")).toString(),
                             trades.at(i).toObject().value(QStringLiteral("exitPrice")).toDouble());
        // The rows before those are trades closed earlier, and only they have to fall within the
        // requested dates.
        for (qsizetype i = 0; i < trades.size() - held.size(); ++i) {
            const QString closed = trades.at(i).toObject().value(QStringLiteral("closeTime")).toString();
            // This compares text, not dates. A time on the first day, such as 2025-12-06T10:00:00,
            // is longer than the bare 2025-12-06 and so sorts after it, while the upper bound
            // needs the time of day to include the last day.
            QVERIFY2(closed >= from.left(10) && closed <= to.left(10) + QStringLiteral("T23:59:59"),
                     qPrintable(closed));
        }
        const QJsonArray after = get(QStringLiteral("/positions/client/102")).toArray();
        QCOMPARE(after.size(), held.size());
        for (const QJsonValue &value : after) {
            const QJsonObject row = value.toObject();
            const QString symbol = row.value(QStringLiteral("symbol")).toString();
            QCOMPARE(row.value(QStringLiteral("netQuantity")).toDouble(), held.value(symbol));
            QCOMPARE(row.value(QStringLiteral("averagePrice")).toDouble(), settledAt.value(symbol));
        }
    }

    void lossBeyondTheWalletTakesTheCredit()
    {
        // client7: EQUITY_BASED policy, wallet 20,000 and credit 10,000; a short sold at 1 loses far more.
        const auto traded = broker().api("POST", QStringLiteral("/manual-trade/execute"),
                                         QJsonObject{{"clientId", 107},
                                                     {"symbol", "SBIN"},
                                                     {"exchange", "NSE"},
                                                     {"side", "SELL"},
                                                     {"amount", 100},
                                                     {"isLot", false},
                                                     {"price", 1}},
                                         m_tokens.value("admin"));
        QCOMPARE(traded.status, 200);
        // Read after the trade and before the run, so these are the balances the settlement starts
        // from.
        const QJsonObject risk = get(QStringLiteral("/risk/client/107")).toObject();
        const double wallet = risk.value(QStringLiteral("walletBalance")).toDouble();
        const double credit = risk.value(QStringLiteral("creditBalance")).toDouble();
        QVERIFY(credit > 0);

        const QJsonObject record = runOne(runBody(QJsonArray{107}, QStringLiteral("FULL")));
        const double settled = record.value(QStringLiteral("floatingPnlSettled")).toDouble();
        // Makes sure the case is really reached. A short of 100 sold at 1 loses 100 for each unit
        // the price stands above 1, so wallet and credit of 30,000 together are used up once the
        // price is above 301.
        QVERIFY(wallet + settled + credit < 0);
        // The loss is larger than wallet and credit together, so the whole credit is used, and the
        // credit balance checked below ends at 0.
        QCOMPARE(record.value(QStringLiteral("adjustmentAmount")).toDouble(), credit);
        // The credit goes into the wallet and what is still missing stays as a negative balance. A
        // loss of 70,000, for example, would leave 20,000 - 70,000 + 10,000 = -40,000.
        QVERIFY(qAbs(record.value(QStringLiteral("walletBalanceAfter")).toDouble() - (wallet + settled + credit)) <
                0.015);
        const QJsonObject after = get(QStringLiteral("/risk/client/107")).toObject();
        QCOMPARE(after.value(QStringLiteral("creditBalance")).toDouble(), 0.0);
        QStringList types;
        for (const QJsonValue &entry : entriesOf(107, record.value(QStringLiteral("id")).toInteger()))
            types.append(entry.toObject().value(QStringLiteral("type")).toString());
        // Sorted so that the test checks which entries were booked and not the order in which the
        // ledger lists them. Using the credit makes three entries here, where the plain run of
        // client 101 made one.
        types.sort();
        QCOMPARE(types, (QStringList{"CREDIT_OUT", "WEEKLY_SETTLEMENT", "WEEKLY_SETTLEMENT"}));
    }

    void runStaysWithinReach()
    {
        // dealer2 given the right to run settlements reaches its own clients only.
        const QString admin = m_tokens.value("admin");
        QCOMPARE(broker()
                     .api("POST", QStringLiteral("/roles"),
                          QJsonObject{{"name", "SETTLEMENT_DESK"},
                                      {"permissions", QJsonArray{"SETTLEMENT_READ", "SETTLEMENT_MANAGE"}}},
                          admin)
                     .status,
                 200);
        // The DEALER role is sent along with the new one, because the body names the full set of
        // roles dealer2 is meant to have.
        QCOMPARE(broker()
                     .api("PUT", QStringLiteral("/users/4"),
                          QJsonObject{{"roles", QJsonArray{"DEALER", "SETTLEMENT_DESK"}}}, admin)
                     .status,
                 200);
        // Signed in only after the role is assigned, so the token comes from a login that already
        // has the new rights.
        const QString dealer2 = broker().login(QStringLiteral("dealer2"), QStringLiteral("Dealer@123"));
        const qsizetype listed = get(QStringLiteral("/settlements?")).toArray().size();

        // Client 112 is within dealer2's reach and 101 is not. The run is all or nothing: the
        // message names 101, and the unchanged number of settlements shows that 112 was not
        // settled either.
        auto reply = broker().api("POST", QStringLiteral("/settlements/run-bulk"),
                                  runBody(QJsonArray{112, 101}, QStringLiteral("FULL")), dealer2);
        QCOMPARE(reply.status, 404);
        QVERIFY(reply.message().contains(QStringLiteral("101")));
        QCOMPARE(get(QStringLiteral("/settlements?")).toArray().size(), listed);

        // The same request without client 101 goes through, which shows that the 404 came from
        // that client and not from a missing right.
        reply = broker().api("POST", QStringLiteral("/settlements/run-bulk"),
                             runBody(QJsonArray{112}, QStringLiteral("FULL")), dealer2);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.data().toArray().first().toObject().value(QStringLiteral("processedBy")).toString(),
                 QStringLiteral("dealer2"));
        QCOMPARE(get(QStringLiteral("/settlements?")).toArray().size(), listed + 1);
    }

    // manager1 may read settlements, as dealerListsItsOwnClients shows, so its row proves that
    // reading does not include running.
    void runNeedsSettlementManage_data()
    {
        QTest::addColumn<QString>("who");
        QTest::newRow("dealer") << "dealer1";
        QTest::newRow("manager with SETTLEMENT_READ only") << "manager1";
        QTest::newRow("client") << "client1";
    }

    // Client 104 is not settled by any other test here, so its positions can be compared before
    // and after the refused run.
    void runNeedsSettlementManage()
    {
        QFETCH(QString, who);
        const QJsonArray before = get(QStringLiteral("/positions/client/104")).toArray();
        const auto reply = broker().api("POST", QStringLiteral("/settlements/run-bulk"),
                                        runBody(QJsonArray{104}, QStringLiteral("FULL")), m_tokens.value(who));
        QCOMPARE(reply.status, 403);
        QCOMPARE(get(QStringLiteral("/positions/client/104")).toArray().size(), before.size());
    }
};

// Runs without a display. The moc include that follows is needed because the Q_OBJECT class is
// defined in this .cpp file.
QTEST_GUILESS_MAIN(TestSettlementEndpoints)
#include "tst_settlementendpoints.moc"
