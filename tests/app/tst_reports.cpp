// The Reports view's logic: the request path with its query in order (and the bare "?"), the four date presets in
// Indian time stored as UTC instants, the dealer list of the navigator tree, the JSON-text search, the cells of each
// type with their fallbacks, loading (shown type at once, a failure keeps the rows, a late answer is dropped), the
// CSV bytes and the node a double-click chooses.

#include "app/export/csvwriter.h"
#include "app/reports/reportcolumns.h"
#include "app/reports/reportconfig.h"
#include "app/reports/reportsmodel.h"
#include "app/table/kittablemodel.h"
#include "net/rest/restclient.h"

#include "envelope.h"
#include "fixedclock.h"
#include "loopbackserver.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include <ctime>

// Lets these types travel through QVariant, which the QTest data columns and QFETCH need. The
// declarations must stand outside the namespace and before the first use.
Q_DECLARE_METATYPE(ReportConfig)
Q_DECLARE_METATYPE(ReportDatePreset)
Q_DECLARE_METATYPE(ReportType)

namespace {

// Malformed JSON gives an empty array without any warning, so a typo in the rows below shows up as
// missing rows in the tests.
QJsonArray rowsOf(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).array();
}

// The gaps are deliberate: 503 has no clientUsername, and "BUY" occurs in it only within the
// symbol, while 501 has it as its side. The search rows depend on both. The price 10.456 has more
// decimals than the table shows.
const char *kTrades = R"([
  {"id":501,"updatedAt":"2026-12-16T09:15:02","clientUsername":"client1","userType":"CLIENT","symbol":"SBIN",
   "side":"BUY","quantity":10,"price":812.5,"type":"MARKET"},
  {"id":502,"updatedAt":"2026-12-16T09:20:00","clientUsername":"client2","symbol":"INFY","side":"SELL",
   "quantity":5,"price":1520,"type":"LIMIT"},
  {"id":503,"updatedAt":"2026-12-16T09:25:00","symbol":"BUYBACKETF","side":"SELL","quantity":1,"price":10.456,
   "type":"MARKET"}])";

// Login 8 has no logoutTime and no role, and its address starts with "=", which a spreadsheet
// would take for a formula. The CSV test relies on all three.
const char *kLogins = R"([
  {"id":9,"loginTime":"2026-12-16T09:01:00","logoutTime":"2026-12-16T10:00:00","username":"client1",
   "role":"ROLE_CLIENT","ipAddress":"203.0.113.24"},
  {"id":8,"loginTime":"2026-12-16T08:00:00","username":"dealer1","ipAddress":"=1+2"}])";

/// A REST client on a loopback server answering every report path with the rows the test sets.
struct ReportsRig
{
    // Declared before the client, whose address callback reads the port through the rig's own
    // pointer. For the same reason a rig must stay where it was built.
    LoopbackServer server;
    QNetworkAccessManager network;
    RestClient rest{network, [this] { return QStringLiteral("http://127.0.0.1:%1/api").arg(server.port()); },
                    [] { return QStringLiteral("t0k"); }, [] {}};
    // 04:30 UTC is 10:00 in India on 18 December 2026, so the local and the UTC date agree unless
    // a test moves the clock.
    FixedClock clock{QDateTime(QDate(2026, 12, 18), QTime(4, 30), Qt::UTC)};
    // Looked up anew for each request, so a test can replace it between two loads to change what
    // the server says next.
    LoopbackResponse answer{200, envelope(rowsOf(kTrades))};

    ReportsRig()
    {
        server.setHandler([this](const LoopbackRequest &) { return answer; });
    }
};

// Builds a tree node. A username goes into the raw object the node carries; without one, as for
// the two roots, raw stays as it was.
NavigatorNode node(const QString &id, NavigatorNode::Type type, const QString &label, const QString &username = {},
                   QList<NavigatorNode> children = {})
{
    NavigatorNode n;
    n.id = id;
    n.type = type;
    n.label = label;
    if (!username.isEmpty())
        n.raw = QJsonObject{{"username", username}};
    n.children = std::move(children);
    return n;
}

