// The broker's script table in the demo broker: pages by search, exchange and status, adding, changing and deleting
// scripts one by one and in bulk, deactivating the expired ones, who may do it, and the audit entries each change
// leaves.

#include "demobrokerprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrlQuery>

namespace {

// Stands for a request without a body, and is the default in api() below.
const QJsonValue kNoBody(QJsonValue::Undefined);

// A body the broker accepts, with limits that agree: 1 lot of 100 is the least quantity, 100, and
// 50 lots make the greatest, 5000. It has no id and no expiry; tests add or change fields from
// here.
QJsonObject script(const QString &symbol, const QString &exchange = QStringLiteral("MCX"))
{
    return QJsonObject{
        {"tradingsymbol", symbol}, {"exchange", exchange}, {"lotSize", 100}, {"minLot", 1}, {"maxLot", 50},
        {"minQty", 100},           {"maxQty", 5000},       {"active", true}};
}

} // namespace

// The tests share one broker and one script table, and some leave scripts behind: the two
// contracts of deactivateExpired stay. Each test therefore uses symbols of its own and searches by
// them, and reads totals fresh from the broker instead of assuming a number.
class TestScriptEndpoints : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    QString m_admin;
    QString m_manager; // reads scripts, may not change them

    // Sends as admin. Requests for another user go straight to m_broker->api with that user's
    // token.
    DemoBrokerProcess::Reply api(const QByteArray &method, const QString &path, const QJsonValue &body = kNoBody)
    {
        return m_broker->api(method, path, body, m_admin);
    }
    // The query is appended as it stands, so values in it must already be percent-encoded. A
    // refused query gives an object without the page fields, whose counts then read as 0.
    QJsonObject page(const QString &query) { return api("GET", QStringLiteral("/symbols?") + query).data().toObject(); }
    /// Adds a script and returns its record.
    QJsonObject add(const QJsonObject &body)
    {
        // A refusal becomes an empty object, whose id reads as 0. That is why callers check for an
        // id above 0 or for a filled object.
        const auto reply = api("POST", QStringLiteral("/symbols"), body);
        return reply.success() ? reply.data().toObject() : QJsonObject();
    }
    // The search also returns symbols that merely contain the text, so the exact, case-sensitive
    // comparison picks the right one. No status is given, so inactive scripts are found too. 5000
    // is the largest page the broker accepts, and the symbol must be within it.
    QJsonObject find(const QString &symbol)
    {
        // Encoding keeps characters such as & or a blank from breaking up the query. Its result is
        // plain ASCII, so fromLatin1 loses nothing.
        const QJsonArray rows =
            page(QStringLiteral("size=5000&search=") + QString::fromLatin1(QUrl::toPercentEncoding(symbol)))
                .value("content")
                .toArray();
        for (const QJsonValue &v : rows) {
            if (v.toObject().value("tradingsymbol").toString() == symbol)
                return v.toObject();
        }
        return {};
    }
    // Takes the first SCRIPTS entry and so relies on the log listing the newest entry first. In
    // the opposite order the checks after an update or a delete would keep finding the oldest
    // entry.
    QJsonObject lastScriptEntry()
    {
        for (const QJsonValue &v : api("GET", QStringLiteral("/audit/logs")).data().toArray()) {
            if (v.toObject().value("module").toString() == QLatin1String("SCRIPTS"))
                return v.toObject();
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_admin = m_broker->login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        m_manager = m_broker->login(QStringLiteral("manager1"), QStringLiteral("Manager@123"));
        QVERIFY(!m_admin.isEmpty() && !m_manager.isEmpty());
    }
    void cleanupTestCase() { m_broker.reset(); }

    void pagesCountTheWholeMatch()
    {
        const QJsonObject all = page(QStringLiteral("page=0&size=50&status=ALL"));
        const int total = all.value("totalElements").toInt();
        // With 50 rows or fewer there would be a single page, and the checks on the last page
        // would show little.
        QVERIFY(total > 50);
        QCOMPARE(all.value("content").toArray().size(), 50);
        // Integer division rounded up: 120 scripts give 169 / 50 = 3 pages, and exactly 100 give
        // 149 / 50 = 2.
        QCOMPARE(all.value("totalPages").toInt(), (total + 49) / 50);
        // Pages count from 0, so the last one is totalPages - 1. With 120 scripts that is page 2,
        // holding 120 - 100 = 20 rows. The status is left out here and must mean the same as ALL,
        // or the row count wouldn't fit the total.
        const QJsonObject last = page(QStringLiteral("page=%1&size=50").arg(all.value("totalPages").toInt() - 1));
        QCOMPARE(last.value("content").toArray().size(), total - 50 * (all.value("totalPages").toInt() - 1));
        QCOMPARE(page(QStringLiteral("page=0&size=5000")).value("content").toArray().size(), total);
        // A page past the end is answered with no rows and not with an error; only a negative page
        // is refused, as the rows of bad requests show.
        QCOMPARE(page(QStringLiteral("page=99&size=5000")).value("content").toArray().size(), 0);

        const QJsonObject mcx = page(QStringLiteral("size=5000&exchange=MCX"));
        // Makes sure that the loop below has rows to check.
        QVERIFY(mcx.value("totalElements").toInt() > 0);
        for (const QJsonValue &v : mcx.value("content").toArray())
            QCOMPARE(v.toObject().value("exchange").toString(), QStringLiteral("MCX"));
        // The lower-case search has to find the upper-case symbol, and the script itself has to
        // come first among the matches.
        const QJsonObject reliance = page(QStringLiteral("size=50&search=reliance"));
        QVERIFY(reliance.value("totalElements").toInt() >= 1);
        QCOMPARE(reliance.value("content").toArray().first().toObject().value("tradingsymbol").toString(),
                 QStringLiteral("RELIANCE"));
    }

    // The manager's read must succeed, so the 403 that follows is about writing and not about a
    // bad login. The last check looks as admin to see that nothing was stored.
    void readersMayNotWrite()
    {
        QCOMPARE(m_broker->api("GET", QStringLiteral("/symbols?size=50"), kNoBody, m_manager).status, 200);
        const auto reply =
            m_broker->api("POST", QStringLiteral("/symbols"), script(QStringLiteral("READERTRY")), m_manager);
        QCOMPARE(reply.status, 403);
        QVERIFY(find(QStringLiteral("READERTRY")).isEmpty());
    }

    void createUpdateDelete()
    {
        // Sent in lower case and stored in upper case; the lookups below need the stored form.
        const QJsonObject created = add(script(QStringLiteral("zincmini26jan")));
        QCOMPARE(created.value("tradingsymbol").toString(), QStringLiteral("ZINCMINI26JAN"));
        QCOMPARE(created.value("maxQty").toDouble(), 5000.0);
        const qint64 id = created.value("id").toInteger();
        QVERIFY(id > 0);
        QCOMPARE(lastScriptEntry().value("action").toString(), QStringLiteral("SYMBOL_CREATE"));
        // The symbol differs from the first request in its case, yet it counts as a duplicate
        // because the stored forms are the same.
        QCOMPARE(api("POST", QStringLiteral("/symbols"), script(QStringLiteral("ZINCMINI26JAN"))).status, 400);

        // An update sends the record as the broker returned it, with some fields replaced. The new
        // limits agree with each other: 200 lots of 75 make 15000.
        QJsonObject changed = created;
        changed.insert("lotSize", 75);
        changed.insert("maxLot", 200);
        changed.insert("maxQty", 15000);
        const auto put = api("PUT", QStringLiteral("/symbols/%1").arg(id), changed);
        QVERIFY2(put.success(), qPrintable(put.message()));
        const QJsonObject stored = find(QStringLiteral("ZINCMINI26JAN"));
        QCOMPARE(stored.value("lotSize").toDouble(), 75.0);
        QCOMPARE(stored.value("maxQty").toDouble(), 15000.0);
        // The update must leave the script's token as it was at creation.
        QCOMPARE(stored.value("instrumentToken"), created.value("instrumentToken"));
        const QJsonObject entry = lastScriptEntry();
        QCOMPARE(entry.value("action").toString(), QStringLiteral("SYMBOL_UPDATE"));

        QVERIFY(api("DELETE", QStringLiteral("/symbols/%1").arg(id)).success());
        QVERIFY(find(QStringLiteral("ZINCMINI26JAN")).isEmpty());
        // A repeated delete is told that the script is gone, and the newest audit entry must still
        // be the SYMBOL_DELETE.
        QCOMPARE(api("DELETE", QStringLiteral("/symbols/%1").arg(id)).status, 404);
        QCOMPARE(lastScriptEntry().value("action").toString(), QStringLiteral("SYMBOL_DELETE"));
    }

    void bulkUpdateAndDelete()
    {
        const qint64 a = add(script(QStringLiteral("BULKA"))).value("id").toInteger();
        const qint64 b = add(script(QStringLiteral("BULKB"))).value("id").toInteger();
        QVERIFY(a > 0 && b > 0);
        // Details holds just the fields to change, and they apply to both ids. The quantities
        // aren't worked out again from the new lot size: 50 lots of 25 would be 1250, but maxQty
        // stays at 5000.
        const auto reply =
            api("PUT", QStringLiteral("/symbols/bulk"),
                QJsonObject{{"ids", QJsonArray{a, b}}, {"details", QJsonObject{{"active", false}, {"lotSize", 25}}}});
        QVERIFY2(reply.success(), qPrintable(reply.message()));
        QVERIFY(!reply.message().isEmpty());
        for (const QString &symbol : {QStringLiteral("BULKA"), QStringLiteral("BULKB")}) {
            const QJsonObject s = find(symbol);
            QCOMPARE(s.value("active").toBool(), false);
            QCOMPARE(s.value("lotSize").toDouble(), 25.0);
            QCOMPARE(s.value("maxQty").toDouble(), 5000.0); // a bulk update leaves maxQty as it was
        }
        QCOMPARE(lastScriptEntry().value("action").toString(), QStringLiteral("SYMBOL_BULK_UPDATE"));
        // Counts inactive scripts whose text matches BULK, so another test must not leave one of
        // that name behind.
        const QJsonObject inactive = page(QStringLiteral("size=5000&status=INACTIVE&search=BULK"));
        QCOMPARE(inactive.value("totalElements").toInt(), 2);

        // The bulk delete takes a bare array of ids, while the bulk update takes an object with
        // ids and details.
        QVERIFY(api("DELETE", QStringLiteral("/symbols/bulk"), QJsonArray{a, b}).success());
        QVERIFY(find(QStringLiteral("BULKA")).isEmpty());
        QVERIFY(find(QStringLiteral("BULKB")).isEmpty());
        QCOMPARE(lastScriptEntry().value("action").toString(), QStringLiteral("SYMBOL_BULK_DELETE"));
    }

    // The two expiry dates lie far from the present on either side, so the outcome doesn't hang on
    // the day the test runs. The search for CONTRACT narrows the counts to these two scripts.
    void deactivateExpired()
    {
        QJsonObject old = script(QStringLiteral("OLDCONTRACT"));
        old.insert("expiry", "2020-01-30");
        QJsonObject later = script(QStringLiteral("LATERCONTRACT"));
        later.insert("expiry", "2099-01-30");
        QVERIFY(!add(old).isEmpty());
        QVERIFY(!add(later).isEmpty());
        // Of the two active contracts only the one past its expiry counts, which shows that the
        // filter looks at the date as well as the flag.
        QCOMPARE(page(QStringLiteral("size=5000&status=ACTIVE_EXPIRED&search=CONTRACT")).value("totalElements").toInt(),
                 1);
        // Names no scripts: the broker picks them by expiry. Other rows of the table may change
        // too, so the checks stay with the two contracts.
        const auto reply = api("POST", QStringLiteral("/symbols/deactivate-expired"));
        QVERIFY(reply.success());
        QVERIFY(!reply.message().isEmpty());
        QCOMPARE(find(QStringLiteral("OLDCONTRACT")).value("active").toBool(), false);
        QCOMPARE(find(QStringLiteral("LATERCONTRACT")).value("active").toBool(), true);
        QCOMPARE(
            page(QStringLiteral("size=5000&status=INACTIVE_EXPIRED&search=CONTRACT")).value("totalElements").toInt(),
            1);
        // EXPIRED goes by the date alone and still finds the contract after it was made inactive.
        QCOMPARE(page(QStringLiteral("size=5000&status=EXPIRED&search=CONTRACT")).value("totalElements").toInt(), 1);
        QCOMPARE(lastScriptEntry().value("action").toString(), QStringLiteral("SYMBOL_DEACTIVATE_EXPIRED"));
    }

    void badRequestsChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // Bodies are written with single quotes, which become double quotes here, so that the JSON
        // below needs no escapes. A body with a real apostrophe in its text can't be written this
        // way.
        auto row = [](const char *name, const char *method, const char *path, const char *body, int status) {
            QTest::newRow(name) << QByteArray(method) << QString::fromLatin1(path)
                                << QByteArray(body).replace('\'', '"') << status;
        };
        row("unknown status", "GET", "/symbols?status=SOMETIMES", "", 400);
        row("size above 5000", "GET", "/symbols?size=5001", "", 400);
        row("negative page", "GET", "/symbols?page=-1", "", 400);
        // One unknown id refuses the whole request. Script 1 exists, and the comparison in the
        // test shows that it wasn't changed on the way.
        row("bulk with an unknown id", "PUT", "/symbols/bulk", "{'ids':[1,999999],'details':{'active':false}}", 404);
        row("bulk without details", "PUT", "/symbols/bulk", "{'ids':[1],'details':{}}", 400);
        row("bulk with a foreign field", "PUT", "/symbols/bulk", "{'ids':[1],'details':{'exchange':'BSE'}}", 400);
        // A minLot of 999999 would lie above the maxLot the scripts already have, so the broker
        // has to check new limits against stored ones.
        row("bulk limits that cross", "PUT", "/symbols/bulk", "{'ids':[1,2],'details':{'minLot':999999}}", 400);
        // The object form belongs to the bulk update; the delete wants a bare array. In the next
        // row the id is text, which isn't converted to a number.
        row("bulk delete of an object", "DELETE", "/symbols/bulk", "{'ids':[1]}", 400);
        row("bulk delete of text ids", "DELETE", "/symbols/bulk", "['1']", 400);
        row("bulk delete with an unknown id", "DELETE", "/symbols/bulk", "[1,999999]", 404);
        row("update of an unknown id", "PUT", "/symbols/999999", "{'tradingsymbol':'X','exchange':'NSE','lotSize':1}",
            404);
        row("zero lot size", "PUT", "/symbols/1", "{'tradingsymbol':'RELIANCE','exchange':'NSE','lotSize':0}", 400);
        row("unknown exchange", "POST", "/symbols", "{'tradingsymbol':'NEWONE','exchange':'LSE'}", 400);
        row("symbol with blanks", "POST", "/symbols", "{'tradingsymbol':'NEW ONE','exchange':'NSE'}", 400);
        // Day-first dates are refused; deactivateExpired shows the accepted form, such as
        // 2020-01-30.
        row("bad expiry", "POST", "/symbols", "{'tradingsymbol':'NEWONE','exchange':'NSE','expiry':'30/01/2020'}", 400);
    }

    void badRequestsChangeNothing()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // The whole table as text, so a change in any field, in the order or in the number of rows
        // shows up. QJsonObject keeps its keys sorted, so equal content gives equal text.
        const QByteArray before = QJsonDocument(page(QStringLiteral("size=5000"))).toJson();
        // request() takes the body as raw bytes and a full address, so the body goes out as the
        // row spells it, without a detour through QJsonValue.
        const auto reply = m_broker->request(method, m_broker->apiUrl() + path, body, m_admin);
        QCOMPARE(reply.status, status);
        QVERIFY(!reply.message().isEmpty());
        QCOMPARE(QJsonDocument(page(QStringLiteral("size=5000"))).toJson(), before);
    }
};

// Runs without a display; the .moc include below is needed for the Q_OBJECT class defined in this
// source file.
QTEST_GUILESS_MAIN(TestScriptEndpoints)
#include "tst_scriptendpoints.moc"
