// Settlements: the list request per navigator node and dates, the locked rule, the last answer winning, the cell
// rules and the history CSV; the node picker's selection as a table over trees; the client ids of a run, its
// preview, its refusal and results against a loopback server; and the report CSV bytes.

#include "app/settlements/nodepicker.h"
#include "app/settlements/settlementrunmodel.h"
#include "app/settlements/settlementsmodel.h"
#include "net/rest/restclient.h"

#include "envelope.h"
#include "loopbackserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds a tree bottom-up in one expression; leaving out the children makes a leaf.
NavigatorNode node(const QString &id, NavigatorNode::Type type, const QString &label,
                   const QList<NavigatorNode> &children = {})
{
    NavigatorNode n;
    n.id = id;
    n.type = type;
    n.label = label;
    n.children = children;
    return n;
}

using T = NavigatorNode::Type;

/// DEALERS with two dealers (no clients beneath), CLIENTS with dealer 3 (clients 101, 102), dealer 4 (none) and a
/// standalone client 109.
QList<NavigatorNode> tree()
{
    // Dealer 3 appears twice under different ids, dealer-flat-3 and dealer-hier-3, so a click or a
    // check can name one of the two places. Only the second has clients beneath it.
    return {node(QStringLiteral("root-dealers-only"), T::Root, QStringLiteral("DEALERS"),
                 {node(QStringLiteral("dealer-flat-3"), T::Dealer, QStringLiteral("DEALER1")),
                  node(QStringLiteral("dealer-flat-4"), T::Dealer, QStringLiteral("DEALER2"))}),
            node(QStringLiteral("root-clients"), T::Root, QStringLiteral("CLIENTS"),
                 {node(QStringLiteral("dealer-hier-3"), T::Dealer, QStringLiteral("DEALER1"),
                       {node(QStringLiteral("client-101"), T::Client, QStringLiteral("101: ASHA")),
                        node(QStringLiteral("client-102"), T::Client, QStringLiteral("102: RAVI"))}),
                  node(QStringLiteral("dealer-hier-4"), T::Dealer, QStringLiteral("DEALER2")),
                  node(QStringLiteral("client-standalone-109"), T::Client, QStringLiteral("109: MEERA"))})};
}

