// The Account History endpoints over REST: the seeded history, period and paging of the six history reads,
// staff corrections and deletions with their balance effects and audit entries, and every refusal.

#include "demobrokerprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {
// Drives a live broker process through requests and checks both its answers and the state it holds
// afterwards. One process serves the whole run, so what one test changes is still changed for the
// tests after it. Tests of successful changes work out the expected balance from records read
// beforehand and compare it with the wallet the broker then reports. Refused changes are framed by
// two snapshots that must be equal. Table rows name records by placeholders such as {trade}, which
// are swapped for real ids just before sending.
const QJsonValue kNoBody(QJsonValue::Undefined);

// Lets JSON bodies be written with single quotes instead of escaped double ones. Every apostrophe
// is replaced, so a body passed through here cannot contain a literal one.
QByteArray q(const char *text)
{
    return QByteArray(text).replace('\'', '"');
}

/// The list of a list or page answer.
QJsonArray rowsOf(const DemoBrokerProcess::Reply &reply)
{
    // A plain list is the data itself, while a page keeps its rows under "content". Data of
    // another shape gives an empty array rather than an error, so tests that rely on rows also
    // check the size or the status.
    const QJsonValue data = reply.data();
    return data.isArray() ? data.toArray() : data.toObject().value(QStringLiteral("content")).toArray();
}

bool hasDevanagari(const QString &text)
{
    // One character from the Devanagari block, U+0900 to U+097F, is enough, so mixed text with
    // digits or Latin letters passes too.
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0x0900 && c.unicode() <= 0x097F; });
}

// Decides which of a client's two balances a ledger entry belongs to. Any type other than the two
// credit ones counts towards the wallet.
bool movesCredit(const QJsonObject &entry)
{
    const QString type = entry.value(QStringLiteral("type")).toString();
    return type == QLatin1String("CREDIT_IN") || type == QLatin1String("CREDIT_OUT");
}

// Serves both as the sign-in name and as the expected value in answers, so a single character
// damaged on the way in or out fails the comparison.
const QString kDevanagariClient = QStringLiteral("श्रीनिवासरामानुजन_वेंकटसुब्रमण्यम_अय्यंगार");
} // namespace

class TestHistory : public QObject
{
    Q_OBJECT

private:
    // Set in initTestCase and released in cleanupTestCase; broker() dereferences it unchecked, so
    // the helpers below work only between those two.
    std::unique_ptr<DemoBrokerProcess> m_broker;
    // Session tokens obtained once in initTestCase. The admin one also serves the helper reads, so
    // a test can look at a client's state whatever user it is testing.
    QString m_admin;
    QString m_client;
    // The keys include their braces, as in "{trade}", so a plain replace cannot hit the same word
    // elsewhere in a path or body.
    QHash<QString, QString> m_ids; // placeholders of client 101's records: trade, order, entry, pnl

    DemoBrokerProcess &broker() { return *m_broker; }
    DemoBrokerProcess::Reply get(const QString &path, const QString &token)
    {
        // The undefined JSON value stands for a request without a body, unlike null, which is a
        // JSON value of its own.
        return broker().api("GET", path, kNoBody, token);
    }
    QJsonArray trades(qint64 client)
    {
        return rowsOf(get(QStringLiteral("/history/trades/client/%1").arg(client), m_admin));
    }
    QJsonArray ledger(qint64 client)
    {
        return rowsOf(get(QStringLiteral("/transactions/client/%1").arg(client), m_admin));
    }
    QJsonObject clientRecord(qint64 client)
    {
        return get(QStringLiteral("/clients/%1").arg(client), m_admin).data().toObject();
    }
    double wallet(qint64 client) { return clientRecord(client).value(QStringLiteral("walletBalance")).toDouble(); }

    /// What a refused request could have changed for a client: its money and its three history lists.
    QByteArray snapshot(qint64 client)
    {
        // The object keeps its keys sorted, so equal states give equal bytes and one comparison
        // covers everything. The audit log enters only as its number of rows and is not limited to
        // this client: a sign-in between two snapshots would add an entry and make them differ.
        const QJsonObject record = clientRecord(client);
        const QJsonObject state{
            {"wallet", record.value("walletBalance")},
            {"credit", record.value("creditBalance")},
            {"trades", trades(client)},
            {"orders", rowsOf(get(QStringLiteral("/orders/client/%1").arg(client), m_admin))},
            {"ledger", ledger(client)},
            {"audit", rowsOf(get(QStringLiteral("/audit/logs"), m_admin)).size()},
        };
        return QJsonDocument(state).toJson(QJsonDocument::Compact);
    }

