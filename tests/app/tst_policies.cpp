// Trading policies: the segment list and the switch order, the display rules (hold time, per-crore estimate), the
// save body's conversions, and the editor model against a loopback REST server: margins cleared and kept, script
// overrides, saving a new and a stored policy, the assignments, and a user who may only read.

#include "app/policies/policiesmodel.h"
#include "app/policies/policyassignments.h"
#include "app/policies/policyeditormodel.h"
#include "app/policies/policyrecord.h"
#include "app/policies/policysegments.h"
#include "app/policies/policytext.h"
#include "app/trading/symbolsearch.h"
#include "net/rest/restclient.h"

#include "envelope.h"
#include "loopbackserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

namespace {

// Text that does not parse gives an empty object and no error, so a slip in a literal shows up as
// a failed comparison further on.
QJsonObject object(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Several members are set against the defaults of a new policy (PERCENT, positional allowed, hold
// time not applied to losses, NBP off, BALANCE_BASED), so one that is not read shows up in the
// round trip. The two nulls cover an empty text and an empty limit.
const char *kStored = R"({"id":7,"name":"Standard","description":null,"brokerageType":"PERCENT",
    "brokerageValue":0.03,"maxOrderValue":5000000,"dailyLossLimit":null,"maxOpenPositions":50,
    "allowedSegments":"NSE,NFO-FUT","intradayAllowed":true,"positionalAllowed":true,"active":true,
    "maintenanceMarginPercent":30,"segmentMargins":{"NSE":2,"NFO-FUT":5,"CRYPTO":3},
    "intradaySegmentMargins":{"NSE":5},"segmentMarginTypes":{"NFO-FUT":"FIXED"},
    "scriptMargins":{"CRUDEOIL":45000},"scriptIntradayMargins":{"CRUDEOIL":30000},
    "optionSellingAllowed":false,"nseOptionSellingMIS":40000,"nseOptionSellingNRML":90000,
    "mcxOptionSellingMIS":30000,"mcxOptionSellingNRML":60000,"minHoldTimeSeconds":90,
    "holdTimeApplyToLoss":false,"enableNBP":false,"deductionType":"BALANCE_BASED"})";

/// A REST client on a loopback server that answers each "METHOD /path" from a table and records the requests.
struct PolicyRig
{
    // The server comes first because the client's base URL asks it for its port; in reverse order
    // of destruction it also goes last.
    LoopbackServer server;
    QNetworkAccessManager network;
    // This lambda and the server's handler both capture the rig's address, so a rig must stay
    // where it was built and not be copied or moved.
    RestClient rest{network, [this] { return QStringLiteral("http://127.0.0.1:%1/api").arg(server.port()); },
                    [] { return QStringLiteral("t0k"); }, [] {}};
    // Keys leave out the "/api" prefix, as in "GET /policies/7/clients". The table is looked up
    // when a request arrives, so a test can add answers after the rig is built.
    QHash<QByteArray, QByteArray> answers;

    PolicyRig()
    {
        server.setHandler([this](const LoopbackRequest &r) {
            // Cuts the four characters of "/api", so "/api/policies" is looked up as "/policies".
            const QByteArray key = r.method + ' ' + r.path().mid(4);
            const auto found = answers.constFind(key);
            // A route without an answer gives a 404 with an envelope, so a test need not list
            // requests whose result does not matter to it.
            if (found == answers.cend())
                return LoopbackResponse{404, envelope(QJsonValue(), false, QStringLiteral("no route"))};
            return LoopbackResponse{200, *found};
        });
        // Every rig can load the policy list; a test that needs another list overwrites this
        // entry.
        answers.insert("GET /policies", envelope(QJsonArray{object(kStored)}));
    }

