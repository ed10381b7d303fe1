// The Account History logic: the journal's rules, periods, cells, durations, filters and totals as tables of cases;
// loading, selection, corrections and deletions against a loopback REST server; the export rows and CSV bytes.

#include "app/history/historycells.h"
#include "app/history/historyexport.h"
#include "app/history/historyjournal.h"
#include "app/history/historymodel.h"
#include "app/history/historyperiod.h"
#include "app/table/kittablemodel.h"
#include "app/trading/accountlist.h"
#include "app/trading/quotebook.h"
#include "app/trading/tradingstore.h"
#include "model/format.h"
#include "net/auth/authstore.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"

#include "accessfixture.h"
#include "envelope.h"
#include "fixedclock.h"
#include "loopbackserver.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>

namespace {

using Kind = HistoryItem::Kind;
using Mode = HistoryJournal::Mode;

// Text that does not parse gives an empty array, not an error, so a typing mistake in a fixture
// shows up as missing records.
QJsonArray array(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).array();
}

QJsonObject object(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The same reader the model's records come from is used here, so the fixtures are written as the
// server's JSON. The kind is passed in because the records do not state it.
QList<HistoryItem> items(Kind kind, const char *text)
{
    QList<HistoryItem> out;
    for (const QJsonValue &v : array(text))
        out.append(HistoryItem::fromJson(kind, v.toObject()));
    return out;
}

// Keeps the order of the list, so comparing keys checks the sorting as well as which records are
// present.
QStringList keys(const QList<HistoryItem> &list)
{
    QStringList out;
    for (const HistoryItem &i : list)
        out.append(i.key());
    return out;
}

// The orderRef 11 names the first order in kOrders; that link lets the classic journal drop the
// order as already told by this position. The profit is (110 - 100) * 2 = 20.
const char *kTrades = R"([{"id":1,"symbol":"CRUDEOIL25DECFUT","side":"BUY","quantity":2,"entryPrice":100,
    "exitPrice":110,"openTime":"2026-03-10T09:00:00","closeTime":"2026-03-10T10:00:00","realizedPnL":20,
    "brokerage":5,"orderRef":"11","description":"tp hit"}])";
// Order 11 is filled and opened the position in kTrades, at the same time and price. Order 12 was
// cancelled and stands alone, and its brokerage of 1.5 counts towards the commission total.
const char *kOrders = R"([{"id":11,"symbol":"CRUDEOIL25DECFUT","side":"BUY","type":"MARKET","status":"FILLED",
    "quantity":2,"averagePrice":100,"createdAt":"2026-03-10T09:00:00"},
    {"id":12,"symbol":"NIFTY25DEC24000CE","side":"SELL","type":"LIMIT","status":"CANCELLED","quantity":1,
    "price":50,"createdAt":"2026-03-10T11:00:00","brokerage":1.5}])";
const char *kLedger = R"([{"id":21,"type":"DEPOSIT","amount":1000,"createdAt":"2026-03-10T08:00:00"},
    {"id":22,"type":"TRADE_PNL","amount":20,"createdAt":"2026-03-10T10:00:00"},
    {"id":23,"type":"WEEKLY_SETTLEMENT","amount":-50,"createdAt":"2026-03-10T07:00:00"},
    {"id":24,"type":"BROKERAGE","amount":-5,"createdAt":"2026-03-10T10:00:00"},
    {"id":25,"type":"WITHDRAWAL","amount":300,"createdAt":"2026-03-10T06:00:00","description":"payout \u0022May\u0022"}])";

// The common input of the filter, total and export tests. It holds five records in this order:
// order-12, archived_trade-1, transaction-21, transaction-23, transaction-25.
QList<HistoryItem> classic()
{
    return HistoryJournal::build(Mode::Classic, items(Kind::Trade, kTrades), items(Kind::Order, kOrders),
                                 items(Kind::Transaction, kLedger));
}

} // namespace

// Pure rules are tested on the fixtures directly. Tests of loading and corrections sign in, set
// answers in m_answers, build a HistoryModel and then look at both the model and the requests the
// server recorded.
class TestHistory : public QObject
{
    Q_OBJECT

    QHash<QByteArray, LoopbackResponse> m_answers;
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<TestSettings> m_settings;
    std::unique_ptr<RestClient> m_rest;
    std::unique_ptr<AuthStore> m_auth;
    std::unique_ptr<LiveChannel> m_live;
    std::unique_ptr<QuoteBook> m_quotes;
    std::unique_ptr<AccountList> m_accounts;
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<TradingStore> m_store;
    // The token that the login route hands out. The server's handler reads it when the request
    // comes in, so signIn has to set it before logging in.
    QString m_token;