    // Gives the first match in the order of the answer, or an empty object if nothing matches.
    // Callers use that: isEmpty() proves that a record is gone, and a field read from an empty
    // object yields a default that fails the comparison.
    QJsonObject firstOf(const QJsonArray &rows, const std::function<bool(const QJsonObject &)> &match)
    {
        for (const QJsonValue &row : rows) {
            if (match(row.toObject()))
                return row.toObject();
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        // Has to come before the sign-ins, which need a running broker. When a check fails in
        // initTestCase, Qt Test does not run the test slots, so they never work with missing
        // tokens or ids.
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_admin = broker().login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        m_client = broker().login(QStringLiteral("client1"), QStringLiteral("Client@123"));
        QVERIFY(!m_admin.isEmpty() && !m_client.isEmpty());

        const QJsonObject trade = trades(101).first().toObject();
        m_ids.insert(QStringLiteral("{trade}"), QString::number(trade.value("id").toInteger()));
        // A trade's orderRef holds the id of its opening order as text, so it can go straight into
        // an order path without another request.
        m_ids.insert(QStringLiteral("{order}"), trade.value("orderRef").toString());
        const QJsonArray entries = ledger(101);
        // A deposit is an entry that staff may correct, so the rows using {entry} are refused for
        // their bad values and not for the kind of entry.
        m_ids.insert(QStringLiteral("{entry}"),
                     QString::number(firstOf(entries, [](const QJsonObject &e) { return e.value("type") == "DEPOSIT"; })
                                         .value("id")
                                         .toInteger()));
        // A TRADE_PNL entry belongs to a trade. It is kept apart to show that such an entry can be
        // neither corrected nor deleted on its own.
        m_ids.insert(
            QStringLiteral("{pnl}"),
            QString::number(firstOf(entries, [](const QJsonObject &e) { return e.value("type") == "TRADE_PNL"; })
                                .value("id")
                                .toInteger()));
    }

    void cleanupTestCase() { m_broker.reset(); }

    // Qt Test runs slots in the order of their declaration, so this one sees the seeded data
    // before the later tests correct and delete records.
    void seededLedgerExplainsEveryBalance()
    {
        const QJsonArray clients = rowsOf(get(QStringLiteral("/clients"), m_admin));
        QVERIFY(clients.size() >= 32);
        QSet<QString> typesOfClient1;
        for (const QJsonValue &value : clients) {
            const QJsonObject client = value.toObject();
            const qint64 id = client.value("id").toInteger();
            double walletSum = 0;
            double creditSum = 0;
            const QJsonArray entries = ledger(id);
            QVERIFY2(entries.size() > 10, qPrintable(client.value("username").toString()));
            // The conditional picks the sum to add to, and amounts carry their own sign. With a
            // deposit of 1000, a withdrawal of -200 and a CREDIT_IN of 50, walletSum ends at 800
            // and creditSum at 50.
            for (const QJsonValue &entry : entries) {
                (movesCredit(entry.toObject()) ? creditSum : walletSum) += entry.toObject().value("amount").toDouble();
                if (id == 101)
                    typesOfClient1.insert(entry.toObject().value("type").toString());
            }
            // Adding many doubles leaves tiny errors, so the balances need only agree to within
            // half of the second decimal.
            QVERIFY2(std::abs(walletSum - client.value("walletBalance").toDouble()) < 0.005,
                     qPrintable(QStringLiteral("%1: %2 vs %3")
                                    .arg(id)
                                    .arg(walletSum, 0, 'f', 2)
                                    .arg(client.value("walletBalance").toDouble(), 0, 'f', 2)));
            QVERIFY2(std::abs(creditSum - client.value("creditBalance").toDouble()) < 0.005,
                     qPrintable(QString::number(id)));
            QVERIFY2(!trades(id).isEmpty(), qPrintable(QString::number(id)));
        }
        // Client 101 must have at least one entry of each listed type, so that its history shows
        // every kind of row named here.
        for (const char *type : {"DEPOSIT", "WITHDRAWAL", "CREDIT_IN", "CREDIT_OUT", "ADJUSTMENT",
                                 "NEGATIVE_BALANCE_PROTECTION", "WEEKLY_SETTLEMENT", "TRADE_PNL", "BROKERAGE"})
            QVERIFY2(typesOfClient1.contains(QLatin1String(type)), type);
    }

    void seededClosedTradesNameTheirFilledOrder()
    {
        // Read once outside the loop, since each trade is matched against the same list.
        const QJsonArray orders = rowsOf(get(QStringLiteral("/orders/client/102"), m_admin));
        for (const QJsonValue &value : trades(102)) {
            const QJsonObject trade = value.toObject();
            // The order id is a number and orderRef is text, so the id is converted before
            // comparing. Without a match the result is an empty object, whose empty status fails
            // the FILLED check.
            const QJsonObject opening = firstOf(orders, [&](const QJsonObject &o) {
                return QString::number(o.value("id").toInteger()) == trade.value("orderRef").toString();
            });
            QCOMPARE(opening.value("status").toString(), QStringLiteral("FILLED"));
            // The times are compared as text. This works because ISO date-times of one fixed
            // layout sort in the order of time.
            QVERIFY(trade.value("openTime").toString() <= trade.value("closeTime").toString());
            QVERIFY(trade.value("entryPrice").toDouble() > 0 && trade.value("exitPrice").toDouble() > 0);
        }
    }

    void devanagariClientReadsItsHistory()
    {
        const QString token = broker().login(kDevanagariClient, QStringLiteral("Client@123"));
        QVERIFY(!token.isEmpty());
        // Signing in shows that the name was understood; reading it back shows that it also
        // returns unchanged in an answer.
        QCOMPARE(get(QStringLiteral("/trader/me"), token).data().toObject().value("username").toString(),
                 kDevanagariClient);
        const QJsonArray entries = rowsOf(get(QStringLiteral("/trader/transactions"), token));
        const QJsonObject deposit = firstOf(entries, [](const QJsonObject &e) { return e.value("type") == "DEPOSIT"; });
        // The description is checked as well as the name, because it is separate text that could
        // lose its characters on its own.
        QVERIFY(hasDevanagari(deposit.value("description").toString()));
        QCOMPARE(deposit.value("clientUsername").toString(), kDevanagariClient);
        QVERIFY(hasDevanagari(rowsOf(get(QStringLiteral("/trader/history/trades"), token))
                                  .first()
                                  .toObject()
                                  .value("description")
                                  .toString()));
    }

    // Each of the three histories is read by two routes: the client's own, where the token says
    // whose records are meant, and the staff one, which names client 101 in the path. Trades are
    // filtered and sorted by closeTime, orders and ledger entries by createdAt.
    void periodAndPaging_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QString>("timeField");
        QTest::newRow("client trades") << "/trader/history/trades" << false << "closeTime";
        QTest::newRow("client orders") << "/trader/orders" << false << "createdAt";
        QTest::newRow("client ledger") << "/trader/transactions" << false << "createdAt";
        QTest::newRow("staff trades") << "/history/trades/client/101" << true << "closeTime";
        QTest::newRow("staff orders") << "/orders/client/101" << true << "createdAt";
        QTest::newRow("staff ledger") << "/transactions/client/101" << true << "createdAt";
    }