// Text that does not parse gives an empty object without an error, so a typo in a literal shows up
// as default field values in the comparison.
QJsonObject object(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The members are built in order and destroyed in reverse: rest refers to network and asks server
// for its port, so both must be declared before it.
struct Rig
{
    LoopbackServer server;
    QNetworkAccessManager network;
    // The base address is a callable, so the port is read from the server when the client asks for
    // it. The token is a fixed text and the last callback does nothing.
    RestClient rest{network, [this] { return QStringLiteral("http://127.0.0.1:%1/api").arg(server.port()); },
                    [] { return QStringLiteral("t0k"); }, [] {}};
};

// Removes an optional byte order mark and one final newline, so the split leaves no blank last
// line. Blank lines inside the report are kept, and reportCsv() compares them as empty strings.
QStringList csvLines(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

} // namespace

// The data-driven tests call static functions or a NodePicker directly and need no network. The
// tests that load or run something build their own Rig, script its handler and wait with QTRY
// macros or a signal spy, since answers arrive through the event loop.
class TestSettlements : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listRequest_data()
    {
        QTest::addColumn<QString>("nodeId");
        // The enum travels as an int, which QTest can store in a column without a registration;
        // listRequest() casts it back.
        QTest::addColumn<int>("type");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("path"); // empty: nothing is requested
        QTest::addColumn<QString>("query");
        // With no dates the "?" belongs to the path text and the query is empty. As soon as one
        // date is set, the path has no "?" and the query carries the date.
        QTest::newRow("root, no dates: path ends in ?")
            << "root-clients" << int(T::Root) << QDate() << QDate() << "/settlements?"
            << "";
        QTest::newRow("root, from only") << "root-dealers-only" << int(T::Root) << QDate(2026, 12, 1) << QDate()
                                         << "/settlements"
                                         << "from=2026-12-01";
        // The dealer number is taken from the end of the node id, and both id forms,
        // dealer-hier-12 and dealer-flat-5, lead to the same kind of path.
        QTest::newRow("hierarchy dealer, both dates") << "dealer-hier-12" << int(T::Dealer) << QDate(2026, 12, 1)
                                                      << QDate(2026, 12, 7) << "/settlements/dealer/12"
                                                      << "from=2026-12-01&to=2026-12-07";
        QTest::newRow("flat dealer, to only")
            << "dealer-flat-5" << int(T::Dealer) << QDate() << QDate(2026, 12, 7) << "/settlements/dealer/5"
            << "to=2026-12-07";
        // A client node gives no request at all, which the empty path column stands for.
        QTest::newRow("client node: locked") << "client-101" << int(T::Client) << QDate() << QDate() << ""
                                             << "";
    }

    void listRequest()
    {
        QFETCH(QString, nodeId);
        QFETCH(int, type);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, path);
        QFETCH(QString, query);
        const auto req = SettlementsModel::request(node(nodeId, T(type), nodeId), from, to);
        // Comes before the details are read: an empty optional is the expected result for a locked
        // node, so req may be used only inside the check below.
        QCOMPARE(req.has_value(), !path.isEmpty());
        if (req) {
            QCOMPARE(req->first.text(), path);
            QCOMPARE(QString::fromLatin1(req->second.encoded()), query);
        }
        // No chosen node is treated like a locked one, whatever the dates are.
        QVERIFY(!SettlementsModel::request(std::nullopt, from, to));
    }

    // Choosing a node and then a date starts two loads in a row. The first is scripted to answer
    // last, with the older list, and must not win.
    void lockedAndLastAnswerWins()
    {
        Rig rig;
        int calls = 0;
        rig.server.setHandler([&calls](const LoopbackRequest &) {
            ++calls;
            // the first load answers late with an older list
            const bool first = calls == 1;
            const QJsonArray list{QJsonObject{{"id", first ? 1 : 2}, {"clientUsername", first ? "old" : "new"}}};
            // The third field delays the answer: 300 ms for the first call and none for the
            // second, so they come back in reverse order.
            return LoopbackResponse{200, envelope(list), first ? 300 : 0};
        });
        SettlementsModel model(rig.rest);
        // Before a node is chosen the model is already locked, so building it sends nothing.
        QVERIFY(model.locked());
        QCOMPARE(model.nodeLabel(), QStringLiteral("Global"));
        model.setNode(node(QStringLiteral("dealer-hier-3"), T::Dealer, QStringLiteral("DEALER1")));
        model.setFrom(QDate(2026, 12, 1));
        QTRY_VERIFY(!model.loading());
        // Each setter starts its own load: one for the node and one for the date.
        QCOMPARE(calls, 2);
        QCOMPARE(model.records().size(), 1);
        QCOMPARE(model.records().first().clientUsername, QStringLiteral("new"));

        model.setNode(node(QStringLiteral("client-101"), T::Client, QStringLiteral("101: ASHA")));
        QVERIFY(model.locked());
        // Switching to a client empties the list at once, so the dealer's records do not stay on
        // display under another node.
        QVERIFY(model.records().isEmpty());
        QTest::qWait(50);
        QCOMPARE(calls, 2); // nothing requested while locked
    }

    // A failed reload sets the error but leaves the records of the last good load in place.
    void failedLoadKeepsTheList()
    {
        Rig rig;
        bool fail = false;
        rig.server.setHandler([&fail](const LoopbackRequest &) {
            return fail ? LoopbackResponse{500, envelope(QJsonValue(), false)}
                        : LoopbackResponse{200, envelope(QJsonArray{QJsonObject{{"id", 4}}})};
        });
        SettlementsModel model(rig.rest);
        model.setNode(node(QStringLiteral("root-clients"), T::Root, QStringLiteral("CLIENTS")));
        // The first load must have arrived before the flag is turned, otherwise it would fail too
        // and there would be no list to keep.
        QTRY_COMPARE(model.records().size(), 1);
        fail = true;
        model.load();
        QTRY_COMPARE(model.error(), QStringLiteral("Failed to fetch settlements"));
        QCOMPARE(model.records().size(), 1);
    }

    // The sign of the adjustment decides the word: above zero Receivable, below zero Payable. Zero
    // has no word of its own, so each place supplies one. OPEN_POSITIONS gives POSS ONLY; the
    // other two types here give FULL RESET.
    void cellRules_data()
    {
        QTest::addColumn<double>("adjustment");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("listKind");
        QTest::addColumn<QString>("tileKind");
        QTest::addColumn<QString>("csvKind");
        QTest::addColumn<QString>("period");
        QTest::newRow("zero") << 0.0 << "FULL"
                              << "—"
                              << "Payable"
                              << "N/A"
                              << "FULL RESET";
        QTest::newRow("receivable") << 150.5 << "OPEN_POSITIONS"
                                    << "Receivable"
                                    << "Receivable"
                                    << "Receivable"
                                    << "POSS ONLY";
        QTest::newRow("payable") << -20.0 << "WEEKLY"
                                 << "Payable"
                                 << "Payable"
                                 << "Payable"
                                 << "FULL RESET";
    }

    void cellRules()
    {
        QFETCH(double, adjustment);
        QFETCH(QString, type);
        QFETCH(QString, listKind);
        QFETCH(QString, tileKind);
        QFETCH(QString, csvKind);
        QFETCH(QString, period);
        const SettlementRecord r = SettlementRecord::fromJson(
            QJsonObject{{"id", 7}, {"adjustmentAmount", adjustment}, {"settlementType", type}});
        QCOMPARE(r.reference(), QStringLiteral("SET-7"));
        // The same record is asked three times, and the argument is the word to use for a zero
        // adjustment. For 0.0 that gives "—", "Payable" and "N/A"; for 150.5 the argument has no
        // effect.
        QCOMPARE(r.adjustmentKind(QStringLiteral("—")), listKind);
        QCOMPARE(r.adjustmentKind(QStringLiteral("Payable")), tileKind);
        QCOMPARE(r.adjustmentKind(QStringLiteral("N/A")), csvKind);
        QCOMPARE(r.periodKind(), period);
    }

    // The first record is complete with a zero adjustment, so its type cell reads N/A. The second
    // lacks its week, has a comma in the name and a status that a spreadsheet would take for a
    // formula.
    void historyCsv()
    {
        const QList<SettlementRecord> records{
            SettlementRecord::fromJson(object(R"({"id":1,"clientUsername":"asha","weekStart":"2026-12-01",
                "weekEnd":"2026-12-07","floatingPnlSettled":-1250.5,"adjustmentAmount":0,"status":"COMPLETED",
                "processedAt":"2026-12-07T23:30:00"})")),
            SettlementRecord::fromJson(object(R"({"id":2,"clientUsername":"Rao, Ravi","floatingPnlSettled":10,
                "adjustmentAmount":-5,"status":"=cmd","processedAt":"2026-12-08T00:10:00"})"))};
        // Missing dates become empty cells so the columns stay aligned. The negative amount -5 is
        // written as a plain number, without the quote mark put before "=cmd".
        QCOMPARE(csvLines(SettlementsModel::historyCsv(records)),
                 (QStringList{"ID,Client,From,To,Type,PnL,Adjustment,Status,Processed At",
                              "SET-1,asha,2026-12-01,2026-12-07,N/A,-1250.5,0,COMPLETED,2026-12-07T23:30:00",
                              // a comma keeps its cell; a formula start is defused
                              "SET-2,\"Rao, Ravi\",,,Payable,10,-5,'=cmd,2026-12-08T00:10:00"}));
        QCOMPARE(SettlementsModel::historyFileName(QDate(2026, 12, 18)),
                 QStringLiteral("Settlement_History_2026-12-18.csv"));
    }

    // The selection holds client ids only; ticking a dealer or root stands for the clients beneath
    // it. The probe names a node whose box state is checked afterwards.
    void nodePicker_data()
    {
        QTest::addColumn<QStringList>("clicks"); // "box:ID" ticks a box, "row:ID" clicks a row
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<int>("probeCheck");
        QTest::newRow("a dealer under CLIENTS selects its clients")
            << QStringList{"row:dealer-hier-3"} << QStringList{"client-101", "client-102"} << "dealer-hier-3"
            << int(NodePicker::Check::All);
        QTest::newRow("ticked again removes them") << QStringList{"box:dealer-hier-3", "box:dealer-hier-3"}
                                                   << QStringList{} << "root-clients" << int(NodePicker::Check::None);
        QTest::newRow("the CLIENTS root selects every client")
            << QStringList{"box:root-clients"} << QStringList{"client-101", "client-102", "client-standalone-109"}
            << "root-clients" << int(NodePicker::Check::All);
        // Ticking a partly selected root completes the selection instead of clearing it: 101 and
        // 102 are already in, and 109 joins them.
        QTest::newRow("partly selected root, then all")
            << QStringList{"box:dealer-hier-3", "box:root-clients"}
            << QStringList{"client-101", "client-102", "client-standalone-109"} << "dealer-hier-3"
            << int(NodePicker::Check::All);
        // Two of the three clients under CLIENTS are selected, so the root is neither All nor
        // None.
        QTest::newRow("partial") << QStringList{"box:dealer-hier-3"} << QStringList{"client-101", "client-102"}
                                 << "root-clients" << int(NodePicker::Check::Partial);
        // With no clients beneath, the box must read None; counting "all zero of them selected" as
        // All would be wrong.
        QTest::newRow("a dealer under DEALERS has no clients")
            << QStringList{"box:dealer-flat-3"} << QStringList{} << "dealer-flat-3" << int(NodePicker::Check::None);
        // A row click folds when there are child rows to show. dealer-hier-3 in the first row of
        // this table has only clients, which are not drawn, so there the same click selects.
        QTest::newRow("a root row with visible children only folds")
            << QStringList{"row:root-clients"} << QStringList{} << "root-clients" << int(NodePicker::Check::None);
    }

    void nodePicker()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, selected);
        QFETCH(QString, probe);
        QFETCH(int, probeCheck);
        // Client is the one type that can be selected here, which is why dealer and root ids do
        // not appear in selected().
        NodePicker picker({T::Client});
        picker.setTree(tree());
        for (const QString &click : clicks) {
            // Both prefixes are four characters long, so mid(4) gives the node id in either case.
            if (click.startsWith(QLatin1String("box:")))
                picker.toggleCheck(click.mid(4));
            else
                picker.clickRow(click.mid(4));
        }
        QCOMPARE(picker.selected(), selected);
        NavigatorNode found;
        // A std::function because the lambda calls itself, which needs a named type. An id that is
        // not in the tree would leave found as a default node.
        std::function<void(const QList<NavigatorNode> &)> walk = [&](const QList<NavigatorNode> &nodes) {
            for (const NavigatorNode &n : nodes) {
                if (n.id == probe)
                    found = n;
                walk(n.children);
            }
        };
        walk(tree());
        QCOMPARE(int(picker.check(found)), probeCheck);
    }

    void nodePickerRows()
    {
        NodePicker picker({T::Client});
        picker.setTree(tree());
        // Writes each drawn row as "level:id", so one comparison covers order, depth and
        // visibility.
        auto ids = [&picker] {
            QStringList out;
            for (const NodePicker::Row &r : picker.rows())
                out.append(QStringLiteral("%1:%2").arg(r.level).arg(r.node.id));
            return out;
        };
        // at first only CLIENTS is open; client rows are never drawn
        QCOMPARE(ids(), (QStringList{"0:root-dealers-only", "0:root-clients", "1:dealer-hier-3", "1:dealer-hier-4"}));
        // a client's name still shows its dealer (and the root above it, a grandchild matching)
        picker.setSearch(QStringLiteral("ravi"));
        // The match ignores case: "ravi" finds "102: RAVI". The client itself is still not drawn;
        // only the path down to its dealer remains, so dealer-hier-4 and the DEALERS root drop
        // out.
        QCOMPARE(ids(), (QStringList{"0:root-clients", "1:dealer-hier-3"}));
        picker.setSearch(QString());
        // The root was closed, so clicking its row opens it. Only the first three rows are
        // compared, which are the root and its two dealers.
        picker.clickRow(QStringLiteral("root-dealers-only"));
        QCOMPARE(ids().mid(0, 3), (QStringList{"0:root-dealers-only", "1:dealer-flat-3", "1:dealer-flat-4"}));
    }

    // The number after the prefix is used for both client forms. An id without a number and a
    // dealer id are skipped, and the order of the input is kept, not sorted.
    void clientIds()
    {
        QCOMPARE(SettlementRunModel::clientIdsFrom(
                     {"client-102", "client-standalone-7", "client-abc", "client-3", "dealer-hier-4"}),
                 (QList<qint64>{102, 7, 3}));
    }

    // Follows one model through the missing selection, a preview with one failing client, a
    // refused run and a successful one. The refusal must not cost the user the choices already
    // made.
    void previewRunAndResults()
    {
        Rig rig;
        bool refuse = true;
        rig.server.setHandler([&refuse](const LoopbackRequest &r) {
            // Cuts off the leading "/api", four characters, so the comparisons below can use the
            // short paths.
            const QByteArray path = r.path().mid(4);
            // The three positions cover the ways a profit can be given: floatingPnl 120.5, pnl -20
            // when floatingPnl is absent, and neither, which counts as 0. The preview therefore
            // shows 3 positions and 120.5 - 20 + 0 = 100.5.
            if (path == "/positions/client/101")
                return LoopbackResponse{200,
                                        envelope(QJsonArray{QJsonObject{{"floatingPnl", 120.5}},
                                                            QJsonObject{{"pnl", -20}}, QJsonObject{}})};
            if (path == "/positions/client/102")
                return LoopbackResponse{500, envelope(QJsonValue(), false)};
            if (path == "/settlements/run-bulk") {
                // The same request is refused first and accepted later; the test turns the flag
                // between the two runs.
                if (refuse)
                    return LoopbackResponse{409, envelope(QJsonValue(), false, QStringLiteral("Market is open"))};
                return LoopbackResponse{200, envelope(QJsonArray{QJsonObject{{"id", 31}, {"clientId", 101}}})};
            }
            return LoopbackResponse{404, envelope(QJsonValue(), false)};
        });
        SettlementRunModel run(rig.rest, nullptr, {10, 10, 10});
        run.picker()->setTree(tree());
        run.preview();
        // Preview and run each check the selection themselves and have their own message. Neither
        // may reach the server, which the request count of 0 confirms.
        QCOMPARE(run.error(), QStringLiteral("Please select at least one client node."));
        run.execute();
        QCOMPARE(run.error(), QStringLiteral("Please select a Desired Node (ADMIN or Dealer)"));
        QCOMPARE(rig.server.requestCount(), 0);

        // Selects clients 101 and 102 through their dealer, one whose positions load and one whose
        // call fails.
        run.picker()->toggleCheck(QStringLiteral("dealer-hier-3"));
        run.preview();
        QVERIFY(run.previewing());
        QTRY_COMPARE(run.stage(), SettlementRunModel::Stage::Previewed);
        QCOMPARE(run.previewRows().size(), 2);
        QCOMPARE(run.previewRows().at(0).positionCount, 3);
        QCOMPARE(run.previewRows().at(0).estimatedPnl, 100.5);
        QCOMPARE(run.previewRows().at(1).positionCount, 0); // its call failed
        // One client's failed call leaves an empty row but is not reported as an error of the
        // preview, and the earlier selection message is gone.
        QCOMPARE(run.error(), QString());

        run.execute();
        // The step moves to 1 as soon as the run is sent and returns to 0 when the server refuses
        // it.
        QCOMPARE(run.step(), 1);
        QTRY_COMPARE(run.error(), QStringLiteral("Market is open"));
        QCOMPARE(run.step(), 0);
        QCOMPARE(run.stage(), SettlementRunModel::Stage::Previewed); // choices and preview kept
        QCOMPARE(run.previewRows().size(), 2);

        refuse = false;
        // The spy must exist before execute(), or an early signal could be missed.
        QSignalSpy ready(&run, &SettlementRunModel::resultsReady);
        run.execute();
        QVERIFY(ready.wait(5000));
        QCOMPARE(run.step(), 3);
        QCOMPARE(run.results().size(), 1);
        QCOMPARE(run.results().first().id, 31);
        // Takes the first of the two run requests, the refused one. Nothing was changed between
        // the runs, so it stands for both.
        const QJsonObject body = [&rig] {
            for (const LoopbackRequest &r : rig.server.requests()) {
                if (r.path() == "/api/settlements/run-bulk")
                    return QJsonDocument::fromJson(r.body).object();
            }
            return QJsonObject();
        }();
        QCOMPARE(body.value("clientIds").toArray(), (QJsonArray{101, 102}));
        QCOMPARE(body.value("settlementType").toString(), QStringLiteral("FULL"));
        // Compared as a QJsonValue so that a missing key or a text "true" would not pass as the
        // boolean.
        QCOMPARE(body.value("fromBeginning"), QJsonValue(true));
        QCOMPARE(body.value("fromDate").toString(), QStringLiteral("2025-12-01 00:00:00")); // sent though ticked
        // The test sets no dates, so these come from the model. The range is widened to whole
        // days: it starts at 00:00:00 and ends at 23:59:59.
        QCOMPARE(body.value("toDate").toString(), QStringLiteral("2025-12-03 23:59:59"));
        QCOMPARE(body.value("notes").toString(), QStringLiteral("Bulk FULL run for 2 clients"));
        // Six keys are compared above; the count makes sure that exactly one more is sent and that
        // a newly added key is noticed.
        QCOMPARE(body.keys().size(), 7);
    }

    // Covers a client whose trades were fetched and one whose fetch failed, both in the same
    // report.
    void reportCsv()
    {
        const QList<SettlementRecord> records{
            SettlementRecord::fromJson(object(R"({"id":31,"clientId":101,"clientUsername":"asha",
                "floatingPnlSettled":100.5,"walletBalanceAfter":50100.5})")),
            SettlementRecord::fromJson(object(R"({"id":32,"clientId":102,"floatingPnlSettled":-7})"))};
        // Keyed by settlement id (31, 32), not by client id. An empty optional means the fetch
        // failed, which differs from an empty list of trades.
        QHash<qint64, std::optional<QList<TradeArchiveEntry>>> trades;
        trades.insert(31,
                      QList<TradeArchiveEntry>{TradeArchiveEntry::fromJson(object(
                          R"({"id":9,"symbol":"INFY","side":"LONG","quantity":10,"price":1500,
                              "realizedPnL":100.5,"createdAt":"not a time"})"))});
        trades.insert(32, std::nullopt);
        // The first block lists the account and then its trades, with the missing adjustment
        // written as 0. For settlement 32 the whole block is replaced by one error line, which
        // names client 102 and not the settlement.
        QCOMPARE(csvLines(SettlementRunModel::reportCsv(records, QStringLiteral("FULL"), trades)),
                 (QStringList{"\"--- ACCOUNT SETTLEMENT: asha (101) ---\"", "\"Attribute\",\"Details\"",
                              "\"Settlement ID\",\"31\"", "\"Type\",\"FULL\"", "\"Settled PnL\",\"100.5\"",
                              "\"Adjustment\",\"0\"", "\"Final Wallet Balance\",\"50100.5\"", "",
                              "\"TRADE HISTORY (1 Trades)\"",
                              "\"Trade ID\",\"Symbol\",\"Side\",\"Qty\",\"Entry Price\",\"Exit Price\","
                              "\"Realized PnL\",\"Trade Time\"",
                              "9,\"INFY\",BUY,10,1500,1500,100.5,\"not a time\"", "", "\"" + QString(74, u'=') + "\"",
                              "", "\"ERROR FETCHING TRADES FOR CLIENT: 102\""}));
    }
};

// No GUI application is needed, as the picker and the models are tested without widgets. The moc
// file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSettlements)
#include "tst_settlements.moc"