    // Counts exact matches: "/policies" does not include "/policies/7/clients".
    int count(const QByteArray &method, const QByteArray &path) const
    {
        int n = 0;
        // The conditional operator binds more loosely than &&, so the whole comparison decides
        // between 1 and 0.
        for (const LoopbackRequest &r : server.requests())
            n += r.method == method && r.path() == "/api" + path ? 1 : 0;
        return n;
    }
    QJsonObject lastBody(const QByteArray &method, const QByteArray &path) const
    {
        const QList<LoopbackRequest> all = server.requests();
        // Searches from the newest request back. The index is signed, so the loop can end below 0,
        // also when there are no requests at all.
        for (qsizetype i = all.size() - 1; i >= 0; --i) {
            if (all[i].method == method && all[i].path() == "/api" + path)
                return QJsonDocument::fromJson(all[i].body).object();
        }
        // No such request gives an empty object, and comparisons on its members then fail.
        return {};
    }
};

} // namespace

// Each test builds its own rig, then the list, then the editor. The order matters: the editor is
// given the other two and has to be destroyed before them.
class TestPolicies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void segmentsFromExchanges_data()
    {
        QTest::addColumn<QStringList>("exchanges");
        QTest::addColumn<QStringList>("segments");
        // NFO, MCX, BFO, NCO and CDS each split into a future and an option segment, while NSE and
        // BSE stay whole.
        QTest::newRow("derivatives pair, crypto last")
            << QStringList{"NSE", "NFO", "MCX", "CRYPTO"}
            << QStringList{"NSE", "NFO-FUT", "NFO-OPT", "MCX-FUT", "MCX-OPT", "CRYPTO"};
        // The exchange is recognised whatever its case, but the segment keeps the spelling
        // received. CRYPTO is added although the input does not name it.
        QTest::newRow("code kept as received") << QStringList{"nfo"} << QStringList{"nfo-FUT", "nfo-OPT", "CRYPTO"};
        // CRYPTO moves from the front to the end and is not listed twice.
        QTest::newRow("crypto first still goes last")
            << QStringList{"CRYPTO", "BSE", "BFO", "NCO", "CDS"}
            << QStringList{"BSE", "BFO-FUT", "BFO-OPT", "NCO-FUT", "NCO-OPT", "CDS-FUT", "CDS-OPT", "CRYPTO"};
        QTest::newRow("unknown exchange is its own segment") << QStringList{"GIFT"} << QStringList{"GIFT", "CRYPTO"};
        QTest::newRow("none loaded: fallback")
            << QStringList{} << QStringList{"NSE", "BSE", "NFO-FUT", "NFO-OPT", "MCX-FUT", "MCX-OPT", "CRYPTO"};
    }

    void segmentsFromExchanges()
    {
        QFETCH(QStringList, exchanges);
        QFETCH(QStringList, segments);
        QCOMPARE(PolicySegments::fromExchanges(exchanges), segments);
    }

    void switchOrder_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("steps"); // "+CODE" switches on, "-CODE" off
        QTest::addColumn<QString>("allowed");
        QTest::newRow("on, on, off") << QString() << QStringList{"+NFO-OPT", "+NSE", "-NFO-OPT"} << "NSE";
        // The segments are kept as comma-separated text in the order they were switched on, not in
        // the order of the segment list.
        QTest::newRow("appended in switch-on order") << "NSE" << QStringList{"+MCX-FUT", "+BSE"} << "NSE,MCX-FUT,BSE";
        QTest::newRow("off then on moves to the end") << "NSE,BSE" << QStringList{"-NSE", "+NSE"} << "BSE,NSE";
        // The space after the comma is not part of the code, so "-NSE" finds " NSE". GIFT stays,
        // since a switch touches only its own code.
        QTest::newRow("codes the list does not offer stay") << "GIFT, NSE" << QStringList{"-NSE"} << "GIFT";
    }

    void switchOrder()
    {
        QFETCH(QString, start);
        QFETCH(QStringList, steps);
        QFETCH(QString, allowed);
        PolicyRig rig;
        PoliciesModel list(rig.rest);
        PolicyRecord form;
        form.allowedSegments = start;
        // The margin is set before the segment is allowed, so the last check can show that the
        // switch and the margin are independent.
        form.segmentMargins.insert(QStringLiteral("NFO-OPT"), 1.5);
        // The last argument says whether the user may edit.
        PolicyEditorModel model(rig.rest, list, form, true);
        for (const QString &step : steps)
            model.setSegmentOn(step.mid(1), step.startsWith(QLatin1Char('+')));
        // The first row switches NFO-OPT on and off again, which must leave its margin of 1.5 in
        // place.
        QCOMPARE(model.form().allowedSegments, allowed);
        // switching off keeps the margins
        QCOMPARE(model.segmentMargin(QStringLiteral("NFO-OPT"), false), QStringLiteral("1.5"));
    }

    void holdTimeTag_data()
    {
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<QString>("tag");
        // An empty field means the same as 0 seconds.
        QTest::newRow("empty") << ""
                               << "OFF";
        QTest::newRow("0") << "0"
                           << "OFF";
        QTest::newRow("45") << "45"
                            << "45s";
        QTest::newRow("60") << "60"
                            << "1m";
        QTest::newRow("90") << "90"
                            << "1m 30s";
        QTest::newRow("120") << "120"
                             << "2m";
        // 905 = 15 x 60 + 5. A part that is zero is left out, so 120 gives "2m" and 45 gives
        // "45s".
        QTest::newRow("905") << "905"
                             << "15m 5s";
    }

    void holdTimeTag()
    {
        QFETCH(QString, seconds);
        QFETCH(QString, tag);
        QCOMPARE(PolicyText::holdTimeTag(seconds), tag);
    }

    // The texts are computed while the rows are built, which lets one test function compare the
    // results of several formatting functions.
    void figures_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        // A crore is 10,000,000, and 0.03 percent of it is 3,000. In the same way 0.125 gives
        // 12,500 and 2 gives 200,000, written 2,00,000.
        QTest::newRow("per crore 0.03") << PolicyText::perCroreEstimate("0.03") << "₹3,000";
        QTest::newRow("per crore 0.125") << PolicyText::perCroreEstimate("0.125") << "₹12,500";
        QTest::newRow("per crore 2 (Indian grouping)") << PolicyText::perCroreEstimate("2") << "₹2,00,000";
        QTest::newRow("per crore empty") << PolicyText::perCroreEstimate("") << "₹0";
        QTest::newRow("flat brokerage") << PolicyText::brokerage("FLAT", "20") << "₹20";
        QTest::newRow("percent brokerage") << PolicyText::brokerage("PERCENT", "0.03") << "0.03%";
        QTest::newRow("crypto") << PolicyText::crypto(3.0) << "₿ 3×";
        QTest::newRow("no crypto") << PolicyText::crypto(std::nullopt) << "—";
        // None, one and many each have their own wording.
        QTest::newRow("assigned none") << PolicyText::assignedLine(0) << "No clients assigned yet";
        QTest::newRow("assigned one") << PolicyText::assignedLine(1) << "1 client trading under this policy";
        QTest::newRow("assigned many") << PolicyText::assignedLine(12) << "12 clients trading under this policy";
    }

    void figures()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void saveBodyConversions()
    {
        PolicyRecord p; // the defaults of a new policy
        QJsonObject body = p.saveBody();
        // A new policy has no id to send.
        QVERIFY(!body.contains(QStringLiteral("id")));
        QCOMPARE(body.value(QStringLiteral("brokerageType")).toString(), QStringLiteral("FLAT"));
        QCOMPARE(body.value(QStringLiteral("brokerageValue")), QJsonValue(0));
        // An empty limit is sent as null, meaning no limit, while the empty margins in the next
        // loop are sent as 0. The two groups must not be mixed up, since a limit of 0 is not the
        // same as none.
        for (const char *limit : {"maxOrderValue", "dailyLossLimit", "maxOpenPositions", "maintenanceMarginPercent"})
            QVERIFY2(body.value(QLatin1String(limit)).isNull(), limit);
        for (const char *margin : {"nseOptionSellingMIS", "nseOptionSellingNRML", "mcxOptionSellingMIS",
                                   "mcxOptionSellingNRML", "minHoldTimeSeconds"})
            QVERIFY2(body.value(QLatin1String(margin)) == QJsonValue(0), margin);
        QCOMPARE(body.value(QStringLiteral("intradayAllowed")), QJsonValue(true));
        QCOMPARE(body.value(QStringLiteral("positionalAllowed")), QJsonValue(false));
        QCOMPARE(body.value(QStringLiteral("deductionType")).toString(), QStringLiteral("EQUITY_BASED"));
        QCOMPARE(body.value(QStringLiteral("segmentMargins")), QJsonValue(QJsonObject()));

        // The form holds numbers as the text that was typed, and the conversion takes place only
        // here, on saving. Text that is not a number becomes 0.
        p.brokerageValue = QStringLiteral("abc");
        p.maxOrderValue = QStringLiteral("250000.50");
        // Whole-number fields lose their fraction, so 12.7 is sent as 12 and not rounded to 13;
        // maxOrderValue above keeps its decimals.
        p.maxOpenPositions = QStringLiteral("12.7");
        p.minHoldTimeSeconds = QStringLiteral("");
        p.mcxOptionSellingNRML = QStringLiteral("60000");
        body = p.saveBody();
        QCOMPARE(body.value(QStringLiteral("brokerageValue")), QJsonValue(0));
        QCOMPARE(body.value(QStringLiteral("maxOrderValue")), QJsonValue(250000.5));
        QCOMPARE(body.value(QStringLiteral("maxOpenPositions")), QJsonValue(12));
        QCOMPARE(body.value(QStringLiteral("minHoldTimeSeconds")), QJsonValue(0));
        QCOMPARE(body.value(QStringLiteral("mcxOptionSellingNRML")), QJsonValue(60000));
    }

    void storedRecordRoundTrip()
    {
        const PolicyRecord p = PolicyRecord::fromJson(object(kStored));
        QCOMPARE(p.id, std::optional<qint64>(7));
        QCOMPARE(p.brokerageValue, QStringLiteral("0.03"));
        QCOMPARE(p.maxOrderValue, QStringLiteral("5000000"));
        QCOMPARE(p.dailyLossLimit, QString());
        QCOMPARE(p.minHoldTimeSeconds, QStringLiteral("90"));
        // Counts the entries in segmentMargins (NSE, NFO-FUT, CRYPTO), not the two allowed
        // segments.
        QCOMPARE(p.segmentCount(), 3);
        QCOMPARE(p.cryptoMargin(), std::optional<double>(3));
        QJsonObject expected = object(kStored);
        // The save body leaves out the id of a stored policy too; it travels in the request path
        // instead.
        expected.remove(QStringLiteral("id"));
        expected.insert(QStringLiteral("description"), QString()); // null reads as empty text
        QCOMPARE(p.saveBody(), expected);

        // absent members take the defaults of a new policy
        const PolicyRecord bare = PolicyRecord::fromJson(object(R"({"id":3,"name":"Bare"})"));
        // The hold time starts as a visible "0", while an absent option-selling margin starts as
        // an empty field.
        QCOMPARE(bare.minHoldTimeSeconds, QStringLiteral("0"));
        QVERIFY(bare.holdTimeApplyToLoss && bare.enableNBP && bare.intradayAllowed && !bare.positionalAllowed);
        QCOMPARE(bare.deductionType, QStringLiteral("EQUITY_BASED"));
        QCOMPARE(bare.nseOptionSellingMIS, QString());
    }

    void segmentAndScriptMargins()
    {
        PolicyRig rig;
        PoliciesModel list(rig.rest);
        PolicyEditorModel model(rig.rest, list, PolicyRecord::fromJson(object(kStored)), true);
        QCOMPARE(model.segmentType(QStringLiteral("NFO-FUT")), QStringLiteral("FIXED"));
        // Only NFO-FUT has a stored type; a segment without one reads as a multiplier.
        QCOMPARE(model.segmentType(QStringLiteral("NSE")), QStringLiteral("MULTIPLIER"));

        // The flag picks the margin: false is the one in segmentMargins, true the intraday one.
        // Clearing removes the entry from its own map only, so three segments become two.
        model.setSegmentMargin(QStringLiteral("NSE"), false, QString());
        QCOMPARE(model.form().segmentCount(), 2); // the cleared segment is no longer sent
        QVERIFY(!model.form().saveBody().value(QStringLiteral("segmentMargins")).toObject().contains("NSE"));
        QCOMPARE(model.segmentMargin(QStringLiteral("NSE"), true), QStringLiteral("5")); // MIS untouched
        model.setSegmentMargin(QStringLiteral("BSE"), true, QStringLiteral("2.5"));
        QCOMPARE(model.form().intradaySegmentMargins.value(QStringLiteral("BSE")), QJsonValue(2.5));

        model.addScript(QStringLiteral("CRUDEOIL")); // already an override: both margins stay
        QCOMPARE(model.scriptMargin(QStringLiteral("CRUDEOIL"), false), QStringLiteral("45000"));
        QCOMPARE(model.scriptMargin(QStringLiteral("CRUDEOIL"), true), QStringLiteral("30000"));
        // A new override needs an entry in the map to be listed at all, so it is stored as 0 and
        // shown as empty.
        model.addScript(QStringLiteral("GOLD"));
        QCOMPARE(model.scriptSymbols(), (QStringList{"CRUDEOIL", "GOLD"}));
        QCOMPARE(model.form().scriptMargins.value(QStringLiteral("GOLD")), QJsonValue(0));
        QCOMPARE(model.scriptMargin(QStringLiteral("GOLD"), false), QString()); // 0 shows as an empty field
        // Unlike a segment margin, a cleared script margin stays in the map as 0. Only
        // removeScript() takes the symbol out, and it does so in both maps.
        model.setScriptMargin(QStringLiteral("CRUDEOIL"), true, QString());
        QCOMPARE(model.form().scriptIntradayMargins.value(QStringLiteral("CRUDEOIL")), QJsonValue(0));
        model.removeScript(QStringLiteral("CRUDEOIL"));
        QCOMPARE(model.scriptSymbols(), QStringList{"GOLD"});
        QVERIFY(!model.form().scriptIntradayMargins.contains(QStringLiteral("CRUDEOIL")));
    }

    void symbolSearchKeepsFirstOfEachSymbol()
    {
        PolicyRig rig;
        // Two contracts share the trading symbol CRUDEOIL. Script margins go by symbol, so
        // offering both would offer the same override twice.
        rig.answers.insert(
            "GET /market/search",
            envelope(QJsonObject{
                {"content",
                 QJsonArray{
                     QJsonObject{{"id", 1}, {"tradingsymbol", "CRUDEOIL"}, {"name", "Crude Oil"}, {"exchange", "MCX"}},
                     QJsonObject{
                         {"id", 2}, {"tradingsymbol", "CRUDEOIL"}, {"name", "Crude Oil Dec"}, {"exchange", "MCX"}},
                     QJsonObject{
                         {"id", 3}, {"tradingsymbol", "CRUDEOILM"}, {"name", "Crude Oil Mini"}, {"exchange", "MCX"}},
                 }}}));
        PoliciesModel list(rig.rest);
        PolicyEditorModel model(rig.rest, list, std::nullopt, true, nullptr, 3000, 0);
        QSignalSpy results(&model, &PolicyEditorModel::symbolResultsChanged);
        // Typing on replaces the pending search: two texts lead to one request.
        model.symbolSearch()->setText(QStringLiteral("C"));
        model.symbolSearch()->setText(QStringLiteral("CR"));
        QVERIFY(results.wait(5000));
        QCOMPARE(rig.count("GET", "/market/search"), 1);
        const QList<Symbol> found = model.symbolResults();
        QCOMPARE(found.size(), 2);
        // The first contract stays, which also decides the display name: "Crude Oil" and not
        // "Crude Oil Dec".
        QCOMPARE(found.at(0).id, 1);
        // Choosing a result adds the override, remembers its name and empties the search field.
        model.chooseSymbol(0);
        QCOMPARE(model.scriptSymbols(), QStringList{"CRUDEOIL"});
        QCOMPARE(model.scriptDisplayName(QStringLiteral("CRUDEOIL")), QStringLiteral("Crude Oil"));
        QCOMPARE(model.symbolSearch()->text(), QString());
    }

    void saveNewPolicy_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("error");
        QTest::newRow("stored") << envelope(QJsonObject{{"id", 9}}) << true << QString();
        QTest::newRow("refused with a message")
            << envelope(QJsonValue(), false, QStringLiteral("Name taken")) << false << QStringLiteral("Name taken");
        // A refusal without a message falls back to a fixed text, so the user does not see an
        // empty error.
        QTest::newRow("refused without one") << envelope(QJsonValue(), false) << false << QStringLiteral("Save failed");
    }

    void saveNewPolicy()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, closes);
        QFETCH(QString, error);
        PolicyRig rig;
        rig.answers.insert("POST /policies", answer);
        PoliciesModel list(rig.rest);
        // Without a record the editor starts a new policy, so save() sends a POST.
        PolicyEditorModel model(rig.rest, list, std::nullopt, true);
        model.setText(&PolicyRecord::name, QStringLiteral("Desk"));
        model.setText(&PolicyRecord::nseOptionSellingMIS, QString());
        QSignalSpy closed(&model, &PolicyEditorModel::closeRequested);
        QSignalSpy busy(&model, &EditorModel::busyChanged);
        QVERIFY(model.save());
        // No event loop has run since the first call, so its request is still under way and the
        // second is refused.
        QVERIFY(!model.save()); // a second click while saving sends nothing
        // busyChanged comes once when saving starts and once when it ends, so two signals mean
        // that the answer has been handled.
        QTRY_COMPARE(busy.size(), 2);
        QCOMPARE(rig.count("POST", "/policies"), 1);
        const QJsonObject body = rig.lastBody("POST", "/policies");
        QCOMPARE(body.value(QStringLiteral("name")).toString(), QStringLiteral("Desk"));
        QVERIFY(body.value(QStringLiteral("maxOrderValue")).isNull());
        QCOMPARE(body.value(QStringLiteral("nseOptionSellingMIS")), QJsonValue(0));
        // A refused save leaves the editor open with its error, so what was typed is not lost.
        QCOMPARE(closed.size(), closes ? 1 : 0);
        QCOMPARE(model.error(), error);
        QTRY_COMPARE(rig.count("GET", "/policies"), closes ? 1 : 0); // the list reloads after a create
    }

    void saveStoredPolicyRefills()
    {
        PolicyRig rig;
        rig.answers.insert("PUT /policies/7", envelope(QJsonValue()));
        PoliciesModel list(rig.rest);
        // The 200 ms is how long "Saved!" stays, kept short so that the last check need not wait
        // long.
        PolicyEditorModel model(rig.rest, list, PolicyRecord::fromJson(object(kStored)), true, nullptr, 200, 0);
        model.setText(&PolicyRecord::name, QStringLiteral("Renamed locally"));
        QSignalSpy reloaded(&model, &PolicyEditorModel::formReloaded);
        QVERIFY(model.save());
        QTRY_COMPARE(model.success(), QStringLiteral("Saved!"));
        QCOMPARE(rig.lastBody("PUT", "/policies/7").value(QStringLiteral("name")).toString(),
                 QStringLiteral("Renamed locally"));
        // After the PUT the list is loaded again. The server still answers with the stored record,
        // so the return of the old name shows that the form takes the server's version over the
        // local text.
        QTRY_COMPARE(reloaded.size(), 1);
        QCOMPARE(model.form().name, QStringLiteral("Standard")); // refilled from the reloaded record
        QTRY_COMPARE(model.success(), QString());                // "Saved!" goes after its time
    }

    void readOnlyUserSendsNothing()
    {
        PolicyRig rig;
        PoliciesModel list(rig.rest);
        // The last argument makes the editor read-only.
        PolicyEditorModel model(rig.rest, list, PolicyRecord::fromJson(object(kStored)), false);
        QVERIFY(!model.save());
        QVERIFY(!model.error().isEmpty());
        // Switching and deleting are refused as well: neither adds to the request count checked
        // below.
        model.toggleActive();
        model.deletePolicy();
        QTRY_COMPARE(rig.server.requestCount(), 1); // only the assigned clients were read
        QCOMPARE(rig.count("GET", "/policies/7/clients"), 1);
    }

    void assignments()
    {
        PolicyRig rig;
        rig.answers.insert("GET /policies/7/clients", envelope(QJsonArray{QJsonObject{{"id", 101}}}));
        rig.answers.insert("GET /clients/search",
                           envelope(QJsonArray{QJsonObject{{"id", 131}, {"username", "ramesh"}, {"email", "r@x.in"}}}));
        rig.answers.insert("POST /policies/7/assign/131", envelope(QJsonValue()));
        PoliciesModel list(rig.rest);
        PolicyEditorModel model(rig.rest, list, PolicyRecord::fromJson(object(kStored)), true, nullptr, 3000, 0);
        PolicyAssignments *a = model.assignments();
        QVERIFY(a);
        // The count is optional because it is unknown until the clients have been read, which the
        // editor starts by itself for a stored policy.
        QTRY_COMPARE(a->assignedCount(), std::optional<int>(1));
        a->setQuery(QStringLiteral("r"));
        QTest::qWait(50);
        QCOMPARE(rig.count("GET", "/clients/search"), 0); // one character searches nothing
        QSignalSpy results(a, &PolicyAssignments::resultsChanged);
        a->setQuery(QStringLiteral("ra"));
        QVERIFY(results.wait(5000));
        QCOMPARE(a->results().size(), 1);
        QCOMPARE(a->results().at(0).username, QStringLiteral("ramesh"));
        QSignalSpy cleared(a, &PolicyAssignments::queryCleared);
        // Returns true when a request was started. While it runs, assigning() is true and a second
        // call is refused, so a double click assigns once.
        QVERIFY(a->assign(131));
        QVERIFY(a->assigning());
        QVERIFY(!a->assign(131));
        QVERIFY(cleared.wait(5000));
        QVERIFY(a->results().isEmpty());
        QCOMPARE(rig.count("POST", "/policies/7/assign/131"), 1);
        // The clients are read again after an assignment. The server repeats its old answer, so
        // the test counts requests and not clients.
        QTRY_COMPARE(rig.count("GET", "/policies/7/clients"), 2);
    }

    void listSearchAndStaleLoads()
    {
        PolicyRig rig;
        rig.answers.insert("GET /policies",
                           envelope(QJsonArray{object(kStored), object(R"({"id":8,"name":"Intraday Pro"})")}));
        PoliciesModel list(rig.rest);
        QSignalSpy loaded(&list, &PoliciesModel::loaded);
        list.load();
        // The second load replaces the first, so loaded comes once although load() was called
        // twice.
        list.load(); // only the later answer counts
        QVERIFY(list.loading());
        QTRY_COMPARE(loaded.size(), 1);
        QVERIFY(!list.loading());
        // The search ignores case: "pro" finds "Intraday Pro" and leaves out "Standard".
        list.setSearch(QStringLiteral("pro"));
        QCOMPARE(list.visiblePolicies().size(), 1);
        QCOMPARE(list.visiblePolicies().at(0).name, QStringLiteral("Intraday Pro"));
        // No exchanges were loaded here, so the list offers the fixed fallback segments.
        QCOMPARE(list.segmentCodes(), PolicySegments::fallback());
    }
};

// The loopback server, the requests and the timers need a running event loop but no GUI.
QTEST_GUILESS_MAIN(TestPolicies)
#include "tst_policies.moc"