    void periodAndPaging()
    {
        QFETCH(QString, path);
        QFETCH(bool, staff);
        QFETCH(QString, timeField);
        const QString token = staff ? m_admin : m_client;
        // A page far larger than the history brings all rows in one answer, which then serves as
        // the reference for the filtered and paged reads.
        const QJsonArray all = rowsOf(get(path + QStringLiteral("?page=0&size=10000"), token));
        // The period below leaves out about three rows at each end. With 13 rows, indexes 3 to 9
        // remain, which is seven: enough for a full first page of five and a start on the second.
        QVERIFY(all.size() > 12);
        for (qsizetype i = 1; i < all.size(); ++i) // newest first
            QVERIFY(all.at(i - 1).toObject().value(timeField).toString() >=
                    all.at(i).toObject().value(timeField).toString());

        // both ends inclusive, Indian wall time as the broker writes it
        const QString end = all.at(3).toObject().value(timeField).toString();
        // The rows run from newest to oldest, so the later bound comes from near the front of the
        // list and the earlier one from near its end.
        const QString start = all.at(all.size() - 4).toObject().value(timeField).toString();
        // Filtered by time instead of sliced by index, because rows may share a time. If rows 2
        // and 3 closed in the same second, the inclusive end takes both in, and a slice starting
        // at 3 would miss one.
        QJsonArray expected;
        for (const QJsonValue &row : all) {
            const QString at = row.toObject().value(timeField).toString();
            if (at >= start && at <= end)
                expected.append(row);
        }
        const QString period = QStringLiteral("startDate=%1&endDate=%2").arg(start, end);
        const auto first = get(path + QStringLiteral("?") + period + QStringLiteral("&page=0&size=5"), token);
        QCOMPARE(first.status, 200);
        const QJsonObject page = first.data().toObject();
        // The total counts the rows of the whole period, not the five on this page.
        QCOMPARE(page.value("totalElements").toInt(), expected.size());
        // Integer division rounded up: 7 rows give 11 / 5 = 2 pages, 10 rows give 14 / 5 = 2, and
        // 11 rows give 15 / 5 = 3.
        QCOMPARE(page.value("totalPages").toInt(), int((expected.size() + 4) / 5));
        QCOMPARE(page.value("content").toArray(),
                 QJsonArray({expected[0], expected[1], expected[2], expected[3], expected[4]}));
        const QJsonArray second = get(path + QStringLiteral("?") + period + QStringLiteral("&page=1&size=5"), token)
                                      .data()
                                      .toObject()
                                      .value("content")
                                      .toArray();
        // Pages count from 0, so page 1 of size 5 starts at index 5, with no row repeated or
        // skipped at the join.
        QCOMPARE(second.first(), expected.at(5));
        // A page larger than the result returns the period's rows and nothing else, in the same
        // order as the unfiltered read.
        QCOMPARE(rowsOf(get(path + QStringLiteral("?") + period + QStringLiteral("&page=0&size=500"), token)),
                 expected);
    }