/// DEALERS lists dealer 7; CLIENTS holds dealer 7 again (with dealer 12 below it and client 101) and a standalone
/// client.
QList<NavigatorNode> tree()
{
    using T = NavigatorNode::Type;
    // The names differ in case from the rows that look them up, and the two entries of dealer 7
    // have different ids and labels, so a test can tell which one was picked.
    const NavigatorNode client101 = node("client-101", T::Client, "101: CLIENT1", "client1");
    const NavigatorNode dealer12 = node("dealer-hier-12", T::Dealer, "12: SUBDEALER", "subdealer");
    return {
        node("root-dealers-only", T::Root, "DEALERS", {}, {node("dealer-flat-7", T::Dealer, "7: DEALER1", "dealer1")}),
        node("root-clients", T::Root, "CLIENTS", {},
             {node("dealer-hier-7", T::Dealer, "7: DEALER1 (again)", "dealer1", {dealer12, client101}),
              node("client-standalone-150", T::Client, "150: LONER", "Loner")})};
}

} // namespace

// Most tests build their own ReportsRig and a ReportsModel on it, load through real HTTP on the
// loopback server, and wait for loading() to fall before they look at rows, table or CSV. The
// path, dealer list and cell tests call the plain functions directly and need no server.
class TestReports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before any local time is worked out. India is 5:30 ahead of UTC and has no
    // daylight saving, so the expected instants hold on any machine. tzset() makes the C library
    // take up the changed variable.
    void initTestCase()
    {
        qputenv("TZ", "Asia/Kolkata");
        tzset();
    }

    // The expected value is the path below /api with its query, or an empty string when there is
    // nothing to request.
    void requestPath_data()
    {
        QTest::addColumn<ReportConfig>("config");
        QTest::addColumn<QString>("path");
        ReportConfig none;
        none.type = ReportType::Money;
        QTest::newRow("nothing set: bare ?") << none << "/reports/money?";

        // The members are set in a different order from the query, so the expected order can come
        // only from requestPath(). A space becomes %20, not "+", and the colons of the times
        // become %3A.
        ReportConfig all = none;
        all.type = ReportType::TradeBook;
        all.endDate = QStringLiteral("2025-12-02T18:29:59.999Z");
        all.startDate = QStringLiteral("2025-12-01T18:30:00.000Z");
        all.targetUsername = QStringLiteral("client 1");
        all.dealerId = 7;
        QTest::newRow("all, in order, encoded")
            << all
            << "/reports/trade-book?dealerId=7&targetUsername=client%201&startDate=2025-12-01T18%3A30%3A00.000Z"
               "&endDate=2025-12-02T18%3A29%3A59.999Z";

        ReportConfig unset = none;
        unset.type = ReportType::Users;
        // A dealer id of 0 means no dealer and must leave no trace in the query.
        unset.dealerId = 0;
        unset.targetUsername = QStringLiteral("");
        unset.endDate = QStringLiteral("2025-12-02T18:29:59.999Z");
        QTest::newRow("0 and empty are not set") << unset << "/reports/users?endDate=2025-12-02T18%3A29%3A59.999Z";

        // Without a type there is no report to ask for, even though a dealer is set. The loading
        // test below shows that such a config sends nothing.
        ReportConfig untyped;
        untyped.dealerId = 3;
        QTest::newRow("no type: no request") << untyped << "";
    }
    void requestPath()
    {
        QFETCH(ReportConfig, config);
        QFETCH(QString, path);
        QCOMPARE(config.requestPath(), path);
    }

    // Checks the target as it arrives at the server. The path could still be altered on its way
    // through the URL and network classes, for example by dropping the bare "?" or encoding
    // something twice.
    void theRequestIsSentAsBuilt()
    {
        ReportsRig rig;
        ReportsModel model(rig.rest, rig.clock);
        model.chooseType(ReportType::Money);
        model.reload();
        QTRY_VERIFY(!model.loading());
        QCOMPARE(rig.server.requests().size(), 1);
        QCOMPARE(rig.server.requests().first().target, QByteArray("/api/reports/money?"));

        ReportConfig all = ReportConfig::of(ReportType::Deleted, 12);
        // The "&" in the name has to arrive as %26; unescaped it would end the parameter and start
        // a new one.
        all.targetUsername = QStringLiteral("a&b c");
        all.startDate = QStringLiteral("2026-12-01T18:30:00.000Z");
        model.load(all);
        QTRY_VERIFY(!model.loading());
        // First the target is compared with what requestPath() gives, then with the literal text,
        // so the two cannot drift together unnoticed.
        QCOMPARE(rig.server.requests().last().target, ("/api" + all.requestPath()).toLatin1());
        QCOMPARE(rig.server.requests().last().target,
                 QByteArray("/api/reports/deleted?dealerId=12&targetUsername=a%26b%20c"
                            "&startDate=2026-12-01T18%3A30%3A00.000Z"));
    }

    // A local day runs from 18:30:00.000Z of the day before to 18:29:59.999Z. With the clock on 18
    // December in India, yesterday is the 17th and so starts at 2026-12-16T18:30Z.
    void presets_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<ReportDatePreset>("preset");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        const QDateTime morning(QDate(2026, 12, 18), QTime(4, 30, 0, 250), Qt::UTC); // 10:00:00.250 IST
        // The UTC date is still the 17th here. A preset working with UTC days would take the 16th
        // for yesterday, whereas the expected bounds are the same as for the morning.
        const QDateTime pastMidnight(QDate(2026, 12, 17), QTime(18, 45), Qt::UTC);   // 00:15 IST on the 18th
        QTest::newRow("yesterday") << morning << ReportDatePreset::Yesterday << "2026-12-16T18:30:00.000Z"
                                   << "2026-12-17T18:29:59.999Z";
        QTest::newRow("yesterday just after local midnight")
            << pastMidnight << ReportDatePreset::Yesterday << "2026-12-16T18:30:00.000Z"
            << "2026-12-17T18:29:59.999Z";
        QTest::newRow("today") << morning << ReportDatePreset::Today << "2026-12-17T18:30:00.000Z"
                               << "2026-12-18T18:29:59.999Z";
        // The start is midnight on 11 December in India, so the span covers the seven days before
        // today and all of today.
        QTest::newRow("last 7 days") << morning << ReportDatePreset::Last7Days << "2026-12-10T18:30:00.000Z"
                                     << "2026-12-18T18:29:59.999Z";
        // Both ends are the current instant down to the millisecond, with no rounding to a day.
        QTest::newRow("custom: start equals end, now")
            << morning << ReportDatePreset::Custom << "2026-12-18T04:30:00.250Z"
            << "2026-12-18T04:30:00.250Z";
    }
    void presets()
    {
        QFETCH(QDateTime, now);
        QFETCH(ReportDatePreset, preset);
        QFETCH(QString, start);
        QFETCH(QString, end);
        ReportsRig rig;
        // Set before the preset is applied, since the bounds are worked out from the clock at that
        // moment.
        rig.clock.at = now;
        ReportsModel model(rig.rest, rig.clock);
        model.chooseType(ReportType::Login);
        model.applyPreset(preset);
        QCOMPARE(model.config().startDate, start);
        QCOMPARE(model.config().endDate, end);
        QCOMPARE(model.preset(), std::optional<ReportDatePreset>(preset));
    }

    // Follows the highlight and the config as they part ways: editing a date moves the highlight
    // to Custom, while choosing a type resets the config but leaves the highlight where it was.
    void editedDatesHighlightCustomAndAChosenTypeKeepsTheHighlight()
    {
        ReportsRig rig;
        ReportsModel model(rig.rest, rig.clock);
        model.chooseType(ReportType::Money);
        model.applyPreset(ReportDatePreset::Today);
        model.setDealerId(7);
        model.setTargetUsername(QStringLiteral("Client1"));
        // The time carries no zone, so it counts as local: 09:15 in India is stored as 03:45Z.
        // localTime() has to turn it back into the same value.
        model.setStartLocal(QDateTime(QDate(2026, 12, 1), QTime(9, 15)));
        QCOMPARE(model.preset(), std::optional(ReportDatePreset::Custom));
        QCOMPARE(model.config().startDate, QStringLiteral("2026-12-01T03:45:00.000Z"));
        QCOMPARE(ReportConfig::localTime(model.config().startDate), QDateTime(QDate(2026, 12, 1), QTime(9, 15)));
        QCOMPARE(model.config().targetUsername, QStringLiteral("Client1")); // stored as typed
        // An invalid date and time clears the bound instead of storing some text for it.
        model.setEndLocal(QDateTime());
        QVERIFY(model.config().endDate.isNull());

        model.applyPreset(ReportDatePreset::Yesterday);
        model.chooseType(ReportType::Users);
        // The new type starts from a blank config: the dealer, the name and the dates of the
        // preset just applied are all gone.
        QCOMPARE(model.config(), ReportConfig::of(ReportType::Users));
        QCOMPARE(model.preset(), std::optional(ReportDatePreset::Yesterday));
    }

    // Dealer 7 is met first under DEALERS, and that label is kept over the "(again)" one. Dealer
    // 12 exists only below the second entry of dealer 7, so the walk must go on into the children
    // of a dealer it already has.
    void dealerListHoldsEachDealerOnce()
    {
        const QList<ReportsModel::DealerChoice> dealers = ReportsModel::dealerChoices(tree());
        QCOMPARE(dealers,
                 (QList<ReportsModel::DealerChoice>{{7, QStringLiteral("7: DEALER1")},
                                                    {12, QStringLiteral("12: SUBDEALER")}}));
        QVERIFY(ReportsModel::dealerChoices({}).isEmpty());
    }

    // The search looks at the JSON text of a whole row, so names of fields count as much as their
    // values. "clientUsername" finds 501 and 502 because 503 has no such field.
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("empty passes all") << "" << QList<int>{501, 502, 503};
        QTest::newRow("field name") << "clientUsername" << QList<int>{501, 502};
        // 501 matches by its side, 503 by the symbol BUYBACKETF; the lower-case text also shows
        // that case is ignored.
        QTest::newRow("buy: side and any other field") << "buy" << QList<int>{501, 503};
        QTest::newRow("ignores case") << "INFY" << QList<int>{502};
        // Matches only if the row is written as compact JSON, without a blank after the colon.
        QTest::newRow("punctuation of the JSON text") << "\"side\":\"SELL\"" << QList<int>{502, 503};
        QTest::newRow("nothing") << "NIFTY" << QList<int>{};
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, ids);
        ReportsRig rig;
        ReportsModel model(rig.rest, rig.clock);
        // Watches the table through the load and the filtering and fails the test if the model
        // breaks Qt's rules for rows and signals. It belongs to the model and goes with it.
        new QAbstractItemModelTester(model.table(), QAbstractItemModelTester::FailureReportingMode::QtTest, &model);
        model.chooseType(ReportType::TradeBook);
        model.reload();
        QTRY_VERIFY(!model.loading());
        model.setSearch(text);
        QList<int> shown;
        for (const QJsonObject &row : model.filteredRows())
            shown.append(row.value("id").toInt());
        QCOMPARE(shown, ids);
        // The table and the footer must both follow the filtered rows, not the loaded ones.
        QCOMPARE(model.table()->dataRowCount(), ids.size());
        QCOMPARE(model.footerText(), QStringLiteral("Status: Ready [%1 records found]").arg(ids.size()));
    }

    // Each row gives a report type, one JSON row and the text expected in each column. A tone
    // column of -1 leaves the colour unchecked.
    void cells_data()
    {
        QTest::addColumn<ReportType>("type");
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("toneColumn");
        QTest::addColumn<int>("tone");
        // The tone is stored as an int, which the test data can hold without a further metatype.
        auto add = [](const char *name, ReportType type, const char *row, QStringList texts, int toneColumn = -1,
                      KitTone tone = KitTone::Default) {
            QTest::newRow(name) << type << QByteArray(row) << texts << toneColumn << int(tone);
        };
        add("login: T shown as a space, capitals", ReportType::Login,
            R"({"id":9,"loginTime":"2026-12-16T09:01:00","logoutTime":"2026-12-16T10:00:00","username":"client1",
                "role":"ROLE_CLIENT","ipAddress":"1.2.3.4"})",
            {"#9", "2026-12-16 09:01:00", "2026-12-16 10:00:00", "CLIENT1", "ROLE_CLIENT", "1.2.3.4"});
        // A missing logout time reads as a session still open, and a missing role as CLIENT. A
        // missing id leaves the cell blank instead of showing a lone "#".
        add("login: fallbacks", ReportType::Login, R"({"loginTime":"2026-12-16T09:01:00"})",
            {"", "2026-12-16 09:01:00", "Active Session", "", "CLIENT", ""});
        // Indian grouping puts the last three digits together and the rest in pairs, so 1250000.5
        // becomes 12,50,000.5. The decimals are not padded. Column 5 is the amount.
        add("money: grouped amount in green", ReportType::Money,
            R"({"id":3,"createdAt":"2026-12-16T09:01:00","clientUsername":"c1","userType":"CLIENT","type":"DEPOSIT",
                "amount":1250000.5,"status":"COMPLETED","description":"Bank"})",
            {"#3", "2026-12-16 09:01:00", "c1", "CLIENT", "DEPOSIT", "12,50,000.5", "COMPLETED", "Bank"}, 5,
            KitTone::Profit);
        // The sign of the amount picks the colour: -75 is a loss, the amount in the row above a
        // profit. A row without a client belongs to SYSTEM.
        add("money: fallbacks, a loss in red", ReportType::Money, R"({"id":4,"amount":-75})",
            {"#4", "", "SYSTEM", "CLIENT", "", "-75", "", ""}, 5, KitTone::Loss);
        // Price is fixed at two decimals, so 10.456 is rounded to 10.46. Here the coloured column
        // 5 is the side, not an amount.
        add("trade book: price two decimals, SELL red", ReportType::TradeBook,
            R"({"id":503,"updatedAt":"2026-12-16T09:25:00","symbol":"X","side":"SELL","quantity":1,"price":10.456,
                "type":"MARKET"})",
            {"#503", "2026-12-16 09:25:00", "", "CLIENT", "X", "SELL", "1", "10.46", "MARKET"}, 5, KitTone::Loss);
        // A whole price gets its decimals too, while a missing quantity stays blank and does not
        // turn into 0.
        add("trade book: BUY green", ReportType::TradeBook, R"({"side":"BUY","price":812})",
            {"", "", "", "CLIENT", "", "BUY", "", "812.00", ""}, 5, KitTone::Profit);
        // A deleted record is shown as taken back: the stored 150000 appears as -1,50,000 and in
        // red. The row has a quantity as well, but the amount takes precedence.
        add("deleted: amount grouped, in red", ReportType::Deleted,
            R"({"id":1,"createdAt":"2026-12-01T10:00:00","updatedAt":"2026-12-02T11:00:00","amount":150000,
                "quantity":5,"performedBy":"admin","deletedReason":"Duplicate","type":"DEPOSIT","userType":"CLIENT",
                "clientUsername":"c1"})",
            {"#1", "2026-12-01 10:00:00", "2026-12-02 11:00:00", "c1", "CLIENT", "DEPOSIT", "-1,50,000", "admin",
             "Duplicate"},
            6, KitTone::Loss);
        // Without an amount the quantity fills the column, again with a minus sign: 25 becomes
        // -25. The other gaps get fixed words such as TRADE and Manual Reversal.
        add("deleted: quantity without amount, fallbacks", ReportType::Deleted, R"({"id":2,"quantity":25})",
            {"#2", "", "", "SYSTEM", "CLIENT", "TRADE", "-25", "ADMIN", "Manual Reversal"}, 6, KitTone::Loss);
        // Only one of the two balances is present. It is grouped as 1,23,456.75 and the absent one
        // shows 0.00, while a missing mail address or phone number shows N/A.
        add("users: balances grouped or 0.00", ReportType::Users,
            R"({"id":7,"username":"dealer1","walletBalance":123456.75,"enabled":true})",
            {"#7", "DEALER1", "N/A", "N/A", "1,23,456.75", "0.00", "Active"});
        add("users: disabled", ReportType::Users,
            R"({"id":8,"username":"x","email":"x@y","mobile":"98","enabled":false})",
            {"#8", "X", "x@y", "98", "0.00", "0.00", "Disabled"});
    }
    // Calls ReportColumns directly, with neither a model nor a server.
    void cells()
    {
        QFETCH(ReportType, type);
        QFETCH(QByteArray, row);
        QFETCH(QStringList, texts);
        QFETCH(int, toneColumn);
        QFETCH(int, tone);
        const QList<KitCell> cells = ReportColumns::cells(type, QJsonDocument::fromJson(row).object());
        // Cells and headings are matched by position, so a type with one cell too many or too few
        // would shift its columns.
        QCOMPARE(cells.size(), ReportColumns::columns(type).size());
        QStringList shown;
        for (const KitCell &cell : cells)
            shown.append(cell.text);
        QCOMPARE(shown, texts);
        if (toneColumn >= 0)
            QCOMPARE(int(cells.at(toneColumn).tone), tone);
    }

    // Follows one model through three loads: without a type, with a good answer, and with a server
    // error.
    void loadingShowsTheTypeAtOnceAndAFailureKeepsTheRows()
    {
        ReportsRig rig;
        ReportsModel model(rig.rest, rig.clock);
        QSignalSpy typeChanged(&model, &ReportsModel::shownTypeChanged);
        QCOMPARE(model.subtitle(), QStringLiteral("System Reports"));
        QCOMPARE(model.footerText(), QStringLiteral("Right-click anywhere to generate a report"));
        model.load(ReportConfig{});
        QVERIFY(!model.loading()); // no type: nothing
        QCOMPARE(rig.server.requestCount(), 0);

        model.load(ReportConfig::of(ReportType::TradeBook));
        // The state has already changed when load() returns, before the event loop runs. The other
        // tests depend on this: waiting for loading to fall could otherwise succeed before the
        // request had started.
        QVERIFY(model.loading());
        QCOMPARE(model.subtitle(), QStringLiteral("Trade Book (Order Execution)"));
        QCOMPARE(model.footerText(), QStringLiteral("Status: Syncing Data... [0 records found]"));
        QTRY_VERIFY(!model.loading());
        QCOMPARE(model.rows().size(), 3);

        // Replaces the answer for the next request only after the first load is complete.
        rig.answer = LoopbackResponse{500, envelope(QJsonValue(), false, QStringLiteral("Report unavailable"))};
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to fetch report:")));
        model.load(ReportConfig::of(ReportType::Login));
        QCOMPARE(model.shownType(), std::optional(ReportType::Login));
        // One signal for each of the two typed loads; the load without a type emitted none.
        QCOMPARE(typeChanged.size(), 2);
        QTRY_VERIFY(!model.loading());
        QCOMPARE(model.rows().size(), 3);
        // The three trades stay in the table under the six login columns until a later load brings
        // rows that fit.
        QCOMPARE(model.table()->columnCount(), 6); // the columns follow the new type
        QCOMPARE(model.footerText(), QStringLiteral("Status: Ready [3 records found]"));
    }

    void anOlderAnswerArrivingLateIsDropped()
    {
        ReportsRig rig;
        // The trade book answer is held back, so the login answer, asked for second, comes in
        // first.
        rig.server.setHandler([](const LoopbackRequest &r) {
            if (r.path().endsWith("/trade-book"))
                return LoopbackResponse{200, envelope(rowsOf(kTrades)), 400};
            return LoopbackResponse{200, envelope(rowsOf(kLogins))};
        });
        ReportsModel model(rig.rest, rig.clock);
        model.load(ReportConfig::of(ReportType::TradeBook));
        // Waits until the first request has reached the server. Otherwise the second load could
        // start before the first was really under way, and there would be no late answer to drop.
        QTRY_COMPARE(rig.server.requestCount(), 1);
        model.load(ReportConfig::of(ReportType::Login));
        // Falls with the login answer, although the trade book request is still open on the
        // server.
        QTRY_VERIFY(!model.loading());
        QCOMPARE(model.rows().size(), 2);
        QTRY_COMPARE(rig.server.answeredCount(), 2);
        // The server has now sent both answers; the pause gives the client time to read the late
        // one. Taking it would turn the two logins into three trades.
        QTest::qWait(50);
        QCOMPARE(model.rows().size(), 2);
        QCOMPARE(model.shownType(), std::optional(ReportType::Login));
    }

    // The export takes values from the JSON and not from the cells: the time keeps its "T", the id
    // has no "#", and a missing role is empty instead of CLIENT. Headings are written bare, values
    // in quotes.
    void csvKeepsRawValuesQuotedWithoutAFinalLineFeed()
    {
        ReportsRig rig;
        rig.answer = LoopbackResponse{200, envelope(rowsOf(kLogins))};
        ReportsModel model(rig.rest, rig.clock);
        model.load(ReportConfig::of(ReportType::Login));
        QTRY_VERIFY(!model.loading());
        QCOMPARE(model.table()->index(0, 1).data().toString(), QStringLiteral("2026-12-16 09:01:00"));
        // The first three bytes are the UTF-8 byte order mark. In the last row an apostrophe
        // stands before "=1+2", so that a spreadsheet shows it as text and does not compute it.
        const QByteArray expected = "\xEF\xBB\xBF"
                                    "ID,Login Time,Logout Time,Username,Type,IP Address\n"
                                    "\"9\",\"2026-12-16T09:01:00\",\"2026-12-16T10:00:00\",\"client1\",\"ROLE_CLIENT\","
                                    "\"203.0.113.24\"\n"
                                    "\"8\",\"2026-12-16T08:00:00\",\"\",\"dealer1\",\"\",\"'=1+2\"";
        QCOMPARE(model.csv(), expected);
        // The name takes its day from the rig's clock, not from the machine's.
        QCOMPARE(model.csvFileName(), QStringLiteral("Report_LOGIN_2026-12-18.csv"));

        // Only the rows that pass the search are exported. One row is left, so the single line
        // feed is the one between the headings and that row.
        model.setSearch(QStringLiteral("client1"));
        QVERIFY(model.csv().endsWith("\"203.0.113.24\""));
        QCOMPARE(model.csv().count('\n'), 1);
    }

    // Shows the two stages apart: csvValues() gives plain strings in column order, and CsvWriter
    // adds the quotes and doubles those inside. The amount -12.5 starts with a minus sign but gets
    // no apostrophe, unlike the "=1+2" above.
    void csvDoublesInnerQuotes()
    {
        const QJsonObject row{{"id", 1}, {"amount", -12.5}, {"description", "say \"hi\""}};
        const QStringList values = ReportColumns::csvValues(ReportType::Money, row);
        QCOMPARE(values, (QStringList{"1", "", "", "", "", "-12.5", "", "say \"hi\""}));
        CsvWriter csv;
        csv.setFinalLineFeed(false);
        csv.addRow(values);
        QVERIFY(csv.bytes().endsWith("\"-12.5\",\"\",\"say \"\"hi\"\"\""));
    }

    // An empty node id means that nothing may be chosen. The client column is true where the node
    // found is a client, in which case a second signal is expected.
    void aDoubleClickChoosesTheRowsNode_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("nodeId");
        QTest::addColumn<bool>("client");
        // Depth-first in tree order: the dealer's entry under DEALERS comes before the one under CLIENTS.
        QTest::newRow("users row of a dealer: node only")
            << QByteArray(R"({"id":7,"username":"DEALER1"})") << "dealer-flat-7" << false;
        // The row names both a client and a dealer, and clientUsername decides. LONER has to match
        // the node whose username is written Loner.
        QTest::newRow("clientUsername first, ignoring case")
            << QByteArray(R"({"clientUsername":"LONER","username":"dealer1"})") << "client-standalone-150" << true;
        QTest::newRow("client under a dealer") << QByteArray(R"({"username":"client1"})") << "client-101" << true;
        QTest::newRow("unknown name") << QByteArray(R"({"username":"nobody"})") << "" << false;
        QTest::newRow("no name") << QByteArray(R"({"id":3})") << "" << false;
    }
    // The row goes through the server and a full load first, because openRow() takes a row number
    // of the loaded report and not the row itself.
    void aDoubleClickChoosesTheRowsNode()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, nodeId);
        QFETCH(bool, client);
        ReportsRig rig;
        rig.answer = LoopbackResponse{200, envelope(QJsonArray{QJsonDocument::fromJson(row).object()})};
        ReportsModel model(rig.rest, rig.clock);
        model.load(ReportConfig::of(ReportType::Users));
        QTRY_VERIFY(!model.loading());
        // The spies start after the load, so they count only what openRow() emits.
        QSignalSpy nodes(&model, &ReportsModel::nodeChosen);
        QSignalSpy clients(&model, &ReportsModel::clientChosen);
        model.openRow(0, tree());
        QCOMPARE(nodes.size(), nodeId.isEmpty() ? 0 : 1);
        if (!nodeId.isEmpty()) {
            QCOMPARE(nodes.first().first().toString(), nodeId);
        }
        // A dealer gives nodeChosen alone; a client gives clientChosen as well, with the node id
        // wrapped in a QJsonValue.
        QCOMPARE(clients.size(), client ? 1 : 0);
        if (client)
            QCOMPARE(clients.first().first().value<QJsonValue>(), QJsonValue(nodeId));
        // The report has a single row, so row 5 does not exist and the count of signals must stay
        // as it was.
        model.openRow(5, tree()); // out of range: nothing
        QCOMPARE(nodes.size(), nodeId.isEmpty() ? 0 : 1);
    }
};

// No window is needed: the table model is tested without a view, on a QCoreApplication whose event
// loop serves the loopback requests.
QTEST_GUILESS_MAIN(TestReports)
#include "tst_reports.moc"
