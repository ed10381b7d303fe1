// Malformed, incomplete, mistyped and oversized requests get a 4xx with a clear message, and change nothing.

#include "demobrokerprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {
/// JSON written with single quotes, for readable tables.
QByteArray q(const char *text)
{
    // Replaces each single quote, so the text passed in cannot contain an apostrophe of its own.
    // It does not check the JSON, which lets rows pass broken text or mere fragments that are
    // joined around a long run of characters.
    return QByteArray(text).replace('\'', '"');
}
} // namespace

// The main table sends raw requests and compares a snapshot of the broker's data from before and
// after each one, so a refusal that still stored something is caught. All rows share one broker
// and two tokens taken at the start. The remaining tests cover a body that is too large, the test
// control paths, and whether the broker still answers normally at the end.
class TestBadInput : public QObject
{
    Q_OBJECT

private:
    // One process serves all rows. This works because a refused request must leave the data as it
    // was, so no row can disturb the next.
    std::unique_ptr<DemoBrokerProcess> m_broker;
    // A name without an entry gives an empty token, which is how the login rows are sent without a
    // session.
    QHash<QString, QString> m_tokens; // "admin", "client"

    DemoBrokerProcess &broker() { return *m_broker; }

    /// What a bad request could have changed: clients, the money of client1, positions, orders, policies, watchlist,
    /// sessions, settlements, payment gateways, pending wallet requests, the script table, the Kite bridge, the
    /// release registry.
    QByteArray stateSnapshot()
    {
        QByteArray snapshot;
        // The order of the paths is fixed, because the two snapshots are compared byte by byte. A
        // path added here is covered by each row of the table from then on, at the cost of two
        // more requests per row.
        for (const QString &path :
             {QStringLiteral("/clients"), QStringLiteral("/users"), QStringLiteral("/risk/client/101"),
              QStringLiteral("/positions/client/101"), QStringLiteral("/orders/client/101"),
              QStringLiteral("/policies"), QStringLiteral("/sessions/active"), QStringLiteral("/settlements"),
              QStringLiteral("/admin/banks"), QStringLiteral("/wallet/deposits/pending"),
              QStringLiteral("/wallet/withdrawals/pending"), QStringLiteral("/settings"),
              QStringLiteral("/public/notifications/admin"), QStringLiteral("/risk/square-off/logs"),
              QStringLiteral("/symbols?size=5000"), QStringLiteral("/kite/status"), QStringLiteral("/app-updates")}) {
            // Keeps only the data part of the reply, so that the wrapper around it cannot make two
            // equal states look different. The admin token is used because it can read these
            // lists.
            QJsonValue data =
                broker().api("GET", path, QJsonValue(QJsonValue::Undefined), m_tokens.value("admin")).data();
            // The prefix "/risk" also matches the square-off log, so its rows are reduced in the
            // same way. The orders path is not matched and is compared in full.
            if (path.startsWith(QLatin1String("/risk")) || path.startsWith(QLatin1String("/positions"))) {
                // Prices move between calls: keep only what bad requests could change.
                QJsonArray rows = data.isArray() ? data.toArray() : QJsonArray{data};
                QJsonArray stable;
                for (const QJsonValue &row : rows) {
                    const QJsonObject o = row.toObject();
                    // Positions contribute their id and quantity, risk data its balances. A field
                    // that a row lacks is left out of the new object, yet the row itself stays in
                    // the list, so an added or removed row still changes the snapshot.
                    stable.append(QJsonObject{{"id", o.value("id")},
                                              {"netQuantity", o.value("netQuantity")},
                                              {"balance", o.value("balance")},
                                              {"creditBalance", o.value("creditBalance")}});
                }
                data = stable;
            }
            // QJsonDocument takes an object or an array at the top, while data can be another kind
            // of value, so it is put under a key. Keys are written in sorted order, which makes
            // equal data give equal bytes.
            snapshot += QJsonDocument(QJsonObject{{"d", data}}).toJson(QJsonDocument::Compact);
        }
        // The watchlist belongs to the signed-in client, so it is read with the client token and
        // not in the loop, which uses the admin's.
        snapshot += QJsonDocument(QJsonObject{{"w",
                                               broker()
                                                   .api("GET", QStringLiteral("/trader/watchlist/db"),
                                                        QJsonValue(QJsonValue::Undefined), m_tokens.value("client"))
                                                   .data()}})
                        .toJson(QJsonDocument::Compact);
        return snapshot;
    }

private Q_SLOTS:
    // Both logins are made once, here. The session list is part of the snapshot, so a login
    // between the two snapshots of a row would show up as a change.
    void initTestCase()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_tokens.insert(QStringLiteral("admin"), broker().login(QStringLiteral("admin"), QStringLiteral("Admin@123")));
        m_tokens.insert(QStringLiteral("client"),
                        broker().login(QStringLiteral("client1"), QStringLiteral("Client@123")));
    }

    void cleanupTestCase() { m_broker.reset(); }

    // "who" is a key of m_tokens, "body" is sent as it stands, and "mentions" is a piece of text
    // the error message has to contain. Most rows are valid apart from one thing, so the named
    // field shows that the request was refused for the intended reason.
    void rejectedWithClearMessage_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("mentions");

        // Lets a row be written with plain literals and converts them to the column types. The
        // strings are copied here, so the pointers need to be valid only during the call.
        auto row = [](const char *name, const char *who, const char *method, const char *path, const QByteArray &body,
                      int status, const char *mentions) {
            QTest::newRow(name) << QString::fromLatin1(who) << QByteArray(method) << QString::fromLatin1(path) << body
                                << status << QString::fromLatin1(mentions);
        };
        row("login: malformed JSON", "", "POST", "/auth/login", q("{'username':'admin',"), 400, "Malformed JSON");
        // This is well-formed JSON, so the complaint must be about the list at the top and not
        // about malformed text, as in the row before it.
        row("login: array body", "", "POST", "/auth/login", q("['admin','Admin@123']"), 400, "JSON object");
        row("login: empty body", "", "POST", "/auth/login", "", 400, "body");
        row("login: not JSON", "", "POST", "/auth/login", "username=admin&password=x", 400, "Malformed JSON");
        row("login: password object", "", "POST", "/auth/login", q("{'username':'admin','password':{'a':1}}"), 400,
            "password");
        row("create client: missing password", "admin", "POST", "/clients",
            q("{'username':'abc123','tradingPolicyId':1}"), 400, "password");
        // Three characters are too few, while the rows below use the six of "123456" and are
        // expected to fail on another field.
        row("create client: short password", "admin", "POST", "/clients",
            q("{'username':'abc123','password':'123','tradingPolicyId':1}"), 400, "password");
        row("create client: bad email", "admin", "POST", "/clients",
            q("{'username':'abc123','password':'123456','email':'nope','tradingPolicyId':1}"), 400, "email");
        row("create client: unknown policy", "admin", "POST", "/clients",
            q("{'username':'abc123','password':'123456','tradingPolicyId':77}"), 400, "tradingPolicyId");
        // Policy 4 exists but is switched off. The message has to say so, unlike policy 77 above,
        // where it names the field.
        row("create client: inactive policy", "admin", "POST", "/clients",
            q("{'username':'abc123','password':'123456','tradingPolicyId':4}"), 400, "inactive");
        // The flag must be a real boolean; 3 is not taken as true.
        row("create client: flag as number", "admin", "POST", "/clients",
            q("{'username':'abc123','password':'123456','tradingPolicyId':1,'multiSession':3}"), 400, "multiSession");
        row("create client: unknown dealer", "admin", "POST", "/clients",
            q("{'username':'abc123','password':'123456','tradingPolicyId':1,'parentId':999}"), 400, "parentId");
        row("create client: username with blanks", "admin", "POST", "/clients",
            q("{'username':'a b','password':'123456','tradingPolicyId':1}"), 400, "username");
        // Only the fixed parts pass through q(); the 300 letters are joined in between to make one
        // JSON object.
        row("create client: huge username", "admin", "POST", "/clients",
            QByteArray(q("{'username':'")) + QByteArray(300, 'x') + q("','password':'123456','tradingPolicyId':1}"),
            400, "username");
        // A well-formed id without a client gives 404. In the next row "abc" cannot be an id at
        // all and gives 400, quoting the text that was sent.
        row("update client: unknown id", "admin", "PUT", "/clients/99999", q("{'email':'a@b.cd'}"), 404, "not found");
        row("update client: id not a number", "admin", "PUT", "/clients/abc", q("{'email':'a@b.cd'}"), 400, "abc");
        // The email is valid and the flag is not. Nothing may be stored unless the whole body
        // passes, so the fields have to be checked before the first one is written.
        row("update client: bad flag keeps all", "admin", "PUT", "/clients/101",
            q("{'email':'changed@x.io','tradingFrozen':'maybe'}"), 400, "tradingFrozen");
        row("transaction: unknown type", "admin", "POST", "/clients/101/transactions", q("{'type':'GIFT','amount':10}"),
            400, "type");
        row("transaction: negative deposit", "admin", "POST", "/clients/101/transactions",
            q("{'type':'DEPOSIT','amount':-10}"), 400, "amount");
        row("transaction: amount text", "admin", "POST", "/clients/101/transactions",
            q("{'type':'DEPOSIT','amount':'ten'}"), 400, "amount");
        // The text is a number in form, but 1e999 is far beyond the largest double, about 1.8e308.
        // It must be refused and not end up as infinity in a balance.
        row("transaction: huge exponent", "admin", "POST", "/clients/101/transactions",
            q("{'type':'DEPOSIT','amount':'1e999'}"), 400, "amount");
        row("transaction: bad date", "admin", "POST", "/clients/101/transactions",
            q("{'type':'DEPOSIT','amount':10,'transactionDate':'yesterday'}"), 400, "transactionDate");
        // A single role as text is refused, even though the role itself exists; the field must be
        // a list.
        row("create user: roles not a list", "admin", "POST", "/users",
            q("{'username':'dd1','password':'123456','roles':'DEALER'}"), 400, "roles");
        row("create user: unknown role", "admin", "POST", "/users",
            q("{'username':'dd1','password':'123456','roles':['WIZARD']}"), 400, "WIZARD");
        // The request is well formed but clashes with the present state, so it gives 409 and not
        // 400. User 1 is the admin who sends it, and in the next row user 3 still has others below
        // it.
        row("delete user: self", "admin", "DELETE", "/users/1", "", 409, "own");
        row("delete user: with children", "admin", "DELETE", "/users/3", "", 409, "below");
        row("policy: no name", "admin", "POST", "/policies", q("{'brokerageValue':10}"), 400, "name");
        row("policy: blank name", "admin", "POST", "/policies", q("{'name':'   '}"), 400, "name");
        row("policy: name a number", "admin", "POST", "/policies", q("{'name':42}"), 400, "name");
        row("policy: name too long", "admin", "POST", "/policies",
            QByteArray(q("{'name':'")) + QByteArray(81, 'n') + q("'}"), 400, "name");
        // Blanks at the ends and a different case must not hide that the name is in use. The same
        // holds for renaming policy 1 in the next row; both are clashes with stored data and give
        // 409.
        row("policy: name taken, other case", "admin", "POST", "/policies", q("{'name':' cash only '}"), 409, "name");
        row("policy: rename onto another", "admin", "PUT", "/policies/1", q("{'name':'INTRADAY PRO'}"), 409, "name");
        row("policy: description a list", "admin", "POST", "/policies", q("{'name':'P','description':['x']}"), 400,
            "description");
        row("policy: unknown fee model", "admin", "POST", "/policies", q("{'name':'P','brokerageType':'DAILY'}"), 400,
            "brokerageType");
        row("policy: rate as text", "admin", "POST", "/policies", q("{'name':'P','brokerageValue':'20'}"), 400,
            "brokerageValue");
        row("policy: negative rate", "admin", "POST", "/policies", q("{'name':'P','brokerageValue':-1}"), 400,
            "brokerageValue");
        // The upper limit depends on the fee model: 5.5 is too much as a percentage, whereas the
        // next row sends no model and is refused only at 10000.01.
        row("policy: percent above 5", "admin", "POST", "/policies",
            q("{'name':'P','brokerageType':'PERCENT','brokerageValue':5.5}"), 400, "brokerageValue");
        row("policy: flat above 10000", "admin", "POST", "/policies", q("{'name':'P','brokerageValue':10000.01}"), 400,
            "brokerageValue");
        row("policy: negative order limit", "admin", "POST", "/policies", q("{'name':'P','maxOrderValue':-5}"), 400,
            "maxOrderValue");
        // A plain number, but too large to make sense as a limit. The type is right, so this row
        // tests the range and the next one the type.
        row("policy: absurd loss limit", "admin", "POST", "/policies", q("{'name':'P','dailyLossLimit':1e15}"), 400,
            "dailyLossLimit");
        row("policy: loss limit as text", "admin", "POST", "/policies", q("{'name':'P','dailyLossLimit':'none'}"), 400,
            "dailyLossLimit");
        // Counts must be whole numbers; 2.5 is refused and not rounded to 2 or 3.
        row("policy: fractional positions", "admin", "POST", "/policies", q("{'name':'P','maxOpenPositions':2.5}"), 400,
            "maxOpenPositions");
        row("policy: negative positions", "admin", "POST", "/policies", q("{'name':'P','maxOpenPositions':-1}"), 400,
            "maxOpenPositions");
        row("policy: maintenance above 100", "admin", "POST", "/policies",
            q("{'name':'P','maintenanceMarginPercent':100.5}"), 400, "maintenanceMarginPercent");
        // The segments are expected as one comma-separated text and not as a JSON list. In the
        // next row the form is right, but "NFO OPT" contains a blank and is no valid code.
        row("policy: segments as a list", "admin", "POST", "/policies", q("{'name':'P','allowedSegments':['NSE']}"),
            400, "allowedSegments");
        row("policy: segment code garbage", "admin", "POST", "/policies",
            q("{'name':'P','allowedSegments':'NSE,NFO OPT'}"), 400, "allowedSegments");
        // The margin fields are objects that map a code to a number, such as {"NSE": 2}. The rows
        // that follow break the container, the sign, the type and the key in turn.
        row("policy: margins not an object", "admin", "POST", "/policies", q("{'name':'P','segmentMargins':'NSE=2'}"),
            400, "segmentMargins");
        row("policy: negative margin", "admin", "POST", "/policies",
            q("{'name':'P','intradaySegmentMargins':{'NSE':-2}}"), 400, "intradaySegmentMargins");
        row("policy: margin as text", "admin", "POST", "/policies", q("{'name':'P','segmentMargins':{'NSE':'2x'}}"),
            400, "segmentMargins");
        // Null is not a way to remove a margin; a client that wants to clear one has to leave the
        // key out of the map.
        row("policy: cleared margin sent as null", "admin", "POST", "/policies",
            q("{'name':'P','scriptMargins':{'GOLD26DECFUT':null}}"), 400, "scriptMargins");
        row("policy: absurd script margin", "admin", "POST", "/policies",
            q("{'name':'P','scriptIntradayMargins':{'GOLD26DECFUT':1e12}}"), 400, "scriptIntradayMargins");
        row("policy: blank map key", "admin", "POST", "/policies", q("{'name':'P','scriptMargins':{'  ':5}}"), 400,
            "scriptMargins");
        row("policy: unknown margin type", "admin", "POST", "/policies",
            q("{'name':'P','segmentMarginTypes':{'NSE':'PERCENT'}}"), 400, "segmentMarginTypes");
        // Flags are strict in this interface: the text "true", the number 1 and null are refused
        // in turn here and in the two flag rows that follow.
        row("policy: flag as text", "admin", "POST", "/policies", q("{'name':'P','intradayAllowed':'true'}"), 400,
            "intradayAllowed");
        row("policy: flag as number", "admin", "PUT", "/policies/1", q("{'name':'Standard','active':1}"), 400,
            "active");
        row("policy: flag null", "admin", "POST", "/policies", q("{'name':'P','enableNBP':null}"), 400, "enableNBP");
        row("policy: negative selling margin", "admin", "POST", "/policies",
            q("{'name':'P','nseOptionSellingMIS':-40000}"), 400, "nseOptionSellingMIS");
        // A day has 24 x 3600 = 86400 seconds, so 86401 is the first whole value above the limit.
        row("policy: hold time above a day", "admin", "POST", "/policies", q("{'name':'P','minHoldTimeSeconds':86401}"),
            400, "minHoldTimeSeconds");
        row("policy: fractional hold time", "admin", "POST", "/policies", q("{'name':'P','minHoldTimeSeconds':1.5}"),
            400, "minHoldTimeSeconds");
        row("policy: unknown deduction", "admin", "POST", "/policies", q("{'name':'P','deductionType':'WALLET'}"), 400,
            "deductionType");
        row("policy: body a list", "admin", "POST", "/policies", q("[{'name':'P'}]"), 400, "JSON object");
        // Name and rate are acceptable and the last field is not. Policy 1 must keep its old name
        // and rate, which the snapshot of the policies shows.
        row("policy: bad field keeps the rest", "admin", "PUT", "/policies/1",
            q("{'name':'Renamed','brokerageValue':25,'deductionType':'x'}"), 400, "deductionType");
        row("policy: update unknown", "admin", "PUT", "/policies/999", q("{'name':'P'}"), 404, "999");
        // Setting values are sent as text, so 500 without quotes is refused. The opening time next
        // to it is fine but must not be stored on its own.
        row("settings: value a number", "admin", "POST", "/settings",
            q("{'market_open_NSE':'09:00','global_leverage_cap':500}"), 400, "global_leverage_cap");
        row("settings: empty map", "admin", "POST", "/settings", q("{}"), 400, "settings");
        // Here the input is in the query string and the body stays empty. An unknown action and a
        // missing one are both refused, so there is no default action for the kill switch.
        row("kill switch: unknown action", "admin", "POST", "/risk/kill-switch?action=PAUSE", "", 400, "action");
        row("kill switch: no action", "admin", "POST", "/risk/kill-switch", "", 400, "action");
        row("square-off: unknown scope", "admin", "POST", "/risk/square-off/bse", "", 400, "scope");
        row("snapshot: unknown exchange", "admin", "POST", "/market/snapshot/trigger?exchange=lse", "", 400,
            "exchange");
        row("notification: blank content", "admin", "POST", "/public/notifications/admin",
            q("{'content':'   ','priority':1}"), 400, "content");
        row("notification: fractional priority", "admin", "POST", "/public/notifications/admin",
            q("{'content':'Hi','priority':1.5}"), 400, "priority");
        // Id 9999 has no notification, so a valid body gives 404. The next row uses an existing id
        // with a bad flag and gives 400.
        row("notification: update unknown", "admin", "PUT", "/public/notifications/admin/9999", q("{'content':'Hi'}"),
            404, "not found");
        row("notification: active as text", "admin", "PUT", "/public/notifications/admin/1",
            q("{'content':'Hi','active':'no'}"), 400, "active");
        row("policy: toggle unknown", "admin", "POST", "/policies/999/toggle-active", "", 404, "999");
        row("policy: delete unknown", "admin", "DELETE", "/policies/999", "", 404, "999");
        // From here on the rows cover payment gateways. Which fields are needed depends on the
        // type: a UPI entry needs an id with a handle, a BANK entry needs the bank name, account
        // number and IFSC code.
        row("gateway: unknown type", "admin", "POST", "/admin/banks",
            q("{'type':'CARD','accountHolderName':'DESK','upiId':'desk@ybl'}"), 400, "type");
        row("gateway: no beneficiary", "admin", "POST", "/admin/banks", q("{'type':'UPI','upiId':'desk@ybl'}"), 400,
            "accountHolderName");
        row("gateway: beneficiary too long", "admin", "POST", "/admin/banks",
            QByteArray(q("{'type':'UPI','upiId':'desk@ybl','accountHolderName':'")) + QByteArray(101, 'N') + q("'}"),
            400, "accountHolderName");
        // An IFSC code has four letters, a zero and six more characters. "HDFC1234567" has the
        // right length but a 1 in fifth place, while the "HDFC0001234" used in the next rows has
        // the right form.
        row("gateway: IFSC of the wrong form", "admin", "POST", "/admin/banks",
            q("{'type':'BANK','accountHolderName':'D','bankName':'HDFC BANK','accountNumber':'123456789',"
              "'ifscCode':'HDFC1234567'}"),
            400, "ifscCode");
        row("gateway: account with letters", "admin", "POST", "/admin/banks",
            q("{'type':'BANK','accountHolderName':'D','bankName':'HDFC BANK','accountNumber':'12AB5678',"
              "'ifscCode':'HDFC0001234'}"),
            400, "accountNumber");
        row("gateway: bank without its name", "admin", "POST", "/admin/banks",
            q("{'type':'BANK','accountHolderName':'D','accountNumber':'123456789','ifscCode':'HDFC0001234'}"), 400,
            "bankName");
        row("gateway: UPI id without a handle", "admin", "POST", "/admin/banks",
            q("{'type':'UPI','accountHolderName':'D','upiId':'deskybl'}"), 400, "upiId");
        // The id differs from a stored one only in case and is refused as a duplicate. Unlike a
        // policy name that is in use, this gives 400 and not 409.
        row("gateway: UPI id listed, other case", "admin", "POST", "/admin/banks",
            q("{'type':'UPI','accountHolderName':'D','upiId':'QUORVEX.PAY@hdfcbank'}"), 400, "upiId");
        row("gateway: active as a word", "admin", "POST", "/admin/banks",
            q("{'type':'UPI','accountHolderName':'D','upiId':'desk@ybl','active':'maybe'}"), 400, "active");
        // The new holder name is valid, the UPI id is not, and gateway 3 has to keep its old name.
        row("gateway: bad field keeps the rest", "admin", "PUT", "/admin/banks/3",
            q("{'type':'UPI','accountHolderName':'RENAMED','upiId':'not an id'}"), 400, "upiId");
        row("gateway: update unknown", "admin", "PUT", "/admin/banks/999",
            q("{'type':'UPI','accountHolderName':'D','upiId':'desk@ybl'}"), 404, "999");
        row("gateway: toggle id not a number", "admin", "PATCH", "/admin/banks/abc/toggle", "", 400, "abc");
        // This path carries two ids. The message must name the one that was not found, the client
        // here and the policy in the next row.
        row("policy: assign unknown client", "admin", "POST", "/policies/2/assign/5555", "", 404, "5555");
        row("policy: assign to unknown policy", "admin", "POST", "/policies/999/assign/101", "", 404, "999");
        row("order: unknown side", "client", "POST", "/trader/orders",
            q("{'symbol':'SBIN','side':'HOLD','type':'MARKET','quantity':1}"), 400, "");
        row("order: zero quantity", "client", "POST", "/trader/orders",
            q("{'symbol':'SBIN','side':'BUY','type':'MARKET','quantity':0}"), 400, "");
        // The order is complete and well formed, so a symbol that does not exist counts as "not
        // found" and gives 404, unlike the bad values around it.
        row("order: unknown symbol", "client", "POST", "/trader/orders",
            q("{'symbol':'NOPE','side':'BUY','type':'MARKET','quantity':1}"), 404, "");
        row("order: quantity text", "client", "POST", "/trader/orders",
            q("{'symbol':'SBIN','side':'BUY','type':'MARKET','quantity':'many'}"), 400, "");
        row("modify: unknown order", "client", "PUT", "/trader/orders/424242", q("{'quantity':1}"), 404, "424242");
        row("close: unknown position", "client", "POST", "/trader/positions/424242/close", q("{'type':'MARKET'}"), 404,
            "424242");
        // Staff place orders for somebody else and must say for whom; the client's own path in the
        // rows above needs no such field.
        row("staff order: no client", "admin", "POST", "/orders/place",
            q("{'symbol':'SBIN','side':'BUY','orderType':'MARKET','quantity':1}"), 400, "clientId");
        row("report: dealer id not a number", "admin", "GET", "/reports/money?dealerId=abc", "", 400, "dealerId");
        row("report: unknown dealer", "admin", "GET", "/reports/users?dealerId=999", "", 404, "999");
        // A time without a zone could mean different moments, so it is refused. The form with "Z"
        // at the end is the one used two rows below, where only the day itself is wrong.
        row("report: start without zone", "admin", "GET", "/reports/login?startDate=2025-12-01T18:30:00", "", 400,
            "startDate");
        row("report: end not a date", "admin", "GET", "/reports/trade-book?endDate=yesterday", "", 400, "endDate");
        // The text has the right form, but February has no 30th. It must be refused and not moved
        // on to 2 March.
        row("report: impossible day", "admin", "GET", "/reports/deleted?startDate=2025-02-30T00:00:00.000Z", "", 400,
            "startDate");
        row("staff order: unknown client", "admin", "POST", "/orders/place",
            q("{'clientId':5555,'symbol':'SBIN','side':'BUY','orderType':'MARKET','quantity':1}"), 404, "5555");
        // The remaining fields are valid, so the 404 has to come from the client id, just as for
        // the staff order above.
        row("manual trade: unknown client", "admin", "POST", "/manual-trade/execute",
            q("{'clientId':5555,'symbol':'SBIN','exchange':'NSE','side':'BUY','amount':1,'isLot':true,'price':100}"),
            404, "5555");
        // The amount of 99 is below the minimum; the following deposit and withdrawal rows use
        // 500, so that they fail on their own field.
        row("deposit: below minimum", "client", "POST", "/trader/funds/deposit",
            q("{'amount':99,'method':'UPI','referenceId':'X'}"), 400, "amount");
        row("deposit: unknown method", "client", "POST", "/trader/funds/deposit",
            q("{'amount':500,'method':'CASH','referenceId':'X'}"), 400, "method");
        row("deposit: blank reference", "client", "POST", "/trader/funds/deposit",
            q("{'amount':500,'method':'UPI','referenceId':'   '}"), 400, "referenceId");
        row("withdraw: missing details", "client", "POST", "/trader/funds/withdraw",
            q("{'amount':500,'method':'BANK'}"), 400, "details");
        // "1" is a proper number that no instrument has, which gives 404; "abc" in the next row is
        // no number and gives 400.
        row("watchlist: unknown instrument", "client", "POST", "/trader/watchlist/db",
            q("{'instrumentToken':'1','watchlistName':'Default'}"), 404, "Instrument");
        row("watchlist: token not a number", "client", "POST", "/trader/watchlist/db", q("{'instrumentToken':'abc'}"),
            400, "instrumentToken");
        row("watchlist: delete without token", "client", "DELETE", "/trader/watchlist/db?watchlistName=Default", "",
            400, "instrumentToken");
        // A single token as text is not accepted in place of a list, and in the next row 1.5 is
        // not cut down to 1.
        row("subscribe: tokens not a list", "client", "POST", "/market/subscribe", q("{'tokens':'256001'}"), 400,
            "tokens");
        row("subscribe: fractional token", "client", "POST", "/market/subscribe", q("{'tokens':[1.5]}"), 400, "tokens");
        row("orders: bad date", "client", "GET", "/trader/orders?startDate=last-week", "", 400, "startDate");
        row("orders: bad page", "client", "GET", "/trader/orders?page=-1", "", 400, "page");
        row("search: bad size", "client", "GET", "/market/search?query=a&size=x", "", 400, "size");
        // With a live token an unknown path gives 404; without one the same kind of request ends
        // in 401 before the path matters. The next row has a known path with a method it does not
        // offer, which gives 405.
        row("unknown path", "client", "GET", "/no/such/thing", "", 404, "No endpoint");
        row("wrong method", "client", "DELETE", "/trader/me", "", 405, "not supported");
        row("session: unknown id", "admin", "DELETE", "/sessions/no-such-session", "", 404, "Session");
        // Shared by the bulk settlement rows further down, which differ only in their body.
        const char *run = "/settlements/run-bulk";
        row("settlements: malformed from", "admin", "GET", "/settlements?from=last-week", "", 400, "from");
        // These filters take a plain day. A date with a time is refused instead of being cut, so
        // the caller cannot believe that the hour was used.
        row("settlements: date-time as to", "admin", "GET", "/settlements?to=2026-12-16T09:15:00", "", 400, "to");
        row("settlements: unknown dealer", "admin", "GET", "/settlements/dealer/9999?", "", 404, "9999");
        row("summary: malformed from", "admin", "GET", "/summary/closed?from=yesterday&to=2026-12-16", "", 400, "from");
        row("summary: date-time as to", "admin", "GET", "/summary/closed?from=2026-12-01&to=2026-12-16T09:15:00", "",
            400, "to");
        row("summary: no such day", "admin", "GET", "/summary/closed?from=2026-02-30&to=2026-03-02", "", 400, "from");
        // Both days are valid by themselves; the period is refused because the 17th comes after
        // the 16th.
        row("summary: from after to", "admin", "GET", "/summary/closed?from=2026-12-17&to=2026-12-16", "", 400,
            "after");
        row("archives: no settlement id", "admin", "GET", "/admin/trades/archives", "", 400, "settlementId");
        // The number inside "SET-1001" is not picked out; the filter must be numeric. The next row
        // has a numeric id that no settlement uses and gives 404.
        row("archives: settlement id text", "admin", "GET", "/admin/trades/archives?settlementId=SET-1001", "", 400,
            "settlementId");
        row("archives: unknown settlement", "admin", "GET", "/admin/trades/archives?settlementId=999999", "", 404,
            "999999");
        row("run: malformed JSON", "admin", "POST", run, q("{'clientIds':[101],"), 400, "Malformed JSON");
        // An empty list must not be read as "all clients", which would settle far more than was
        // asked for.
        row("run: no clients", "admin", "POST", run,
            q("{'clientIds':[],'settlementType':'FULL','fromBeginning':true,'tilNow':true}"), 400, "clientIds");
        row("run: clients not a list", "admin", "POST", run,
            q("{'clientIds':101,'settlementType':'FULL','fromBeginning':true,'tilNow':true}"), 400, "clientIds");
        // Ids are checked one by one inside the list: neither the text "101" nor, in the next row,
        // the fraction 101.5 is converted to client 101.
        row("run: client id as text", "admin", "POST", run,
            q("{'clientIds':['101'],'settlementType':'FULL','fromBeginning':true,'tilNow':true}"), 400, "clientIds");
        row("run: fractional client id", "admin", "POST", run,
            q("{'clientIds':[101.5],'settlementType':'FULL','fromBeginning':true,'tilNow':true}"), 400, "clientIds");
        row("run: unknown type", "admin", "POST", run,
            q("{'clientIds':[101],'settlementType':'PARTIAL','fromBeginning':true,'tilNow':true}"), 400,
            "settlementType");
        row("run: tick as text", "admin", "POST", run,
            q("{'clientIds':[101],'settlementType':'FULL','fromBeginning':true,'tilNow':'yes'}"), 400, "tilNow");
        // "fromBeginning" is false here, so the start date matters and its form is checked. The
        // row below does the same for the end date by setting "tilNow" to false.
        row("run: bad from date", "admin", "POST", run,
            q("{'clientIds':[101],'settlementType':'FULL','fromBeginning':false,'tilNow':true,"
              "'fromDate':'01/12/2025'}"),
            400, "fromDate");
        row("run: impossible to date", "admin", "POST", run,
            q("{'clientIds':[101],'settlementType':'FULL','fromBeginning':true,'tilNow':false,"
              "'toDate':'2025-02-30 23:59:59'}"),
            400, "toDate");
        // Both dates are well formed, but the start on 3 December lies after the end on 1
        // December. The complaint is tied to "fromDate".
        row("run: period ends before it starts", "admin", "POST", run,
            q("{'clientIds':[101],'settlementType':'FULL','fromBeginning':false,'tilNow':false,"
              "'fromDate':'2025-12-03 00:00:00','toDate':'2025-12-01 23:59:59'}"),
            400, "fromDate");
        // Client 101 is valid and 5555 is not. The whole run has to be refused before client 101
        // is settled, so the ids must be checked ahead of the first change.
        row("run: one unknown client", "admin", "POST", run,
            q("{'clientIds':[101,5555],'settlementType':'FULL','fromBeginning':true,'tilNow':true}"), 404, "5555");
        row("run: notes not text", "admin", "POST", run,
            q("{'clientIds':[101],'settlementType':'FULL','fromBeginning':true,'tilNow':true,'notes':{}}"), 400,
            "notes");
        // Seeded request 1 is client2's pending deposit.
        row("wallet approve: no type", "admin", "POST", "/wallet/transactions/1/approve", "", 400, "type");
        row("wallet approve: unknown type", "admin", "POST", "/wallet/transactions/1/approve?type=GIFT", "", 400,
            "type");
        // The request exists and the type is a known one, but they do not belong together. The
        // message has to name the real kind, DEPOSIT, and the request must stay pending.
        row("wallet approve: the other kind", "admin", "POST", "/wallet/transactions/1/approve?type=WITHDRAWAL", "",
            400, "DEPOSIT");
        row("wallet approve: id not a number", "admin", "POST", "/wallet/transactions/abc/approve?type=DEPOSIT", "",
            400, "abc");
        row("wallet approve: unknown id", "admin", "POST", "/wallet/transactions/99999/approve?type=DEPOSIT", "", 404,
            "99999");
        row("wallet reject: unknown id", "admin", "POST", "/wallet/transactions/99999/reject?reason=x", "", 404,
            "99999");
        // The reason travels in the path, so the long text is built here as a byte array. The row
        // copies it through constData(), which needs the array to be alive during the call.
        static const QByteArray longReason = "/wallet/transactions/1/reject?reason=" + QByteArray(600, 'x');
        row("wallet reject: reason too long", "admin", "POST", longReason.constData(), "", 400, "reason");
        row("script: malformed JSON", "admin", "PUT", "/symbols/1", "{", 400, "Malformed JSON");
        row("script: lot size as words", "admin", "PUT", "/symbols/1",
            q("{'tradingsymbol':'RELIANCE','exchange':'NSE','lotSize':'many'}"), 400, "lotSize");
        // Each limit is fine alone; the pair is refused because the largest lot, 2, is below the
        // smallest, 5.
        row("script: max lot below min lot", "admin", "POST", "/symbols",
            q("{'tradingsymbol':'NEWSCRIPT','exchange':'NSE','minLot':5,'maxLot':2}"), 400, "maxLot");
        row("scripts bulk: ids not a list", "admin", "PUT", "/symbols/bulk", q("{'ids':5,'details':{'active':true}}"),
            400, "ids");
        // The change in "details" is checked before it is applied to the listed ids, so script 1
        // keeps its lot size.
        row("scripts bulk: negative lot size", "admin", "PUT", "/symbols/bulk",
            q("{'ids':[1],'details':{'lotSize':-5}}"), 400, "lotSize");
        // The list itself is the body here, not an object with "ids" as in the bulk update, but
        // the message still speaks of "ids".
        row("scripts bulk delete: empty list", "admin", "DELETE", "/symbols/bulk", "[]", 400, "ids");
        row("kite: malformed JSON", "admin", "POST", "/kite/settings", q("{'apiKey':'kq7',"), 400, "Malformed JSON");
        row("kite: no key", "admin", "POST", "/kite/settings", q("{'apiSecret':'s3cr3t'}"), 400, "apiKey");
        row("kite: key as number", "admin", "POST", "/kite/settings", q("{'apiKey':7,'apiSecret':'s3cr3t'}"), 400,
            "apiKey");
        row("kite: blank key", "admin", "POST", "/kite/settings", q("{'apiKey':'','apiSecret':'s3cr3t'}"), 400,
            "apiKey");
        row("kite: key with blanks", "admin", "POST", "/kite/settings", q("{'apiKey':'kq7 x','apiSecret':'s3cr3t'}"),
            400, "apiKey");
        // Kept in a variable only because the body is put together from three pieces; the 200
        // letters are too many for a key.
        static const QByteArray longKey = q("{'apiKey':'") + QByteArray(200, 'k') + q("','apiSecret':'s3cr3t'}");
        row("kite: huge key", "admin", "POST", "/kite/settings", longKey, 400, "apiKey");
        row("kite: secret as object", "admin", "POST", "/kite/settings", q("{'apiKey':'kq7','apiSecret':{}}"), 400,
            "apiSecret");
        // The body would be acceptable in form. The client account is refused with 403 because of
        // its rights, in contrast to the admin rows above, which fail on the content.
        row("kite: client", "client", "POST", "/kite/settings", q("{'apiKey':'kq7','apiSecret':'s'}"), 403,
            "Access denied");
        const char *release = "/app-updates";
        row("release: malformed JSON", "admin", "POST", release, "{'latestVersion':", 400, "Malformed JSON");
        row("release: array body", "admin", "POST", release, q("['1.5.0',150]"), 400, "JSON object");
        // Version names and codes are complete, so the missing download address is the one thing
        // left to complain about.
        row("release: no address", "admin", "POST", release,
            q("{'latestVersion':'1.5.0','latestVersionCode':150,'minVersion':'1.0.0','minVersionCode':100}"), 400,
            "storeUrl");
        // The value true must not count as the number 1 for a version code.
        row("release: code as a flag", "admin", "POST", release,
            q("{'latestVersion':'1.5.0','latestVersionCode':true,'minVersion':'1.0.0','minVersionCode':100,"
              "'storeUrl':'https://downloads.quorvex.in/setup.exe'}"),
            400, "latestVersionCode");
        row("release: negative code", "admin", "POST", release,
            q("{'latestVersion':'1.5.0','latestVersionCode':150,'minVersion':'1.0.0','minVersionCode':-3,"
              "'storeUrl':'https://downloads.quorvex.in/setup.exe'}"),
            400, "minVersionCode");
        // A minimum of 160 above the latest code 150 could not be met by any release on offer, so
        // the pair is refused although each number is valid.
        row("release: minimum above the latest", "admin", "POST", release,
            q("{'latestVersion':'1.5.0','latestVersionCode':150,'minVersion':'1.6.0','minVersionCode':160,"
              "'storeUrl':'https://downloads.quorvex.in/setup.exe'}"),
            400, "minVersionCode");
        // The address is well formed, but its scheme points to a file on the local machine and not
        // to a download.
        row("release: file address", "admin", "POST", release,
            q("{'latestVersion':'1.5.0','latestVersionCode':150,'minVersion':'1.0.0','minVersionCode':100,"
              "'storeUrl':'file:///C:/setup.exe'}"),
            400, "storeUrl");
        row("release toggle: unknown id", "admin", "PUT", "/app-updates/99999/toggle", "", 404, "99999");
        row("release delete: id not a number", "admin", "DELETE", "/app-updates/abc", "", 400, "abc");
    }

    // Runs one row between two snapshots. A row sends its single request plus 2 x 18 reads, 17 as
    // admin and one as client for each snapshot, which explains why this test takes most of the
    // requests.
    void rejectedWithClearMessage()
    {
        QFETCH(QString, who);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, mentions);

        const QByteArray before = stateSnapshot();
        // Uses request() with the raw bytes, because a helper that takes a JSON value could not
        // send the malformed bodies of the table.
        const auto reply = broker().request(method, broker().apiUrl() + path, body, m_tokens.value(who));
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.success(), false);
        // On failure the log shows the whole reply, since an empty message would tell the reader
        // nothing.
        QVERIFY2(!reply.message().isEmpty(), reply.body.constData());
        // Case is ignored, so the wording of a message may change as long as it still names the
        // field or value at fault.
        QVERIFY2(reply.message().contains(mentions, Qt::CaseInsensitive), qPrintable(reply.message()));
        // Comes last, so a wrong status is reported before a changed state. A request that was
        // refused but still opened a session would also be found here.
        QCOMPARE(stateSnapshot(), before);
    }

    void oversizedBodyIsRefused()
    {
        // The password alone has 2 x 1024 x 1024 = 2,097,152 bytes. The JSON around it is valid,
        // so size is the one reason to refuse it, with 413 and not 400 or 401.
        const QByteArray big = q("{'username':'admin','password':'") + QByteArray(2 * 1024 * 1024, 'p') + q("'}");
        const auto reply = broker().request("POST", broker().apiUrl() + QStringLiteral("/auth/login"), big);
        QCOMPARE(reply.status, 413);
        QVERIFY(!reply.message().isEmpty());
        // Still serving.
        QVERIFY(!broker().login(QStringLiteral("admin"), QStringLiteral("Admin@123")).isEmpty());
    }

    // Rows for the control paths. "path" holds just the last piece of the address, and 404 stands
    // for a control or broker that does not exist, 400 for values that make no sense.
    void badTestControlInput_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // 777 is a number but no HTTP status, so it must not be set up as the answer for later
        // requests.
        QTest::newRow("fail: unknown status") << "fail" << QByteArray(q("{'path':'/x','status':777}")) << 400;
        QTest::newRow("fail: no path") << "fail" << QByteArray(q("{'status':500}")) << 400;
        QTest::newRow("delay: negative") << "delay" << QByteArray(q("{'path':'/x','ms':-1}")) << 400;
        // The message body is complete, and only the broker name is unknown, so this is a 404 like
        // other missing things.
        QTest::newRow("publish: unknown broker")
            << "publish" << QByteArray(q("{'broker':'demo9','destination':'/topic/x','body':'x'}")) << 404;
        QTest::newRow("unknown control") << "explode" << QByteArray("{}") << 404;
        QTest::newRow("malformed") << "version" << QByteArray("{") << 400;
    }

    void badTestControlInput()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // The address starts at baseUrl() and not at apiUrl(), because the control paths lie
        // outside the trading interface. No token is passed.
        const auto reply = broker().request("POST", broker().baseUrl() + QStringLiteral("/test-control/") + path, body);
        QCOMPARE(reply.status, status);
        QVERIFY(!reply.message().isEmpty());
    }

    // Declared last so that it runs after the bad requests. It uses the client token from
    // initTestCase, which also shows that none of them ended that session.
    void brokerStillHealthy()
    {
        const auto reply = broker().api("GET", QStringLiteral("/trader/risk"), QJsonValue(QJsonValue::Undefined),
                                        m_tokens.value("client"));
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.data().toObject().value(QStringLiteral("balance")).toDouble() > 0);
    }
};

// Supplies main() for a test program of its own without a window system, so this run has a
// separate broker and cannot be affected by the sign-in tests.
QTEST_GUILESS_MAIN(TestBadInput)
#include "tst_badinput.moc"