    // Replaces an earlier answer for the same path, and the handler looks the answer up per
    // request, so a test can change the outcome between two loads. The query is no part of the
    // key. The status does not alter the envelope: a failing answer made here carries no message,
    // and tests that need one set the body afterwards.
    void answer(const QByteArray &path, const QJsonValue &data, int status = 200, int delayMs = 0)
    {
        m_answers.insert("/api" + path, LoopbackResponse{status, envelope(data), delayMs});
    }
    // The trades come wrapped in a page object under "content", the orders and the ledger as bare
    // arrays. The client's own trades route answers with a bare array elsewhere, so the model has
    // to read both shapes.
    void answerStaff(const QByteArray &id)
    {
        answer("/orders/client/" + id, array(kOrders));
        answer("/history/trades/client/" + id, QJsonObject{{"content", array(kTrades)}});
        answer("/transactions/client/" + id, array(kLedger));
    }
    /// The requests below a path; the trading store's own loads of the client (no query) are left out.
    QList<LoopbackRequest> requestsOf(const QByteArray &prefix) const
    {
        QList<LoopbackRequest> out;
        for (const LoopbackRequest &r : m_server->requests()) {
            // The history model asks with size=500, so a GET without it is taken for a load by the
            // store. Requests with other methods are kept whatever their query, since the
            // corrections are counted through this function as well.
            const bool storeLoad = r.method == "GET" && !r.query().contains("size=500");
            if (r.path().startsWith("/api" + prefix) && !storeLoad)
                out.append(r);
        }
        return out;
    }
    // Logs in through the real store and the loopback server, so the roles reach the model from
    // the token's claims. Returns false both when the login is refused and when no answer comes
    // within ten seconds.
    bool signIn(const QJsonObject &claims)
    {
        m_token = makeToken(claims);
        // An empty optional means that the callback has not run yet, which a plain bool could not
        // tell from a refused login.
        std::optional<bool> ok;
        m_auth->login(claims.value("sub").toString(), QStringLiteral("pw"), QJsonValue(1), false,
                      [&](bool result) { ok = result; });
        return QTest::qWaitFor([&] { return ok.has_value(); }, 10000) && *ok;
    }
    // The default roles permit both changes and deletions; tests of missing permission pass a
    // shorter list.
    bool signInStaff(const QJsonArray &roles = {"ROLE_ADMIN", "HISTORY_UPDATE", "HISTORY_DELETE"})
    {
        return signIn(QJsonObject{{"userId", 1}, {"sub", "admin"}, {"roles", roles}});
    }
    /// A staff model with client 7 selected and its history loaded.
    std::unique_ptr<HistoryModel> staffModel(const QJsonArray &roles = {"ROLE_ADMIN", "HISTORY_UPDATE",
                                                                        "HISTORY_DELETE"})
    {
        // A null result covers a failed sign-in and a load that does not end, so callers check the
        // pointer before using it.
        if (!signInStaff(roles))
            return nullptr;
        // The answers must be in place before the client is selected and the model is built,
        // because both start loading.
        answerStaff("7");
        // The id has a prefix here while other tests pass the number 7. Either way the requests go
        // to paths ending in /7, and the account reads "7".
        m_store->setSelectedClient(QJsonValue(QStringLiteral("client-7")), QStringLiteral("Seven"));
        auto model = std::make_unique<HistoryModel>(*m_rest, *m_store, *m_auth, *m_clock);
        if (!QTest::qWaitFor([&] { return !model->loading(); }, 10000))
            return nullptr;
        return model;
    }

private Q_SLOTS:
    // Each object is given references to those built before it, so the order of these steps
    // matters. The answers are cleared first, so no test sees those of the one before.
    void init()
    {
        m_answers.clear();
        m_server = std::make_unique<LoopbackServer>();
        // The handler runs for each request and reads m_token and m_answers at that moment, which
        // is why tests may fill them after this point.
        m_server->setHandler([this](const LoopbackRequest &r) {
            if (r.path() == "/api/auth/login")
                return LoopbackResponse{200, envelope(QJsonObject{{"token", m_token}})};
            // A path without an answer gets a 404 with a failed envelope and no message. Some
            // tests rely on this and leave a route out on purpose.
            return m_answers.value(r.path(), LoopbackResponse{404, envelope(QJsonValue(), false)});
        });
        m_network = std::make_unique<QNetworkAccessManager>();
        m_settings = std::make_unique<TestSettings>();
        const QString base = m_server->url(QStringLiteral("/api")).toString();
        // The client is built before the auth store and destroyed after it, so the token getter
        // has to cope with m_auth being null and then gives an empty token.
        m_rest = std::make_unique<RestClient>(
            *m_network, [base] { return base; }, [this] { return m_auth ? m_auth->token() : QString(); }, [] {});
        m_auth = std::make_unique<AuthStore>(*m_rest, **m_settings);
        m_auth->initialize();
        m_live =
            std::make_unique<LiveChannel>([] { return QString(); }, [] { return QString(); }, [] { return QString(); });
        // 10 March 2026 is a Tuesday. The default period therefore asks for that one day, and the
        // week starts on 9 March.
        m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 10), QTime(12, 30, 15), Qt::UTC));
        m_quotes = std::make_unique<QuoteBook>(*m_rest, *m_live);
        m_accounts = std::make_unique<AccountList>(*m_rest);
        // The store gets a function for the user instead of a value, because nobody is signed in
        // yet when it is built.
        m_store = std::make_unique<TradingStore>(
            *m_rest, *m_live, *m_quotes, *m_accounts, **m_settings, *m_clock, [this] { return m_auth->user(); }, 40);
    }

    // Users go before what they use: the store first, then its lists, the channel, the auth store
    // and the client. The network manager, settings and clock stay until the next init replaces
    // them, when nothing built on them is left.
    void cleanup()
    {
        m_store.reset();
        m_accounts.reset();
        m_quotes.reset();
        m_live.reset();
        m_auth.reset();
        m_rest.reset();
        m_server.reset();
    }

    // ---- the journal's rules ----

    void journal_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("classic: the filled order behind a closed position and TRADE_PNL/BROKERAGE go")
            << int(Mode::Classic)
            << QStringList{"order-12", "archived_trade-1", "transaction-21", "transaction-23", "transaction-25"};
        QTest::newRow("positions") << int(Mode::Positions) << QStringList{"archived_trade-1"};
        // The rule that hides a filled order belongs to the classic mode. Here order 12 of 11:00
        // comes before order 11 of 09:00.
        QTest::newRow("orders: the filled order is listed") << int(Mode::Orders) << QStringList{"order-12", "order-11"};
    }

    // All three lists go in whatever the mode, so leaving out the kinds that a mode does not show
    // is the journal's work.
    void journal()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, expected);
        const auto built = HistoryJournal::build(Mode(mode), items(Kind::Trade, kTrades), items(Kind::Order, kOrders),
                                                 items(Kind::Transaction, kLedger));
        QCOMPARE(keys(built), expected);
    }

    // A period is a pair of dates, both included, worked out from the given moment. The cases sit
    // on borders where simple day arithmetic goes wrong: a year's end, a short February, and a
    // Sunday that must belong to the week begun six days earlier.
    void periods_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("label");
        const QDateTime tue(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
        const QDateTime sun(QDate(2026, 3, 15), QTime(23, 0), Qt::UTC);
        // Thirty minutes into the year, so yesterday is in 2025. The day is a Thursday, and its
        // week began on Monday 29 December.
        const QDateTime newYear(QDate(2026, 1, 1), QTime(0, 30), Qt::UTC);
        QTest::newRow("today") << tue << "TODAY" << QDate(2026, 3, 10) << QDate(2026, 3, 10) << "Today";
        QTest::newRow("yesterday across a year")
            << newYear << "YDAY" << QDate(2025, 12, 31) << QDate(2025, 12, 31) << "Yesterday";
        QTest::newRow("week on a Tuesday") << tue << "WEEK" << QDate(2026, 3, 9) << QDate(2026, 3, 10) << "This Week";
        QTest::newRow("week on a Sunday: the Monday six days before")
            << sun << "WEEK" << QDate(2026, 3, 9) << QDate(2026, 3, 15) << "This Week";
        QTest::newRow("week across a year")
            << newYear << "WEEK" << QDate(2025, 12, 29) << QDate(2026, 1, 1) << "This Week";
        // Thirty days are taken off today: 10 March minus 10 is 28 February, and minus 20 more is
        // 8 February. With both ends included the period covers 31 dates.
        QTest::newRow("30 days across a month")
            << tue << "30D" << QDate(2026, 2, 8) << QDate(2026, 3, 10) << "Last 30 Days";
        // The zone is five and a half hours ahead of UTC, so 23:30 there is 18:00 UTC on 10 March.
        QTest::newRow("the UTC date of a local evening")
            << QDateTime(QDate(2026, 3, 10), QTime(23, 30), QTimeZone(5 * 3600 + 1800)) << "TODAY" << QDate(2026, 3, 10)
            << QDate(2026, 3, 10) << "Today";
        // Choosing the custom period sets both ends to today, and its label spells out the dates
        // where the presets have a name.
        QTest::newRow("custom starts at today")
            << tue << "CUSTOM" << QDate(2026, 3, 10) << QDate(2026, 3, 10) << "2026-03-10 to 2026-03-10";
    }

    void periods()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, preset);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, label);
        const HistoryPeriod p = HistoryPeriod::of(preset, now);
        QCOMPARE(p.from, from);
        QCOMPARE(p.to, to);
        QCOMPARE(p.label(), label);
        // The request covers whole days, from the first second of the first date to the last
        // second of the last, so a period of one day still spans that day.
        QCOMPARE(p.startDate(), Format::isoDate(from) + QStringLiteral("T00:00:00"));
        QCOMPARE(p.endDate(), Format::isoDate(to) + QStringLiteral("T23:59:59"));
    }

    // Each row takes one record and checks one column's text and tone. The records leave out
    // fields on purpose: a missing or zero value has its own display, and that differs between
    // kinds and columns.
    void cells_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tone");
        const QByteArray trade = R"({"id":1,"symbol":"CRUDEOIL25DECFUT","side":"SELL","quantity":2,"entryPrice":1234.5,
            "exitPrice":1200,"sl":0,"tp":1100,"realizedPnL":-69,"brokerage":5,"orderRef":"11"})";
        // No times, prices, symbol or description, to reach the fallbacks. The side is a
        // lower-case "long", which must still read as a buy.
        const QByteArray bare = R"({"id":2,"side":"long","realizedPnL":0})";
        const QByteArray limit = R"({"id":12,"side":"BUY","type":"LIMIT","status":"CANCELLED","quantity":1,
            "price":50,"brokerage":1.5,"positionId":9})";
        // The average price is 0 although the order is filled, so the price of 51 has to take its
        // place.
        const QByteArray filled = R"({"id":13,"side":"BUY","type":"MARKET","status":"FILLED","quantity":1,
            "averagePrice":0,"price":51,"stopLoss":45,"createdAt":"2026-03-10T09:00:00"})";
        const QByteArray sl = R"({"id":14,"side":"SELL","type":"SL","status":"OPEN","price":40,"triggerPrice":41})";
        const QByteArray settle = R"({"id":23,"type":"WEEKLY_SETTLEMENT","amount":-50})";
        const QByteArray deposit = R"({"id":21,"type":"DEPOSIT","amount":100000})";
        const int T = int(Kind::Trade), O = int(Kind::Order), L = int(Kind::Transaction);
        using C = HistoryCells::Column;
        // Puts the arguments in the order of the columns above and turns the tone into an int, as
        // the test compares tones by number.
        auto row = [](const char *name, int kind, const QByteArray &rec, int col, const QString &text, KitTone tone) {
            QTest::newRow(name) << kind << rec << col << text << int(tone);
        };
        row("trade type: sell in red", T, trade, C::TypeColumn, "Sell", KitTone::Loss);
        row("trade type: long is a blue buy", T, bare, C::TypeColumn, "Buy", KitTone::Accent);
        row("trade price", T, trade, C::PriceColumn, "1,234.50", KitTone::Default);
        // A stop of 0 means that none was set, so the cell is empty instead of showing 0.00. The
        // tone belongs to the column and stays.
        row("trade SL 0 is empty", T, trade, C::SlColumn, "", KitTone::Loss);
        row("trade TP", T, trade, C::TpColumn, "1,100.00", KitTone::Profit);
        row("trade quantity", T, trade, C::AmountColumn, "2.00", KitTone::Default);
        row("trade commission", T, trade, C::CommissionColumn, "-5.00", KitTone::Loss);
        // A position's brokerage stands in the commission column and leaves this one at zero. For
        // an order it is the other way round, as the two order commission rows below show.
        row("trade open commission", T, trade, C::OpenCommissionColumn, "0.00", KitTone::Muted);
        row("trade loss", T, trade, C::PnlColumn, "-69.00", KitTone::Loss);
        // Zero counts as a gain here, with a plus sign and the profit tone; the boundary lies
        // below zero, not at it.
        row("trade zero pnl is a gain", T, bare, C::PnlColumn, "+0.00", KitTone::Profit);
        row("trade ticket", T, trade, C::TicketColumn, "11", KitTone::Muted);
        row("trade comment", T, bare, C::CommentColumn, "Position Closed", KitTone::Default);
        row("trade hist", T, trade, C::HistColumn, "Close", KitTone::Default);
        row("trade duration absent", T, trade, C::DurationColumn, "—", KitTone::Muted);
        row("trade time absent", T, trade, C::TimeColumn, "—", KitTone::Muted);
        row("order type with its kind", O, limit, C::TypeColumn, "Buy LIMIT", KitTone::Accent);
        row("market order: side alone", O, filled, C::TypeColumn, "Buy", KitTone::Accent);
        // A waiting limit order has no open price yet. Its limit of 50 is shown in the take-profit
        // column instead, as the next row checks.
        row("open limit: no open price", O, limit, C::PriceColumn, "", KitTone::Default);
        row("limit: take price is the price", O, limit, C::TpColumn, "50.00", KitTone::Profit);
        row("filled: price when no average", O, filled, C::PriceColumn, "51.00", KitTone::Default);
        row("filled: stop from stopLoss", O, filled, C::SlColumn, "45.00", KitTone::Loss);
        // The stop comes from triggerPrice (41), not from the order's price (40). A filled market
        // order takes it from stopLoss.
        row("SL: stop from trigger", O, sl, C::SlColumn, "41.00", KitTone::Loss);
        row("SL open: no open price", O, sl, C::PriceColumn, "", KitTone::Default);
        row("order hist filled", O, filled, C::HistColumn, "Entry", KitTone::Default);
        row("order hist open", O, limit, C::HistColumn, "Open", KitTone::Default);
        // The expected text comes from the formatter itself, so this row checks which field is
        // shown and when, not how a date is written.
        row("order open time when filled", O, filled, C::OpenTimeColumn,
            Format::numericDateTime12(QStringLiteral("2026-03-10T09:00:00")), KitTone::Muted);
        row("order open time otherwise", O, limit, C::OpenTimeColumn, "—", KitTone::Muted);
        row("order open commission", O, limit, C::OpenCommissionColumn, "-1.50", KitTone::Loss);
        row("order commission", O, limit, C::CommissionColumn, "0.00", KitTone::Muted);
        // The record has no orderRef, so positionId supplies the ticket.
        row("order ticket from positionId", O, limit, C::TicketColumn, "9", KitTone::Muted);
        // The screen writes CANCELED with one L for the server's CANCELLED. The export keeps the
        // server's spelling.
        row("order status: CANCELED in red", O, limit, C::CommentColumn, "CANCELED", KitTone::Loss);
        row("order status: FILLED in green", O, filled, C::CommentColumn, "FILLED", KitTone::Profit);
        row("order pnl", O, filled, C::PnlColumn, "—", KitTone::Muted);
        row("settlement script", L, settle, C::ScriptColumn, "SETTLEMENT", KitTone::Default);
        row("ledger script", L, deposit, C::ScriptColumn, "ACCOUNT", KitTone::Default);
        row("settlement type in blue", L, settle, C::TypeColumn, "SETTLEMENT", KitTone::Accent);
        row("ledger type", L, deposit, C::TypeColumn, "DEPOSIT", KitTone::Default);
        // A settlement counts as an entry, while other ledger records such as the deposit in the
        // next row read "Close".
        row("settlement hist", L, settle, C::HistColumn, "Entry", KitTone::Default);
        row("ledger hist", L, deposit, C::HistColumn, "Close", KitTone::Default);
        // Digits are grouped the Indian way, three and then pairs, so 100000 becomes 1,00,000.00.
        row("ledger amount grouped", L, deposit, C::AmountColumn, "1,00,000.00", KitTone::Default);
        row("ledger price", L, deposit, C::PriceColumn, "—", KitTone::Muted);
        // A settlement's amount is also its profit or loss. A deposit moves money without earning
        // any, so the row below expects a muted 0.00.
        row("settlement pnl", L, settle, C::PnlColumn, "-50.00", KitTone::Loss);
        row("ledger pnl", L, deposit, C::PnlColumn, "0.00", KitTone::Muted);
        row("ledger comment", L, deposit, C::CommentColumn, "System Entry", KitTone::Default);
        row("id", L, deposit, C::IdColumn, "#21", KitTone::Muted);
    }

    void cells()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, record);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(int, tone);
        const HistoryItem item = HistoryItem::fromJson(Kind(kind), QJsonDocument::fromJson(record).object());
        const QList<KitCell> cells = HistoryCells::cells(item);
        // This comes before the indexing: a failed QCOMPARE leaves the function, so cells[column]
        // is not reached with a list that is too short.
        QCOMPARE(int(cells.size()), int(HistoryCells::ColumnCount));
        QCOMPARE(cells[column].text, text);
        QCOMPARE(int(cells[column].tone), tone);
    }

    // The display name drops the year and the FUT suffix, so the full symbol is kept as the cell's
    // second line to tell contracts apart.
    void scriptShowsDisplayNameAboveSymbol()
    {
        const HistoryItem item = HistoryItem::fromJson(Kind::Trade, object(R"({"id":1,"symbol":"CRUDEOIL25DECFUT"})"));
        const KitCell cell = HistoryCells::cells(item)[HistoryCells::ScriptColumn];
        QCOMPARE(cell.text, QStringLiteral("CRUDEOIL DEC"));
        QCOMPARE(cell.subText, QStringLiteral("CRUDEOIL25DECFUT"));
    }

    // A duration under a minute is written in words; longer ones show their two largest units, so
    // 61 s is 1m 1s and 25 h is 1d 1h. A close before the open gives 0 Seconds rather than a
    // negative time, and a missing end gives a dash.
    void durations_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("close");
        QTest::addColumn<QString>("text");
        QTest::newRow("59 s") << "2026-03-10T09:00:00"
                              << "2026-03-10T09:00:59"
                              << "59 Seconds";
        QTest::newRow("61 s") << "2026-03-10T09:00:00"
                              << "2026-03-10T09:01:01"
                              << "1m 1s";
        QTest::newRow("2 h 5 m") << "2026-03-10T09:00:00"
                                 << "2026-03-10T11:05:00"
                                 << "2h 5m";
        QTest::newRow("25 h") << "2026-03-10T09:00:00"
                              << "2026-03-11T10:00:00"
                              << "1d 1h";
        QTest::newRow("close before open") << "2026-03-10T09:00:00"
                                           << "2026-03-10T08:59:59"
                                           << "0 Seconds";
        QTest::newRow("same moment") << "2026-03-10T09:00:00"
                                     << "2026-03-10T09:00:00"
                                     << "0 Seconds";
        QTest::newRow("open absent") << ""
                                     << "2026-03-10T09:00:00"
                                     << "—";
        QTest::newRow("close absent") << "2026-03-10T09:00:00"
                                      << ""
                                      << "—";
    }

    void durations()
    {
        QFETCH(QString, open);
        QFETCH(QString, close);
        QFETCH(QString, text);
        QCOMPARE(HistoryJournal::duration(open, close), text);
    }

    // The match ignores case and treats long and short as buy and sell. A word it does not know is
    // passed on unchanged, so it stays visible to the user.
    void sideWords_data()
    {
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("word");
        QTest::newRow("BUY") << "BUY"
                             << "Buy";
        QTest::newRow("long") << "long"
                              << "Buy";
        QTest::newRow("Sell") << "Sell"
                              << "Sell";
        QTest::newRow("SHORT") << "SHORT"
                               << "Sell";
        QTest::newRow("other") << "HEDGE"
                               << "HEDGE";
    }

    void sideWords()
    {
        QFETCH(QString, side);
        QFETCH(QString, word);
        QCOMPARE(HistoryJournal::sideWord(side), word);
    }

    // The totals are expected for the filtered list, not for the whole journal. Unfiltered, the
    // commission is 5 from the position plus 1.5 from the cancelled order, which makes 6.5; with
    // "crude" only the position's 5 is left.
    void filtersNarrowAndTotalsFollow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("entryType");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<double>("commission");
        QTest::addColumn<double>("deposit");
        const QStringList all{"order-12", "archived_trade-1", "transaction-21", "transaction-23", "transaction-25"};
        QTest::newRow("nothing") << ""
                                 << "ALL"
                                 << "ALL" << all << 6.5 << 1000.0;
        QTest::newRow("symbol text") << "crude"
                                     << "ALL"
                                     << "ALL" << QStringList{"archived_trade-1"} << 5.0 << 0.0;
        // The search text is also matched against the id. Of the five records only the deposit
        // contains 21.
        QTest::newRow("id text") << "21"
                                 << "ALL"
                                 << "ALL" << QStringList{"transaction-21"} << 0.0 << 1000.0;
        QTest::newRow("type text") << "withdraw"
                                   << "ALL"
                                   << "ALL" << QStringList{"transaction-25"} << 0.0 << 0.0;
        QTest::newRow("comment text") << "tp hit"
                                      << "ALL"
                                      << "ALL" << QStringList{"archived_trade-1"} << 5.0 << 0.0;
        // TX stands for the ledger entries, settlement included. Their commission is 0 because the
        // total is made from the brokerage of positions and orders.
        QTest::newRow("entry type TX") << ""
                                       << "TX"
                                       << "ALL" << QStringList{"transaction-21", "transaction-23", "transaction-25"}
                                       << 0.0 << 1000.0;
        QTest::newRow("entry type ORDER") << ""
                                          << "ORDER"
                                          << "ALL" << QStringList{"order-12"} << 1.5 << 0.0;
        // The filter uses one L and the record two, so the spellings have to be treated as the
        // same status.
        QTest::newRow("status CANCELED matches CANCELLED") << ""
                                                           << "ALL"
                                                           << "CANCELED" << QStringList{"order-12"} << 1.5 << 0.0;
        // The filter works on the finished journal. The one filled order was already dropped there
        // in favour of its position, so nothing is left to match.
        QTest::newRow("status FILLED: none in classic") << ""
                                                        << "ALL"
                                                        << "FILLED" << QStringList{} << 0.0 << 0.0;
    }

    void filtersNarrowAndTotalsFollow()
    {
        QFETCH(QString, text);
        QFETCH(QString, entryType);
        QFETCH(QString, status);
        QFETCH(QStringList, expected);
        QFETCH(double, commission);
        QFETCH(double, deposit);
        const auto shown = HistoryJournal::filtered(classic(), HistoryFilter{text, entryType, status});
        QCOMPARE(keys(shown), expected);
        // Totals take the list they are given, which keeps the summary in step with the rows on
        // show.
        const HistoryTotals t = HistoryJournal::totals(shown);
        QCOMPARE(t.commission, commission);
        QCOMPARE(t.deposit, deposit);
    }

    // The net result is 20 - 6.5 = 13.5. The TRADE_PNL and BROKERAGE entries are already out of
    // the classic journal, so profit and brokerage count once. A withdrawal is summed as a
    // positive 300.
    void totals()
    {
        const HistoryTotals t = HistoryJournal::totals(classic());
        QCOMPARE(t.grossPnl, 20.0);
        QCOMPARE(t.commission, 6.5);
        QCOMPARE(t.netPnl, 13.5);
        QCOMPARE(t.deposit, 1000.0);
        QCOMPARE(t.withdrawal, 300.0);
        QCOMPARE(t.adjustment, 0.0); // the weekly settlement is not summed
    }

    // ---- loading ----

    void staffLoadsThreeListsAtOnce()
    {
        auto model = staffModel();
        QVERIFY(model);
        // The tester has the model as its parent, so it is deleted together with the model and
        // needs no owner here.
        new QAbstractItemModelTester(model->table(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     model.get());
        // One request per list, with the same period and page size on each of the three paths.
        for (const char *path : {"/orders/client/7", "/history/trades/client/7", "/transactions/client/7"}) {
            const auto sent = requestsOf(path);
            QCOMPARE(int(sent.size()), 1);
            const QUrlQuery q(QString::fromLatin1(sent[0].query()));
            // Colons may be percent-encoded in a query, so the value is decoded before it is
            // compared.
            QCOMPARE(q.queryItemValue("startDate", QUrl::FullyDecoded), QStringLiteral("2026-03-10T00:00:00"));
            QCOMPARE(q.queryItemValue("endDate", QUrl::FullyDecoded), QStringLiteral("2026-03-10T23:59:59"));
            QCOMPARE(q.queryItemValue("page", QUrl::FullyDecoded), QStringLiteral("0"));
            QCOMPARE(q.queryItemValue("size", QUrl::FullyDecoded), QStringLiteral("500"));
        }
        QCOMPARE(model->account(), QStringLiteral("7"));
        QCOMPARE(keys(model->displayed()),
                 (QStringList{"order-12", "archived_trade-1", "transaction-21", "transaction-23", "transaction-25"}));
        QCOMPARE(model->table()->rowCount(), 5);
        QCOMPARE(model->subtitle(), QStringLiteral("Operations Protocol: Seven (Today)"));
        QCOMPARE(model->workspaceText(), QStringLiteral("Workspace: 7"));

        // a new preset reloads with its dates
        model->setPreset(QStringLiteral("WEEK"));
        // The reload is asynchronous, so the check is repeated until the second request has
        // reached the server.
        QTRY_COMPARE(int(requestsOf("/orders/client/7").size()), 2);
        const QUrlQuery q(QString::fromLatin1(requestsOf("/orders/client/7").last().query()));
        QCOMPARE(q.queryItemValue("startDate", QUrl::FullyDecoded), QStringLiteral("2026-03-09T00:00:00"));
    }

    void staffFailingCallCountsAsEmpty()
    {
        QVERIFY(signInStaff());
        answerStaff("7");
        // Overrides just the orders answer that answerStaff set. A staff load shows the lists that
        // did arrive and reports no error, unlike a client's load, where one failure is shown.
        answer("/orders/client/7", QJsonValue(), 500);
        m_store->setSelectedClient(QJsonValue(7), QStringLiteral("Seven"));
        HistoryModel model(*m_rest, *m_store, *m_auth, *m_clock);
        QTRY_VERIFY(!model.loading());
        QVERIFY(model.syncError().isEmpty());
        QCOMPARE(keys(model.displayed()),
                 (QStringList{"archived_trade-1", "transaction-21", "transaction-23", "transaction-25"}));
    }

    void staffWithoutClientCallsNothing()
    {
        QVERIFY(signInStaff());
        HistoryModel model(*m_rest, *m_store, *m_auth, *m_clock);
        // Nothing should happen, so there is no signal to wait for. Running the event loop for a
        // moment gives a wrongly started request the time to arrive.
        QTest::qWait(50);
        QVERIFY(!model.loading());
        QVERIFY(model.displayed().isEmpty());
        QCOMPARE(int(requestsOf("/orders").size() + requestsOf("/history").size() + requestsOf("/transactions").size()),
                 0);
        QCOMPARE(model.workspaceText(), QStringLiteral("Workspace: GLOBAL"));
        // With no client selected the subtitle falls back to the signed-in user's name.
        QCOMPARE(model.subtitle(), QStringLiteral("Operations Protocol: admin (Today)"));
    }

    // A client reads from the /trader paths, which carry no account id, and one failing list is
    // enough to show its error. The role comes as a plain string here and not as an array, so both
    // forms of the claim have to work.
    void clientLoadsOwnAndFailureShowsSyncError()
    {
        QVERIFY(signIn(QJsonObject{{"userId", 7}, {"sub", "client1"}, {"roles", "ROLE_CLIENT"}}));
        answer("/trader/orders", array(kOrders));
        answer("/trader/history/trades", array(kTrades));
        answer("/trader/transactions", QJsonValue(), 500);
        // The message has to be set after answer(), which replaces the whole entry. The key needs
        // the /api prefix that answer() otherwise adds.
        m_answers["/api/trader/transactions"].body = envelope(QJsonValue(), false, QStringLiteral("Ledger offline"));
        HistoryModel model(*m_rest, *m_store, *m_auth, *m_clock);
        QTRY_VERIFY(!model.loading());
        QCOMPARE(model.syncError(), QStringLiteral("Ledger offline"));
        QCOMPARE(int(requestsOf("/trader/").size()), 3);
        QVERIFY(!model.canUpdate());
        QVERIFY(!model.canDelete());

        // Repairs the one failing route, so the same model can be loaded again and recover.
        answer("/trader/transactions", array(kLedger));
        model.refresh();
        QVERIFY(model.syncError().isEmpty()); // a load clears the earlier error
        QTRY_VERIFY(!model.loading());
        QCOMPARE(int(model.displayed().size()), 5);
    }

    // No routes are set, so the three loads get the handler's 404 without a message, and the model
    // has to supply a text of its own.
    void clientFailureWithoutMessageUsesFallback()
    {
        QVERIFY(signIn(QJsonObject{{"userId", 7}, {"sub", "client1"}, {"roles", "ROLE_CLIENT"}}));
        HistoryModel model(*m_rest, *m_store, *m_auth, *m_clock);
        QTRY_VERIFY(!model.loading());
        QCOMPARE(model.syncError(), QStringLiteral("Failed to fetch history"));
    }

    void newerLoadSupersedesOlder()
    {
        QVERIFY(signInStaff());
        answer("/orders/client/7", array(kOrders), 200, 400);
        answer("/history/trades/client/7", array(kTrades), 200, 400);
        answer("/transactions/client/7", array(kLedger), 200, 400);
        m_store->setSelectedClient(QJsonValue(7), QStringLiteral("Seven"));
        HistoryModel model(*m_rest, *m_store, *m_auth, *m_clock);
        QVERIFY(model.loading());
        // the second load answers at once with nothing: the slow first answers must not come back
        answer("/orders/client/7", QJsonArray());
        answer("/history/trades/client/7", QJsonArray());
        answer("/transactions/client/7", QJsonArray());
        model.refresh();
        QTRY_VERIFY(!model.loading());
        // Three requests per load make six. The answered count must match the request count too,
        // so that both loads are fully answered before the list is judged; loading() turning false
        // does not show that by itself.
        QTRY_VERIFY(int(requestsOf("/orders/client/7").size() + requestsOf("/history/trades/client/7").size() +
                        requestsOf("/transactions/client/7").size()) == 6 &&
                    m_server->answeredCount() == m_server->requestCount());
        QTest::qWait(20);
        QVERIFY(model.displayed().isEmpty());
    }

    // The selection is held by record key and not by row, which is why it can outlive a reload
    // that rebuilds the list.
    void selectionSurvivesReloadAndHeaderBoxToggles()
    {
        auto model = staffModel();
        QVERIFY(model);
        model->toggleSelected(QStringLiteral("order-12"));
        model->toggleSelected(QStringLiteral("transaction-21"));
        // Two of five records are selected, so the header box is neither empty nor checked.
        QCOMPARE(model->headerBox(), HistoryModel::HeaderBox::Partial);
        QCOMPARE(model->table()->data(model->table()->index(0, HistoryCells::SelectColumn)).toString(),
                 HistoryModel::selectedMark());
        model->refresh();
        QTRY_VERIFY(!model->loading());
        QCOMPARE(model->selectedKeys(), (QStringList{"order-12", "transaction-21"}));
        // From a partial selection the header box selects everything; from a full one it clears.
        // It takes the two calls to see both directions.
        model->toggleAll();
        QCOMPARE(int(model->selection().size()), 5);
        QCOMPARE(model->headerBox(), HistoryModel::HeaderBox::Checked);
        model->toggleAll();
        QVERIFY(model->selection().isEmpty());
    }

    // ---- corrections ----

    void deleteCallsInKindOrder()
    {
        auto model = staffModel();
        QVERIFY(model);
        // Each kind has its own route, with the kind in the path; "trade" is the name used there
        // for records whose key begins with archived_trade.
        for (const char *kind : {"order", "trade", "transaction"})
            answer(QByteArray("/dealer/history/") + kind + "/bulk-delete", QJsonObject{});
        // Chosen out of order and with two ledger entries, to show that the calls are grouped and
        // sorted by kind and not sent in the order of the clicks.
        for (const char *key : {"transaction-21", "archived_trade-1", "transaction-23", "order-12"})
            model->toggleSelected(QString::fromLatin1(key));
        // The spy is set up before the call, so the signal cannot slip past it.
        QSignalSpy finished(model.get(), &HistoryModel::deleteFinished);
        // An empty return value means that the deletion was accepted and started. The result
        // itself comes later with deleteFinished.
        QCOMPARE(model->deleteRecords(model->selectedKeys(), QStringLiteral("  duplicate booking ")), QString());
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().at(0).toBool(), true);
        const auto sent = requestsOf("/dealer/history/");
        QCOMPARE(int(sent.size()), 3);
        QCOMPARE(sent[0].path(), QByteArray("/api/dealer/history/order/bulk-delete"));
        QCOMPARE(sent[1].path(), QByteArray("/api/dealer/history/trade/bulk-delete"));
        QCOMPARE(sent[2].path(), QByteArray("/api/dealer/history/transaction/bulk-delete"));
        // Comparing parsed objects leaves the order of the JSON keys out of it. Both ledger ids
        // travel in one call, and the spaces around the reason have been trimmed.
        QCOMPARE(QJsonDocument::fromJson(sent[2].body).object(),
                 object(R"({"ids":[21,23],"reason":"duplicate booking"})"));
        QVERIFY(model->selection().isEmpty());
        // The first load was made by staffModel, so a second request for the orders shows the
        // reload after the deletion.
        QTRY_COMPARE(int(requestsOf("/orders/client/7").size()), 2); // reloaded silently
    }

    void deleteFailureStopsAndKeepsMessage()
    {
        auto model = staffModel();
        QVERIFY(model);
        // Orders are deleted first, so this refusal has to keep the call for the position from
        // being sent; the count below expects a single request. The envelope has no message, hence
        // the model's own text.
        answer("/dealer/history/order/bulk-delete", QJsonValue(), 400);
        model->toggleSelected(QStringLiteral("order-12"));
        model->toggleSelected(QStringLiteral("archived_trade-1"));
        QSignalSpy finished(model.get(), &HistoryModel::deleteFinished);
        model->deleteRecords(model->selectedKeys(), QStringLiteral("why"));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().at(0).toBool(), false);
        QCOMPARE(finished.first().at(1).toString(), QStringLiteral("Failed to bulk-delete records"));
        QCOMPARE(int(requestsOf("/dealer/history/").size()), 1);
        // The selection stays after a failure, so the user can try again without picking the
        // records anew.
        QCOMPARE(int(model->selection().size()), 2);
    }

    // A reason made of spaces counts as none. The wording depends on how many records are chosen.
    // The permission case has a valid reason, so the missing role is what it tests.
    void deleteRefusals_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QJsonArray>("roles");
        QTest::addColumn<QString>("refusal");
        const QJsonArray all{"ROLE_ADMIN", "HISTORY_UPDATE", "HISTORY_DELETE"};
        QTest::newRow("one, blank") << QStringList{"order-12"} << "   " << all << "Reason is mandatory for deletion";
        QTest::newRow("several, empty") << QStringList{"order-12", "transaction-21"} << "" << all
                                        << "Reason is mandatory for bulk deletions";
        QTest::newRow("without HISTORY_DELETE")
            << QStringList{"order-12"} << "why" << QJsonArray{"ROLE_ADMIN", "HISTORY_UPDATE"}
            << "You do not have permission to delete history records";
    }

    void deleteRefusals()
    {
        // The fetched column hides the helper function keys() inside this test.
        QFETCH(QStringList, keys);
        QFETCH(QString, reason);
        QFETCH(QJsonArray, roles);
        QFETCH(QString, refusal);
        auto model = staffModel(roles);
        QVERIFY(model);
        QCOMPARE(model->deleteRecords(keys, reason), refusal);
        // The refusal comes back at once as the return value; the wait is there to show that no
        // request follows it.
        QTest::qWait(50);
        QCOMPARE(int(requestsOf("/dealer/").size()), 0);
    }

    // The plan is computed without a model or a server. Keys are split into kind and id,
    // archived_trade becomes trade, and the ids keep their order within a kind. A kind with no
    // keys gets no call, so a single ledger key gives a plan of one.
    void deletePlan()
    {
        const auto plan =
            HistoryModel::deletePlan({"transaction-21", "archived_trade-1", "transaction-23", "order-12"});
        QCOMPARE(int(plan.size()), 3);
        QCOMPARE(plan[0], (HistoryModel::DeleteCall{"order", {12}}));
        QCOMPARE(plan[1], (HistoryModel::DeleteCall{"trade", {1}}));
        QCOMPARE(plan[2], (HistoryModel::DeleteCall{"transaction", {21, 23}}));
        QCOMPARE(int(HistoryModel::deletePlan({"transaction-5"}).size()), 1);
    }

    // The three kinds share one body layout, so the fields of each are mapped onto it: a ledger
    // entry's amount becomes the quantity and its type the side, with a price of 0. A position
    // adds exitPrice. Times are sent with milliseconds, and missing text becomes an empty string.
    void modifyBodies_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("autoCommission");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("ledger entry: amount as quantity, type as side")
            << int(Kind::Transaction) << QByteArray(R"({"id":21,"type":"DEPOSIT","amount":1000,"brokerage":2,
                "description":"cash","createdAt":"2026-03-10T08:00:00"})")
            << false << QByteArray(R"({"quantity":1000,"price":0,"side":"DEPOSIT","brokerage":2,"description":"cash",
                "createdAt":"2026-03-10T08:00:00.000","reason":"History Update"})");
        // A null brokerage asks for the automatic commission and differs from 0, which the
        // position below sends because its record has none. The side is put into capitals.
        QTest::newRow("order, Auto commission sends null")
            << int(Kind::Order) << QByteArray(R"({"id":12,"side":"sell","quantity":3,"price":50,"brokerage":1.5,
                "createdAt":"2026-03-10T11:00:00.250"})")
            << true << QByteArray(R"({"quantity":3,"price":50,"side":"SELL","brokerage":null,"description":"",
                "createdAt":"2026-03-10T11:00:00.250","reason":"History Update"})");
        QTest::newRow("closed position: entry and exit, created from openTime")
            << int(Kind::Trade) << QByteArray(R"({"id":1,"side":"BUY","quantity":2,"entryPrice":100,"exitPrice":110,
                "openTime":"2026-03-10T09:00:00"})")
            << false
            << QByteArray(R"({"quantity":2,"price":100,"exitPrice":110,"side":"BUY","brokerage":0,"description":"",
                "createdAt":"2026-03-10T09:00:00.000","reason":"History Update"})");
    }

    void modifyBodies()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, record);
        QFETCH(bool, autoCommission);
        QFETCH(QByteArray, body);
        const HistoryItem item = HistoryItem::fromJson(Kind(kind), QJsonDocument::fromJson(record).object());
        // The edit starts with the record's own values, so a body built from it unchanged must
        // repeat the record. This checks the filling in and the sending together.
        HistoryEdit edit = HistoryModel::initialEdit(item);
        // Clearing the optional is how an edit says Auto.
        if (autoCommission)
            edit.brokerage.reset();
        QCOMPARE(HistoryModel::modifyBody(item, edit), QJsonDocument::fromJson(body).object());
    }

    void modifySendsAndReloads()
    {
        auto model = staffModel();
        QVERIFY(model);
        answer("/dealer/history/transaction/21/update", QJsonObject{});
        // A copy, because the list is reloaded after the change and the record is used again
        // further down.
        const HistoryItem item = *model->itemByKey(QStringLiteral("transaction-21"));
        QCOMPARE(HistoryModel::modifyTitle(item), QStringLiteral("Modify Transaction #21"));
        QCOMPARE(model->modifyAccountText(item), QStringLiteral("7: Seven"));
        QSignalSpy finished(model.get(), &HistoryModel::modifyFinished);
        QVERIFY(model->modify(item, HistoryModel::initialEdit(item)));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().at(0).toBool(), true);
        QCOMPARE(int(requestsOf("/dealer/history/transaction/21/update").size()), 1);
        // The second request after the one from staffModel. This reload must not raise loading(),
        // so the table does not show as loading after a correction.
        QTRY_COMPARE(int(requestsOf("/transactions/client/7").size()), 2);
        QVERIFY(!model->loading()); // silent
        // the client's money moved: the account's risk figures are asked for again, whatever the live channel did
        answer("/risk/client/7", QJsonObject{{"balance", 98765.5}, {"creditBalance", 0}, {"usedMargin", 0}});
        // Empties the spy, so that first() below refers to the new result and not to the earlier
        // one.
        finished.clear();
        QVERIFY(model->modify(item, HistoryModel::initialEdit(item)));
        QVERIFY(finished.wait(10000));
        // The balance can have this value only from the answer set just above, so seeing it shows
        // that the store asked again after the change.
        QTRY_VERIFY(m_store->balance() && m_store->balance()->balance == 98765.5);

        answer("/dealer/history/order/12/update", QJsonValue(), 400);
        m_answers["/api/dealer/history/order/12/update"].body =
            envelope(QJsonValue(), false, QStringLiteral("Record locked"));
        finished.clear();
        // A default edit is enough, as the server refuses the change whatever it contains. The
        // check is that the server's own message reaches the signal.
        QVERIFY(model->modify(*model->itemByKey(QStringLiteral("order-12")), {}));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().at(1).toString(), QStringLiteral("Record locked"));
    }

    void modifyNeedsPermission()
    {
        // The staff role alone is not enough, and neither is the right to delete: changing a
        // record has a permission of its own.
        auto model = staffModel({"ROLE_ADMIN", "HISTORY_DELETE"});
        QVERIFY(model);
        QVERIFY(!model->canUpdate());
        // Refused by the return value before anything is sent, which the request count below
        // confirms.
        QVERIFY(!model->modify(*model->itemByKey(QStringLiteral("order-12")), {}));
        QTest::qWait(50);
        QCOMPARE(int(requestsOf("/dealer/").size()), 0);
    }

    // The id is put in front of the name unless the name already begins with it, so the text does
    // not read "7: 7: Seven" or "7: 7".
    void modifyAccountText_data()
    {
        QTest::addColumn<QString>("clientName");
        QTest::addColumn<QString>("text");
        QTest::newRow("id and name") << "Seven"
                                     << "7: Seven";
        QTest::newRow("name already begins with the id") << "7: Seven"
                                                         << "7: Seven";
        QTest::newRow("name equals the id") << "7"
                                            << "7";
    }

    void modifyAccountText()
    {
        QFETCH(QString, clientName);
        QFETCH(QString, text);
        QVERIFY(signInStaff());
        m_store->setSelectedClient(QJsonValue(7), clientName);
        HistoryModel model(*m_rest, *m_store, *m_auth, *m_clock);
        // The record holds nothing but its id, so the account text has to come from the client
        // selected in the store.
        QCOMPARE(model.modifyAccountText(HistoryItem::fromJson(Kind::Order, object(R"({"id":1})"))), text);
    }

    // ---- exports ----

    void exportRows_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("row");
        QTest::newRow("closed position") << "archived_trade-1" << QStringList{"2026-03-10T10:00:00",
                                                                              "CRUDEOIL DEC",
                                                                              "#1",
                                                                              "Close",
                                                                              "Position",
                                                                              "2.00",
                                                                              "100.00",
                                                                              "0.00",
                                                                              "0.00",
                                                                              "2026-03-10T09:00:00",
                                                                              "1h 0m",
                                                                              "110.00",
                                                                              "-5.00",
                                                                              "0.00",
                                                                              "+20.00",
                                                                              "11",
                                                                              "tp hit"};
        // The cancelled limit order has no open price, so that field stays empty and its 50 stands
        // in the take-profit field. The brokerage of 1.5 is in the second commission field, as on
        // the screen.
        QTest::newRow("order") << "order-12"
                               << QStringList{"2026-03-10T11:00:00",
                                              "NIFTY DEC 25 24,000 CE",
                                              "#12",
                                              "Open",
                                              "Sell LIMIT",
                                              "1.00",
                                              "",
                                              "",
                                              "50.00",
                                              "",
                                              "",
                                              "",
                                              "0.00",
                                              "-1.50",
                                              "",
                                              "",
                                              "CANCELLED"};
        // The amount appears twice, as the quantity and as the profit or loss, because a
        // settlement is both.
        QTest::newRow("weekly settlement") << "transaction-23"
                                           << QStringList{"2026-03-10T07:00:00",
                                                          "SETTLEMENT",
                                                          "#23",
                                                          "Entry",
                                                          "WEEKLY_SETTLEMENT",
                                                          "-50.00",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "0.00",
                                                          "0.00",
                                                          "-50.00",
                                                          "",
                                                          "System Entry"};
        // The export calls this entry "Trans." where the table on the screen shows "Close" for a
        // deposit.
        QTest::newRow("ledger entry") << "transaction-21"
                                      << QStringList{"2026-03-10T08:00:00",
                                                     "ACCOUNT",
                                                     "#21",
                                                     "Trans.",
                                                     "DEPOSIT",
                                                     "1000.00",
                                                     "",
                                                     "",
                                                     "",
                                                     "",
                                                     "",
                                                     "",
                                                     "0.00",
                                                     "0.00",
                                                     "0.00",
                                                     "",
                                                     "System Entry"};
    }

    // Looks the record up in the classic journal and stops at the match. Reaching the end means
    // that the key is not in the journal, which must fail the test and not pass it unchecked.
    void exportRows()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, row);
        for (const HistoryItem &item : classic()) {
            if (item.key() == key) {
                QCOMPARE(HistoryCells::exportRow(item), row);
                // A row and the header of different lengths would shift the columns of the file,
                // so the two are held to the same size.
                QCOMPARE(int(HistoryCells::exportRow(item).size()), int(HistoryCells::exportHeader().size()));
                return;
            }
        }
        QFAIL("record not in the journal");
    }

    // Filtering to ledger entries leaves three records, few enough to check the file's head byte
    // for byte and the rest by counting lines.
    void csvOfSmallFixture()
    {
        HistoryExportInput input;
        input.items = HistoryJournal::filtered(classic(), HistoryFilter{QString(), QStringLiteral("TX"), "ALL"});
        input.totals = HistoryJournal::totals(input.items);
        input.period = HistoryPeriod::of(QStringLiteral("30D"), m_clock->now());
        input.account = QStringLiteral("Seven");
        input.generated = QDateTime(QDate(2026, 3, 10), QTime(14, 30, 15));
        QCOMPARE(HistoryExport::fileName(input.period, QStringLiteral("csv")),
                 QStringLiteral("quorvex-history-2026-02-08-to-2026-03-10.csv"));
        const QByteArray bytes = HistoryExport::csv(input);
        // The file opens with the UTF-8 byte order mark, which spreadsheet programs use to
        // recognise the encoding. It is three bytes long, hence the mid(3) below.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // Each field is quoted, numbers included. The summary follows the filtered records: the
        // ledger has no brokerage, so the commission is written as -0.00 and both results as
        // +0.00.
        const QByteArray expected = "\"QUORVEX ENTERPRISE\"\n"
                                    "\"Operational Workspace Protocol\"\n"
                                    "\n"
                                    "\"TRADING HISTORY REPORT\"\n"
                                    "\"Period: Last 30 Days\"\n"
                                    "\"Account: Seven\"\n"
                                    "\"Generated: " +
            Format::enInDateTime(input.generated).toUtf8() +
            "\"\n"
            "\"Confidential \xE2\x80\x94 For authorized use only\"\n"
            "\n"
            "\"=== FINANCIAL SUMMARY ===\"\n"
            "\"Deposit\",\"Withdraw\",\"Adjustment\",\"Credit In\",\"Credit Out\",\"Commission\",\"Gross PnL\","
            "\"Net PnL\"\n"
            "\"1000.00\",\"300.00\",\"0.00\",\"0.00\",\"0.00\",\"-0.00\",\"+0.00\",\"+0.00\"\n"
            "\n"
            "\"=== TRADE HISTORY ===\"\n";
        QVERIFY2(bytes.mid(3).startsWith(expected), bytes.constData());
        // The description reads payout "May". CSV writes a quote inside a quoted field as two, and
        // the third at the end closes the field.
        QVERIFY(bytes.contains("\"payout \"\"May\"\"\"")); // inner quotes doubled
        // After the head come one line of column names and three records, and each line ends with
        // a newline, the last one too.
        QCOMPARE(bytes.count('\n'), expected.count('\n') + 1 + 3);
    }

    // Checks the content handed to the PDF writer, that is texts, widths and colours, without
    // drawing a page.
    void pdfContent()
    {
        HistoryExportInput input;
        input.items = classic();
        input.totals = HistoryJournal::totals(input.items);
        input.period = HistoryPeriod::of(QStringLiteral("TODAY"), m_clock->now());
        input.account = QStringLiteral("Seven");
        const PdfReportContent c = HistoryExport::pdf(input);
        QCOMPARE(c.title, QStringLiteral("TRADING HISTORY REPORT"));
        QCOMPARE(c.period, QStringLiteral("Today"));
        QCOMPARE(int(c.summary.size()), 8);
        // The eight summary values follow the order of the CSV summary, so 5 is the commission, 6
        // the gross and 7 the net result.
        QCOMPARE(c.summary[5].value, QStringLiteral("-6.50"));
        QCOMPARE(c.summary[6].value, QStringLiteral("+20.00"));
        QCOMPARE(c.summary[7].color, QColor(5, 100, 200));
        // The columns have the same positions as the fields of an export row: 1 is the script, 5
        // the quantity, 9 the open time, 14 the profit or loss and 16 the comment.
        QCOMPARE(int(c.columns.size()), 17);
        QCOMPARE(c.columns[1].widthMm, 24.0);
        QVERIFY(c.columns[1].bold && c.columns[14].bold);
        QCOMPARE(c.columns[16].widthMm, 0.0);
        QVERIFY(c.columns[5].rightAligned && c.columns[14].rightAligned && !c.columns[9].rightAligned);
        QCOMPARE(int(c.rows.size()), 5);
        // The rows keep the journal's order, so row 0 is order-12, row 1 the closed position, row
        // 2 the deposit and row 3 the settlement.
        QCOMPARE(c.rows[0][3].color, QColor(50, 100, 200)); // Open
        QCOMPARE(c.rows[0][4].color, QColor(200, 40, 40));  // Sell LIMIT
        QCOMPARE(c.rows[1][14].color, QColor(5, 150, 80));  // +20.00
        QCOMPARE(c.rows[3][14].color, QColor(220, 50, 50)); // -50.00
        // An invalid QColor means that the cell sets no colour of its own. A deposit's 0.00 is
        // neither gain nor loss.
        QVERIFY(!c.rows[2][14].color.isValid());            // 0.00
    }
};

// A QCoreApplication is enough here: the loopback requests need its event loop, and the colours in
// the PDF content are plain values that need no display.
QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