    void malformedPeriodIsRefused_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("words") << "startDate=last-week";
        QTest::newRow("month 13") << "startDate=2026-13-01T00:00:00";
        QTest::newRow("hour 25") << "endDate=2026-12-01T25:00:00";
        QTest::newRow("slashes") << "endDate=01/12/2026";
    }

    void malformedPeriodIsRefused()
    {
        QFETCH(QString, query);
        // Both paths get the same bad query, so the refusal is shown for trades as well as for
        // ledger entries.
        for (const QString &path : {QStringLiteral("/trader/history/trades"), QStringLiteral("/trader/transactions")}) {
            const auto reply = get(path + QStringLiteral("?") + query, m_client);
            QCOMPARE(reply.status, 400);
            // The part before "=" is the parameter's name, so for "endDate=01/12/2026" the message
            // has to contain "endDate". The caller learns which end of the period was wrong.
            QVERIFY2(reply.message().contains(query.section(QLatin1Char('='), 0, 0)), qPrintable(reply.message()));
        }
    }

    void tradeCorrectionMovesBalanceAndIsAudited()
    {
        const QJsonObject trade = trades(102).at(2).toObject();
        const qint64 id = trade.value("id").toInteger();
        const double before = wallet(102);
        const double quantity = trade.value("quantity").toDouble();
        const double entry = trade.value("entryPrice").toDouble();
        // Only the exit price is changed. For 5 units bought, 10 more per unit adds 50 to the
        // result; for 5 units sold it takes 50 away.
        const double exit = trade.value("exitPrice").toDouble() + 10;
        const double sign = trade.value("side") == "SELL" ? -1 : 1;
        // Rounded to two decimals by scaling: 12.346 becomes 1234.6, then 1235, then 12.35. A sale
        // earns when the price falls, hence the sign.
        const double pnl = std::round((exit - entry) * quantity * sign * 100) / 100;
        // Brokerage is sent back as it was, so the wallet may move by the change in profit alone.
        // The opening time goes out as createdAt with ".000" added, which is the same moment in
        // the form with milliseconds.
        const QJsonObject body{{"quantity", quantity},
                               {"price", entry},
                               {"exitPrice", exit},
                               {"side", trade.value("side")},
                               {"brokerage", trade.value("brokerage")},
                               {"description", "Exit price per exchange confirmation"},
                               {"createdAt", trade.value("openTime").toString() + ".000"},
                               {"reason", "History Update"}};
        // signed in first: the sign-in is journaled too, and the correction must be the newest entry
        const QString manager = broker().login(QStringLiteral("manager1"), QStringLiteral("Manager@123"));
        const auto reply =
            broker().api("POST", QStringLiteral("/dealer/history/trade/%1/update").arg(id), body, m_admin);
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.success());
        // The body carries no profit figure, so this value has to be worked out by the broker from
        // the corrected prices.
        QCOMPARE(reply.data().toObject().value("realizedPnL").toDouble(), pnl);
        QCOMPARE(reply.data().toObject().value("exitPrice").toDouble(), exit);
        // The old profit is already in the wallet, so only the difference may be booked. If the
        // result goes from 120 to 170, the wallet rises by 50, not by 170.
        const double moved = pnl - trade.value("realizedPnL").toDouble();
        QVERIFY(std::abs(wallet(102) - (before + moved)) < 0.005);

        // The log lists the newest entry first. Reading it adds no entry, so the correction is
        // still on top when the manager reads the log below.
        const QJsonObject audit = rowsOf(get(QStringLiteral("/audit/logs"), m_admin)).first().toObject();
        QCOMPARE(audit.value("action").toString(), QStringLiteral("HISTORY_UPDATE"));
        QCOMPARE(audit.value("userId").toString(), QStringLiteral("admin"));
        QCOMPARE(audit.value("entityId").toInteger(), id);
        QCOMPARE(audit.value("reason").toString(), QStringLiteral("History Update"));
        QVERIFY(audit.value("details").toString().contains(QStringLiteral("exitPrice: ")));
        QVERIFY(!audit.value("timestamp").toString().isEmpty());
        QVERIFY(!audit.value("module").toString().isEmpty());
        // The broker records the caller's address, and the test reaches it over the loopback
        // interface of the same machine.
        QCOMPARE(audit.value("ipAddress").toString(), QStringLiteral("127.0.0.1"));
        // a manager reads what concerns its own clients
        QCOMPARE(rowsOf(get(QStringLiteral("/audit/logs"), manager)).first().toObject().value("id"), audit.value("id"));
    }

    void bulkDeleteReversesTradeAndLedgerEntry()
    {
        // Both records are read before anything is deleted, because their amounts and ids are
        // needed for the checks after they have left the lists.
        const QJsonObject trade = trades(103).first().toObject();
        const QJsonObject deposit =
            firstOf(ledger(103), [](const QJsonObject &e) { return e.value("type") == "DEPOSIT"; });
        const double before = wallet(103);
        const auto deleted = broker().api(
            "POST", QStringLiteral("/dealer/history/trade/bulk-delete"),
            QJsonObject{{"ids", QJsonArray{trade.value("id")}}, {"reason", "Booked on the wrong account"}}, m_admin);
        QCOMPARE(deleted.status, 200);
        QCOMPARE(deleted.data().toObject().value("count").toInt(), 1);
        // Deleting a trade takes back its profit and returns the brokerage that was charged. From
        // a wallet of 1000, a profit of 50 and brokerage of 20 lead to 1000 - 50 + 20 = 970.
        const double afterTrade = before - trade.value("realizedPnL").toDouble() + trade.value("brokerage").toDouble();
        QVERIFY(std::abs(wallet(103) - afterTrade) < 0.005);

        const auto removed = broker().api(
            "POST", QStringLiteral("/dealer/history/transaction/bulk-delete"),
            QJsonObject{{"ids", QJsonArray{deposit.value("id")}}, {"reason", "Duplicate posting"}}, m_admin);
        QCOMPARE(removed.status, 200);
        // Starts from the balance left by the first deletion, so the two effects have to add up:
        // with 970 left, removing a deposit of 500 gives 470.
        QVERIFY(std::abs(wallet(103) - (afterTrade - deposit.value("amount").toDouble())) < 0.005);

        // An empty object from firstOf means that no row has the id any more, which shows the
        // deletion in the lists and not just in the balance.
        QVERIFY(
            firstOf(trades(103), [&](const QJsonObject &t) { return t.value("id") == trade.value("id"); }).isEmpty());
        QVERIFY(
            firstOf(ledger(103), [&](const QJsonObject &e) { return e.value("id") == deposit.value("id"); }).isEmpty());
        const QJsonArray audit = rowsOf(get(QStringLiteral("/audit/logs"), m_admin));
        // The ledger entry was deleted last, so it stands at index 0 and the trade at index 1. A
        // sign-in between the two deletions would shift these positions.
        QCOMPARE(audit.at(0).toObject().value("action").toString(), QStringLiteral("HISTORY_DELETE"));
        QCOMPARE(audit.at(0).toObject().value("reason").toString(), QStringLiteral("Duplicate posting"));
        QCOMPARE(audit.at(1).toObject().value("entityId"), trade.value("id"));

        // deleting it again is refused and changes nothing
        const QByteArray state = snapshot(103);
        // A trade that was already deleted answers 409, while an id that never existed answers 404
        // in the table below. The reversal must not be booked a second time.
        QCOMPARE(broker()
                     .api("POST", QStringLiteral("/dealer/history/trade/bulk-delete"),
                          QJsonObject{{"ids", QJsonArray{trade.value("id")}}, {"reason", "again"}}, m_admin)
                     .status,
                 409);
        QCOMPARE(snapshot(103), state);
    }

    // Each row gives a path, a raw body, the expected status and a fragment the message must
    // contain. The fragment is usually the name of the faulty field, which shows that the request
    // was refused for the intended reason and not for some other fault.
    void badInputChangesNothing_data()
    {
        QTest::addColumn<QString>("path");
        // Bytes and not a JSON value, since an empty or cut-off body could not be expressed as
        // one.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("mentions");
        auto row = [](const char *name, const char *path, const QByteArray &body, int status, const char *mentions) {
            QTest::newRow(name) << QString::fromLatin1(path) << body << status << QString::fromLatin1(mentions);
        };
        // Paths for the rows that test the fields of an existing record; with a valid id in place,
        // only the body can cause the refusal.
        const char *trade = "/dealer/history/trade/{trade}/update";
        const char *order = "/dealer/history/order/{order}/update";
        const char *entry = "/dealer/history/transaction/{entry}/update";
        row("unknown kind", "/dealer/history/position/{trade}/update", q("{'quantity':1,'reason':'x'}"), 404, "kind");
        row("unknown id", "/dealer/history/trade/99999999/update", q("{'quantity':1,'reason':'x'}"), 404, "not found");
        row("id not a number", "/dealer/history/trade/abc/update", q("{'quantity':1,'reason':'x'}"), 400, "abc");
        row("empty body", trade, "", 400, "body");
        row("malformed JSON", trade, q("{'quantity':"), 400, "Malformed");
        row("zero quantity", trade, q("{'quantity':0,'reason':'x'}"), 400, "quantity");
        row("negative quantity", trade, q("{'quantity':-5,'reason':'x'}"), 400, "quantity");
        row("quantity as words", trade, q("{'quantity':'ten','reason':'x'}"), 400, "quantity");
        row("quantity NaN", trade, q("{'quantity':'NaN','reason':'x'}"), 400, "quantity");
        // 1e300 is valid JSON and fits in a double, so parsing alone does not stop it; the size of
        // the quantity has to be checked.
        row("quantity absurd", trade, q("{'quantity':1e300,'reason':'x'}"), 400, "quantity");
        row("zero entry price", trade, q("{'price':0,'reason':'x'}"), 400, "price");
        row("exit price as a list", trade, q("{'exitPrice':[1],'reason':'x'}"), 400, "exitPrice");
        row("unknown side", trade, q("{'side':'HOLD','reason':'x'}"), 400, "side");
        row("negative brokerage", trade, q("{'brokerage':-20,'reason':'x'}"), 400, "brokerage");
        row("bad date", trade, q("{'createdAt':'yesterday','reason':'x'}"), 400, "createdAt");
        row("date in the future", trade, q("{'createdAt':'2099-01-01T10:00:00.000','reason':'x'}"), 400, "future");
        // Three blanks count as no reason, just like the missing field in the next row.
        row("blank reason", trade, q("{'quantity':1,'reason':'   '}"), 400, "reason");
        row("no reason", trade, q("{'quantity':1}"), 400, "reason");
        row("negative order price", order, q("{'price':-1,'reason':'x'}"), 400, "price");
        row("exit price on an order", order, q("{'exitPrice':100,'reason':'x'}"), 400, "exitPrice");
        // For ledger entries the "side" field carries the entry type. TRADE_PNL is a real type,
        // but staff may not assign it.
        row("system ledger type", entry, q("{'side':'TRADE_PNL','reason':'x'}"), 400, "side");
        // For ledger entries "quantity" carries the amount, which is why the message is expected
        // to speak of the amount.
        row("zero amount", entry, q("{'quantity':0,'reason':'x'}"), 400, "amount");
        // The values here are acceptable; the conflict is that the entry belongs to a trade, so
        // the answer is 409 and not 400.
        row("entry of a trade", "/dealer/history/transaction/{pnl}/update", q("{'quantity':5,'reason':'x'}"), 409,
            "trade");
        const char *deleteTrades = "/dealer/history/trade/bulk-delete";
        row("delete: no ids", deleteTrades, q("{'reason':'x'}"), 400, "ids");
        row("delete: ids not a list", deleteTrades, q("{'ids':'{trade}','reason':'x'}"), 400, "ids");
        row("delete: empty ids", deleteTrades, q("{'ids':[],'reason':'x'}"), 400, "ids");
        // The id itself exists but arrives as text, and ids have to be JSON numbers.
        row("delete: id as text", deleteTrades, q("{'ids':['{trade}'],'reason':'x'}"), 400, "ids");
        row("delete: fractional id", deleteTrades, q("{'ids':[1.5],'reason':'x'}"), 400, "ids");
        row("delete: blank reason", deleteTrades, q("{'ids':[{trade}],'reason':' '}"), 400, "reason");
        // The first id is good and could be deleted alone. The unchanged snapshot shows that one
        // unknown id stops the whole request before anything is removed.
        row("delete: unknown id among good", deleteTrades, q("{'ids':[{trade},99999999],'reason':'x'}"), 404,
            "not found");
        // The kind is "trade" in the singular, so the plural in this path is unknown even though
        // the body is valid.
        row("delete: unknown kind", "/dealer/history/trades/bulk-delete", q("{'ids':[{trade}],'reason':'x'}"), 404,
            "kind");
        row("delete: entry of a trade", "/dealer/history/transaction/bulk-delete", q("{'ids':[{pnl}],'reason':'x'}"),
            409, "trade");
    }

    void badInputChangesNothing()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, mentions);
        // Works on the copies fetched for this row, so the table stays as written. If the trade's
        // id were 57, "[{trade}]" would become "[57]"; a row without placeholders passes through
        // unchanged.
        for (auto it = m_ids.cbegin(); it != m_ids.cend(); ++it) {
            path.replace(it.key(), it.value());
            body.replace(it.key().toLatin1(), it.value().toLatin1());
        }
        // Client 101 owns the records behind the placeholders, so damage done by a refused request
        // would show here.
        const QByteArray before = snapshot(101);
        // Sends the bytes exactly as given, so that malformed JSON reaches the broker; api() takes
        // a JSON value and could not carry it.
        const auto reply = broker().request("POST", broker().apiUrl() + path, body, m_admin);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.success(), false);
        QVERIFY2(reply.message().contains(mentions, Qt::CaseInsensitive), qPrintable(reply.message()));
        QCOMPARE(snapshot(101), before);
    }

    void permissionRefused_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        // Both bodies are well formed and point at existing records, so the refusal has to come
        // from the user's missing permission.
        const QByteArray update = q("{'quantity':1,'reason':'x'}");
        const QByteArray remove = q("{'ids':[{trade}],'reason':'x'}");
        QTest::newRow("dealer: update") << "dealer1"
                                        << "Dealer@123"
                                        << "/dealer/history/trade/{trade}/update" << update;
        QTest::newRow("dealer: delete") << "dealer1"
                                        << "Dealer@123"
                                        << "/dealer/history/trade/bulk-delete" << remove;
        // The manager may correct history but not delete it, so only deletion is tried for this
        // user.
        QTest::newRow("manager: delete") << "manager1"
                                         << "Manager@123"
                                         << "/dealer/history/trade/bulk-delete" << remove;
        QTest::newRow("risk desk: update") << "riskdesk"
                                           << "Dealer@123"
                                           << "/dealer/history/order/{order}/update" << update;
        QTest::newRow("client: update") << "client1"
                                        << "Client@123"
                                        << "/dealer/history/trade/{trade}/update" << update;
        // The empty body makes the test send a GET, since this row is about reading the log and
        // not about changing a record.
        QTest::newRow("risk desk: audit") << "riskdesk"
                                          << "Dealer@123"
                                          << "/audit/logs" << QByteArray();
    }

    void permissionRefused()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        for (auto it = m_ids.cbegin(); it != m_ids.cend(); ++it) {
            path.replace(it.key(), it.value());
            body.replace(it.key().toLatin1(), it.value().toLatin1());
        }
        // The sign-in adds an audit entry of its own, so it has to come before the first snapshot;
        // otherwise the two would differ by that entry.
        const QString token = broker().login(login, password);
        const QByteArray before = snapshot(101);
        const auto reply = broker().request(body.isEmpty() ? "GET" : "POST", broker().apiUrl() + path, body, token);
        QCOMPARE(reply.status, 403);
        QVERIFY2(reply.message().contains(QLatin1String("Access denied")), qPrintable(reply.message()));
        QCOMPARE(snapshot(101), before);
    }

    void clientOutsideHierarchyIsRefused()
    {
        // manager1 may correct (HISTORY_UPDATE) and is given deletion too, within its own dealers' clients
        QCOMPARE(broker()
                     .api("POST", QStringLiteral("/roles"),
                          QJsonObject{{"name", "HISTORY_DESK"}, {"permissions", QJsonArray{"HISTORY_DELETE"}}}, m_admin)
                     .status,
                 200);
        // The list sent here names MANAGER along with the new role, so that manager1 keeps its
        // existing rights and gains deletion. The change stays in place for the rest of the run.
        QCOMPARE(broker()
                     .api("PUT", QStringLiteral("/users/2"),
                          QJsonObject{{"roles", QJsonArray{"MANAGER", "HISTORY_DESK"}}}, m_admin)
                     .status,
                 200);
        // Signed in after the roles were changed, so the session begins with both of them, and
        // before the snapshots, because a sign-in is journaled.
        const QString manager = broker().login(QStringLiteral("manager1"), QStringLiteral("Manager@123"));
        const QString outside = QString::number(trades(123).first().toObject().value("id").toInteger()); // standalone
        const QString inside = QString::number(trades(104).first().toObject().value("id").toInteger());  // dealer1's

        const QByteArray before = snapshot(123);
        const QByteArray insideBefore = snapshot(104);
        const auto update = broker().api("POST", QStringLiteral("/dealer/history/trade/%1/update").arg(outside),
                                         QJsonObject{{"quantity", 1}, {"reason", "x"}}, manager);
        // The manager holds the permission to correct, so this refusal is about whose client it
        // is. The answer is 404, as for an id that does not exist, and not the 403 of a missing
        // permission.
        QCOMPARE(update.status, 404);
        // One reachable and one unreachable trade go in a single request. The reachable one comes
        // first, so a broker deleting ids one by one would already have removed it when it met the
        // second. The ids are turned back into numbers, because text ids are refused.
        const auto both = broker().api(
            "POST", QStringLiteral("/dealer/history/trade/bulk-delete"),
            QJsonObject{{"ids", QJsonArray{inside.toLongLong(), outside.toLongLong()}}, {"reason", "x"}}, manager);
        QCOMPARE(both.status, 404);
        // The message has to name the id that caused the refusal, so the caller can tell which of
        // the two to leave out.
        QVERIFY(both.message().contains(outside));
        QCOMPARE(snapshot(123), before);
        // The reachable client must be untouched as well: the deletion happens for all ids or for
        // none.
        QCOMPARE(snapshot(104), insideBefore);
        // Reading follows the same limit as changing, so the manager cannot list this client's
        // trades either.
        QCOMPARE(get(QStringLiteral("/history/trades/client/123"), manager).status, 404);

        // within reach the same calls go through
        QCOMPARE(broker()
                     .api("POST", QStringLiteral("/dealer/history/trade/bulk-delete"),
                          QJsonObject{{"ids", QJsonArray{inside.toLongLong()}}, {"reason", "x"}}, manager)
                     .status,
                 200);
    }
};

// Runs the tests under a core application without a graphical interface, so no display is needed.
QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
