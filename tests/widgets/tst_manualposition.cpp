// The manual position window against a loopback REST server: the request body, the account and instrument
// pickers, the transaction time cap, price following, and the answers of /manual-trade/execute.

#include "app/manualposition/manualpositionmodel.h"
#include "app/trading/accountlist.h"
#include "app/trading/tradingstore.h"
#include "app/workspace/workspacewindows.h"
#include "model/format.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"
#include "trading/manualposition/manualpositionwindow.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/suggestionlist.h"
#include "ui/kit/theme.h"

#include "accessfixture.h"
#include "envelope.h"
#include "fixedclock.h"
#include "loopbackserver.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

namespace {

// Ids start at 101 and names at client1, so clientRows(3) gives 101/client1 to 103/client3.
// Several tests rely on this offset: picking "client3" must yield account 103, and the text "115"
// can match only an id.
QJsonArray clientRows(int n)
{
    QJsonArray rows;
    for (int i = 1; i <= n; ++i)
        rows.append(QJsonObject{{"id", 100 + i}, {"username", QStringLiteral("client%1").arg(i)}});
    return rows;
}

// The token 256001 ties this instrument to the ticks in instrumentSearchAndPriceFollowing(); a
// tick with another token would not reach the form's price. The exchange and symbol are the ones
// expected in the request bodies.
Symbol reliance()
{
    return Symbol::fromJson(QJsonObject{{"instrumentToken", 256001},
                                        {"tradingsymbol", "RELIANCE"},
                                        {"exchange", "NSE"},
                                        {"segment", "NSE"},
                                        {"lotSize", 1}});
}

} // namespace

// Runs the form model, and in the last test the whole window, against a local HTTP server. init()
// builds a new server, stores and form for each data row and cleanup() takes them down, so no
// request or entry carries over. A test first puts the answers it needs into m_answers, then
// drives the form, and finally checks the form's state and what requestsOf() finds on the server.
class TestManualPosition : public QObject
{
    Q_OBJECT

    QHash<QByteArray, LoopbackResponse> m_answers;
    // Its handler looks into m_answers when a request arrives, so a test can add or replace
    // answers after init() has run.
    std::unique_ptr<LoopbackServer> m_server;
    // Lent to m_rest by reference. cleanup() leaves it alone, and init() replaces it only when the
    // client that used it is already gone.
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<TestSettings> m_settings;
    std::unique_ptr<RecordingSounds> m_sounds;
    std::unique_ptr<RestClient> m_rest;
    std::unique_ptr<LiveChannel> m_live;
    std::unique_ptr<QuoteBook> m_quotes;
    // Shared by reference with the store and the form; a test moves time by assigning to its
    // member at, with no real waiting.
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<TradingStore> m_store;
    std::unique_ptr<AccountList> m_accounts;
    std::unique_ptr<ManualPositionModel> m_form;
    std::optional<User> m_user;
    /// The permission codes the signed-in user holds.
    QStringList m_codes;

    // The returned function captures this and looks at m_codes on each call. That is why
    // permissionCodes() can swap the codes although init() has already built the form.
    std::function<bool(const QString &)> holds()
    {
        return [this](const QString &code) { return m_codes.contains(code); };
    }

    // Given both to the form of init() and to the window of the last test. The tests wait with
    // QTRY_ macros and signal spies and do not count on these exact values.
    static constexpr ManualPositionTimings kFast{40, 20};

    // The path is given without the "/api" prefix and is compared without the query, so
    // "/market/search" finds a search whatever text it carried. The list is built anew on each
    // call, which lets QTRY_COMPARE poll it until a request arrives.
    QList<LoopbackRequest> requestsOf(const QByteArray &path) const
    {
        QList<LoopbackRequest> out;
        for (const LoopbackRequest &r : m_server->requests()) {
            if (r.path() == "/api" + path)
                out.append(r);
        }
        return out;
    }

    /// Everything filled in for client 101 on RELIANCE, 2 lots at 1545.
    void fillIn()
    {
        // Side, product, comment and the lots switch are left as the form has them, so a test that
        // checks one of these sets it after this call.
        m_form->chooseClient(Client::fromJson(QJsonObject{{"id", 101}, {"username", "client1"}}));
        m_form->chooseInstrument(reliance());
        m_form->setAmount(2);
        m_form->setPrice(1545);
    }

private Q_SLOTS:
    // QTEST_MAIN has created the application by now, so the theme is in place before
    // windowFollowsTheOpenFlag() creates widgets.
    void initTestCase() { Theme::apply(*qApp); }

    // Qt Test calls this before each test function, and for data-driven ones before each row.
    // Objects are built after the ones they take by reference, so a new dependency must be created
    // above its first user.
    void init()
    {
        m_answers.clear();
        // The default client list has three rows; the tests that wait for three loaded clients
        // depend on this number.
        m_answers.insert("/api/clients", LoopbackResponse{200, envelope(clientRows(3))});
        m_answers.insert("/api/market/subscribe", LoopbackResponse{200, envelope(QJsonObject{})});
        m_server = std::make_unique<LoopbackServer>();
        // Answers go by path alone, ignoring method and query. A path without an entry gets a 404
        // with a failure envelope, so a request a test did not plan for fails instead of hanging.
        m_server->setHandler([this](const LoopbackRequest &r) {
            return m_answers.value(r.path(),
                                   LoopbackResponse{404, envelope(QJsonValue(), false, QStringLiteral("Not found"))});
        });
        m_network = std::make_unique<QNetworkAccessManager>();
        m_settings = std::make_unique<TestSettings>();
        m_sounds = std::make_unique<RecordingSounds>();
        // The address can be asked for only once the server exists. The lambda below keeps its own
        // copy of the text, so the client does not reach back into the server for it.
        const QString base = m_server->url(QStringLiteral("/api")).toString();
        m_rest = std::make_unique<RestClient>(
            *m_network, [base] { return base; }, [] { return QStringLiteral("token"); }, [] {});
        m_live =
            std::make_unique<LiveChannel>([] { return QString(); }, [] { return QString(); }, [] { return QString(); });
        // The 15 seconds matter: they let the time tests show that the form cuts to the minute,
        // since 12:30:15 must appear as 12:30:00.
        m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 10), QTime(12, 30, 15), Qt::UTC));
        m_user = User{};
        m_user->id = QJsonValue(1);
        m_user->username = QStringLiteral("admin");
        m_user->role = QStringLiteral("ROLE_SUPER_ADMIN");
        m_quotes = std::make_unique<QuoteBook>(*m_rest, *m_live);
        m_accounts = std::make_unique<AccountList>(*m_rest);
        // The double dereference of m_settings goes first through the unique_ptr and then through
        // the operator of TestSettings to the object the store takes. The user is read through a
        // lambda, so the store sees the current m_user.
        m_store = std::make_unique<TradingStore>(
            *m_rest, *m_live, *m_quotes, *m_accounts, **m_settings, *m_clock, [this] { return m_user; }, 20);
        // Both codes are granted by default, so that only permissionCodes() has to deal with a
        // refusal.
        m_codes = QStringList{QStringLiteral("CLIENT_READ"), QStringLiteral("MANUAL_TRADE_EXECUTE")};
        m_form = std::make_unique<ManualPositionModel>(*m_rest, *m_store, *m_accounts, *m_clock, holds(), kFast);
    }

    // Takes the objects down in the reverse of their creation in init(): the form goes before the
    // store it refers to, and the store before accounts, quotes, channel and client. Keep both
    // lists in step when adding a member, or an object may outlive something it still refers to.
    void cleanup()
    {
        m_form.reset();
        m_store.reset();
        m_accounts.reset();
        m_quotes.reset();
        m_live.reset();
        m_rest.reset();
        m_server.reset();
    }

    // Both rows share the head up to the price and differ in comment and time. The whole numbers
    // must be written without a decimal part, as in "price":1545.
    void bodyBytesAsSent_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QByteArray>("bytes");
        // The members in the documented order, not sorted by name.
        const QByteArray head = "{\"clientId\":101,\"symbol\":\"RELIANCE\",\"exchange\":\"NSE\",\"side\":\"SELL\","
                                "\"amount\":2,\"isLot\":false,\"price\":1545,";
        // An invalid QDateTime stands for a cleared time. It must be written as an explicit null,
        // not left out of the body.
        QTest::newRow("cleared time") << QDateTime() << QStringLiteral("Phone order")
                                      << head +
                "\"comment\":\"Phone order\",\"brokerage\":0,\"productType\":\"MIS\",\"transactionDate\":null}";
        QTest::newRow("time and a comment that needs escaping")
            << QDateTime(QDate(2026, 3, 9), QTime(9, 15), Qt::UTC) << QStringLiteral("Call \"B\"\n₹ ok")
            << head + "\"comment\":\"Call \\\"B\\\"\\n" + QString(QStringLiteral("₹")).toUtf8() +
                " ok\",\"brokerage\":0,\"productType\":\"MIS\",\"transactionDate\":\"2026-03-09T09:15:00.000Z\"}";
    }

    // Compares the raw bytes, because parsing the body into a QJsonObject would sort the members
    // by name and hide a wrong order.
    void bodyBytesAsSent()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, comment);
        QFETCH(QByteArray, bytes);
        m_answers.insert("/api/manual-trade/execute", LoopbackResponse{200, envelope(QJsonObject{})});
        fillIn();
        m_form->setAmountInLots(false);
        m_form->setSide(QStringLiteral("SELL"));
        m_form->setProduct(QStringLiteral("MIS"));
        m_form->setComment(comment);
        m_form->setTransactionTime(time);
        QVERIFY(m_form->execute());
        // execute() returns before the request has reached the server, so its arrival has to be
        // waited for before the body can be read.
        QTRY_COMPARE(requestsOf("/manual-trade/execute").size(), 1);
        const LoopbackRequest sent = requestsOf("/manual-trade/execute").first();
        QCOMPARE(sent.body, bytes);
        QCOMPARE(sent.headers.value("content-type"), QByteArray("application/json"));
    }

    // The base object holds the members that are equal in the rows; amount, isLot and
    // transactionDate are added per row.
    void body_data()
    {
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("isLot");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QJsonObject>("expected");

        const QJsonObject base{{"clientId", 101}, {"symbol", "RELIANCE"}, {"exchange", "NSE"}, {"side", "BUY"},
                               {"price", 1545.5}, {"comment", ""},        {"brokerage", 0},    {"productType", "NRML"}};
        // Takes the object by value, so the base stays unchanged for the next row. insert()
        // replaces an existing member, which is how the last row turns clientId 101 into "C-7".
        auto with = [&](QJsonObject o, std::initializer_list<std::pair<QString, QJsonValue>> more) {
            for (const auto &[k, v] : more)
                o.insert(k, v);
            return o;
        };
        // The offset of 19800 seconds is 5 h 30 min, so 14:30 here is 09:00 UTC. The expected text
        // therefore proves a conversion and not just a Z put after the local time.
        const QDateTime ist(QDate(2026, 1, 5), QTime(14, 30), Qt::OffsetFromUTC, 19800);
        QTest::newRow("lots") << QStringLiteral("101") << 2.0 << true << ist
                              << with(
                                     base,
                                     {{"amount", 2}, {"isLot", true}, {"transactionDate", "2026-01-05T09:00:00.000Z"}});
        QTest::newRow("units")
            << QStringLiteral("101") << 50.0 << false << ist
            << with(base, {{"amount", 50}, {"isLot", false}, {"transactionDate", "2026-01-05T09:00:00.000Z"}});
        QTest::newRow("cleared time is null")
            << QStringLiteral("101") << 1.0 << true << QDateTime()
            << with(base, {{"amount", 1}, {"isLot", true}, {"transactionDate", QJsonValue::Null}});
        // The id is held as text in the entry. "101" must be sent as the number 101, while "C-7"
        // cannot be one and goes out unchanged.
        QTest::newRow("id that is not a number stays text")
            << QStringLiteral("C-7") << 1.0 << true << QDateTime()
            << with(base, {{"clientId", "C-7"}, {"amount", 1}, {"isLot", true}, {"transactionDate", QJsonValue::Null}});
    }

    // Checks ManualTradeEntry::toJson() alone, with no form or server. Side, product, comment and
    // brokerage are not set, so the expected BUY, NRML, "" and 0 also pin the defaults of the
    // struct. Member order plays no part in this comparison; bodyBytesAsSent() covers it.
    void body()
    {
        QFETCH(QString, clientId);
        QFETCH(double, amount);
        QFETCH(bool, isLot);
        QFETCH(QDateTime, time);
        QFETCH(QJsonObject, expected);
        ManualTradeEntry e;
        e.clientId = clientId;
        e.symbol = QStringLiteral("RELIANCE");
        e.exchange = QStringLiteral("NSE");
        e.amount = amount;
        e.isLot = isLot;
        e.price = 1545.5;
        e.transactionTime = time;
        QCOMPARE(e.toJson(), expected);
    }

    // Follows one booking through its states: busy as soon as execute() returns, then the success
    // text with busy off, then closeRequested, by which time the text is cleared again.
    void executeSendsTheFormAndClosesAfterSuccess()
    {
        m_answers.insert("/api/manual-trade/execute", LoopbackResponse{200, envelope(QJsonObject{})});
        m_form->open();
        fillIn();
        m_form->setAmountInLots(false);
        m_form->setSide(QStringLiteral("SELL"));
        m_form->setProduct(QStringLiteral("MIS"));
        m_form->setComment(QStringLiteral("Phone order"));
        m_form->setTransactionTime(QDateTime()); // cleared
        // The spy is set up before execute(), since a signal sent before it exists would not be
        // recorded.
        QSignalSpy closing(m_form.get(), &ManualPositionModel::closeRequested);
        QVERIFY(m_form->execute());
        QVERIFY(m_form->isBusy());
        QTRY_COMPARE(m_form->successText(), QStringLiteral("Manual Position Created Successfully"));
        QVERIFY(!m_form->isBusy());
        QVERIFY(closing.wait(5000));
        QVERIFY(m_form->successText().isEmpty());

        const QList<LoopbackRequest> sent = requestsOf("/manual-trade/execute");
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(sent.first().body).object();
        QCOMPARE(body.value("clientId"), QJsonValue(101));
        QCOMPARE(body.value("side"), QJsonValue("SELL"));
        QCOMPARE(body.value("amount"), QJsonValue(2));
        QCOMPARE(body.value("isLot"), QJsonValue(false));
        QCOMPARE(body.value("productType"), QJsonValue("MIS"));
        QCOMPARE(body.value("comment"), QJsonValue("Phone order"));
        // isNull() is false for a missing member, which reads as undefined, so this also proves
        // that transactionDate is in the body.
        QVERIFY(body.value("transactionDate").isNull());
        // Entries stay for the next booking.
        QCOMPARE(m_form->accountId(), QStringLiteral("101"));
    }

    void missingFieldsSendNothing_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::newRow("price 0") << QStringLiteral("price");
        QTest::newRow("amount 0") << QStringLiteral("amount");
        QTest::newRow("no account") << QStringLiteral("account");
        QTest::newRow("no instrument") << QStringLiteral("instrument");
    }

    // Starts from a complete form and takes away one entry per row, so a refusal can be blamed on
    // that entry alone. execute() must return false at once, with the text set and the form not
    // busy.
    void missingFieldsSendNothing()
    {
        QFETCH(QString, missing);
        fillIn();
        // A number is taken away by setting it to 0. An account or instrument is taken away by
        // typing in its search field, which drops the earlier choice.
        if (missing == u"price")
            m_form->setPrice(0);
        else if (missing == u"amount")
            m_form->setAmount(0);
        else if (missing == u"account")
            m_form->setAccountSearchText(QStringLiteral("cli"));
        else
            m_form->setInstrumentSearchText(QStringLiteral("R"));
        QVERIFY(!m_form->execute());
        QCOMPARE(m_form->errorText(), QStringLiteral("Missing required fields"));
        QVERIFY(!m_form->isBusy());
    }

    // The rows show where the error text comes from: the message of the envelope, otherwise an
    // "error" member, otherwise a text made from the HTTP status.
    void failureTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("message") << 400 << envelope(QJsonValue(), false, QStringLiteral("Unknown instrument X"))
                                 << QStringLiteral("Unknown instrument X");
        QTest::newRow("error member") << 500 << QByteArray(R"({"error":"Internal Server Error"})")
                                      << QStringLiteral("Internal Server Error");
        QTest::newRow("failure text") << 502 << QByteArray() << QStringLiteral("Request failed with status code 502");
        // The envelope decides, whatever the status.
        QTest::newRow("ok, success false")
            << 200 << envelope(QJsonValue(), false, QStringLiteral("Client account is frozen"))
            << QStringLiteral("Client account is frozen");
        // A 201 gives no HTTP failure to report and the envelope has no message, so the form has
        // to fall back on its own fixed text.
        QTest::newRow("created, success false without message")
            << 201 << envelope(QJsonValue(), false) << QStringLiteral("Execution Failed");
    }

    void failureTexts()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, error);
        m_answers.insert("/api/manual-trade/execute", LoopbackResponse{status, answer});
        fillIn();
        QVERIFY(m_form->execute());
        // Busy ends on success as well as on failure, so waiting for it does not prejudge the
        // result; the checks below tell the two apart.
        QTRY_VERIFY(!m_form->isBusy());
        QCOMPARE(m_form->errorText(), error);
        QVERIFY(m_form->successText().isEmpty());
        QCOMPARE(m_form->price(), 1545.0); // entries kept
    }

    // Success does not need an envelope: a bare record with 201 and an empty 204 count too. Only
    // an envelope that says success false turns a 2xx answer into a failure, as the last rows of
    // failureTexts_data() show.
    void acceptedAnswersConfirm_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("ok") << 200 << envelope(QJsonObject{});
        QTest::newRow("created") << 201 << envelope(QJsonObject{{"id", 5}});
        QTest::newRow("created, bare record") << 201 << QByteArray(R"({"id":5})");
        QTest::newRow("no content") << 204 << QByteArray();
    }

    void acceptedAnswersConfirm()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        m_answers.insert("/api/manual-trade/execute", LoopbackResponse{status, answer});
        fillIn();
        QSignalSpy closing(m_form.get(), &ManualPositionModel::closeRequested);
        // The text shows only for the short close delay: it is caught as it is set, not by polling.
        QString shown;
        const QMetaObject::Connection watch =
            connect(m_form.get(), &ManualPositionModel::changed, this, [this, &shown] {
                // Only the first non-empty text is kept. When the form clears its text on closing,
                // changed may fire again, and shown must not be lost then.
                if (shown.isEmpty() && !m_form->successText().isEmpty()) {
                    shown = m_form->successText();
                    QVERIFY(m_form->errorText().isEmpty());
                }
            });
        // The connection writes to the local variable shown, while the form lives on until
        // cleanup(). The guard cuts the connection on each way out, including the early return of
        // a failed QVERIFY, so no later signal writes to a variable that is gone.
        const auto unwatch = qScopeGuard([watch] { disconnect(watch); });
        QVERIFY(m_form->execute());
        QTRY_COMPARE(shown, ManualPositionModel::createdText());
        // Closing follows, so EXECUTE is not left armed for a second booking.
        QVERIFY(closing.wait(5000));
    }

    // The codes are independent: without CLIENT_READ the form can still book for the active
    // client, and without MANUAL_TRADE_EXECUTE it can still list clients.
    void permissionCodes_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<bool>("listsClients");
        QTest::addColumn<bool>("executes");
        QTest::newRow("both") << QStringList{QStringLiteral("CLIENT_READ"), QStringLiteral("MANUAL_TRADE_EXECUTE")}
                              << true << true;
        QTest::newRow("no client list") << QStringList{QStringLiteral("MANUAL_TRADE_EXECUTE")} << false << true;
        QTest::newRow("no execute") << QStringList{QStringLiteral("CLIENT_READ")} << true << false;
    }

    void permissionCodes()
    {
        // A call without its code would answer 403 and end the session: it is never sent.
        QFETCH(QStringList, codes);
        QFETCH(bool, listsClients);
        QFETCH(bool, executes);
        // Must come before open(), because that is where the form decides whether to ask for the
        // client list.
        m_codes = codes;
        m_answers.insert("/api/manual-trade/execute", LoopbackResponse{200, envelope(QJsonObject{})});
        // Gives the form an account without the client list, so the row lacking CLIENT_READ can
        // still get as far as a booking.
        m_store->setSelectedClient(QJsonValue(101), QStringLiteral("client1"));
        m_form->open();
        QCOMPARE(m_form->accountId(), QStringLiteral("101")); // the active client either way
        m_form->chooseInstrument(reliance());
        m_form->setAmount(1);
        m_form->setPrice(1545);
        QCOMPARE(m_form->execute(), executes);
        if (!executes)
            QCOMPARE(m_form->errorText(), ManualPositionModel::notPermittedText());
        else
            QTRY_COMPARE(m_form->successText(), ManualPositionModel::createdText());
        // Waits until the client has no replies left in progress. Only then does a count of 0 mean
        // that a request was not sent, and not that it has yet to arrive.
        QTRY_VERIFY(m_rest->findChildren<QNetworkReply *>().isEmpty());
        QCOMPARE(requestsOf("/clients").size(), listsClients ? 1 : 0);
        QCOMPARE(requestsOf("/manual-trade/execute").size(), executes ? 1 : 0);
        QCOMPARE(m_form->clients().size(), listsClients ? 3 : 0);
    }

    // The stored id "client-12" must give account "12", without its prefix. The name comes from
    // the store, as the server's list holds only 101 to 103 and has no such client.
    void openingPreselectsTheActiveClient()
    {
        m_store->setSelectedClient(QJsonValue(QStringLiteral("client-12")), QStringLiteral("Twelve"));
        m_form->open();
        QCOMPARE(m_form->accountId(), QStringLiteral("12"));
        QCOMPARE(m_form->accountFieldText(), QStringLiteral("Twelve"));
        QTRY_COMPARE(m_form->clients().size(), 3);

        // Created after open(), so the one signal counted below belongs to the explicit choice and
        // not to the preselection.
        QSignalSpy chosen(m_form.get(), &ManualPositionModel::clientChosen);
        m_form->chooseClient(m_form->clients().at(1));
        QCOMPARE(m_form->accountId(), QStringLiteral("102"));
        QCOMPARE(m_form->accountName(), QStringLiteral("client2"));
        QVERIFY(!m_form->isAccountListOpen());
        QCOMPARE(chosen.size(), 1);

        // Typing while an account is chosen drops it.
        m_form->setAccountSearchText(QStringLiteral("client2x"));
        QVERIFY(!m_form->hasAccount());
        QCOMPARE(m_form->accountFieldText(), QStringLiteral("client2x"));
    }

    // The 25 clients are 101/client1 to 125/client25. A text matches part of the name or the id,
    // the order of the list is kept, and ten results are the limit.
    void offeredClients_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::newRow("empty offers the first ten")
            << QString() << QList<qint64>{101, 102, 103, 104, 105, 106, 107, 108, 109, 110};
        QTest::newRow("username ignoring case") << QStringLiteral("CLIENT12") << QList<qint64>{112};
        QTest::newRow("id as text") << QStringLiteral("115") << QList<qint64>{115};
        // Eleven names contain "client1": client1 itself and client10 to client19. The limit of
        // ten drops the last one, 119.
        QTest::newRow("at most ten") << QStringLiteral("client1")
                                     << QList<qint64>{101, 110, 111, 112, 113, 114, 115, 116, 117, 118};
        QTest::newRow("nothing") << QStringLiteral("zz") << QList<qint64>{};
    }

    // offeredClients() is called on the class with rows built here, so the filter is tested
    // without loading anything from the server.
    void offeredClients()
    {
        QFETCH(QString, text);
        QFETCH(QList<qint64>, ids);
        QList<Client> clients;
        for (const QJsonValue &row : clientRows(25))
            clients.append(Client::fromJson(row.toObject()));
        QList<qint64> offered;
        for (const Client &c : ManualPositionModel::offeredClients(clients, text))
            offered.append(c.id);
        QCOMPARE(offered, ids);
    }

    void transactionTimeIsCappedAtTheDrawnMoment()
    {
        // A copy is needed, because the clock itself is moved below while the later times are
        // still counted from this first moment.
        const QDateTime drawn = m_clock->at;
        m_form->open();
        QCOMPARE(m_form->transactionTime(), QDateTime(drawn.date(), QTime(12, 30), Qt::UTC));

        // Later than the drawn moment is capped, even once the clock has moved on.
        m_clock->at = drawn.addSecs(3600);
        // This asks for 13:00:15 while the clock stands at 13:30:15. It is still cut to 12:30,
        // because the limit is the moment taken at opening and not the current time.
        m_form->setTransactionTime(drawn.addSecs(1800));
        QCOMPARE(Format::utcMillisZ(m_form->transactionTime()), QStringLiteral("2026-03-10T12:30:00.000Z"));
        // Earlier times are kept, cut to the minute.
        m_form->setTransactionTime(QDateTime(QDate(2026, 3, 9), QTime(9, 15, 42), Qt::UTC));
        QCOMPARE(Format::utcMillisZ(m_form->transactionTime()), QStringLiteral("2026-03-09T09:15:00.000Z"));
        // Reopening redraws: the cap moves, the edited time stays.
        m_form->open();
        // The new limit is 13:30:15, with its seconds kept. The 13:00:15 set further down now lies
        // below it and is only cut to 13:00:00, where the same input gave 12:30 before.
        QCOMPARE(m_form->latestTransactionTime(), drawn.addSecs(3600));
        QCOMPARE(Format::utcMillisZ(m_form->transactionTime()), QStringLiteral("2026-03-09T09:15:00.000Z"));
        m_form->setTransactionTime(drawn.addSecs(1800));
        QCOMPARE(Format::utcMillisZ(m_form->transactionTime()), QStringLiteral("2026-03-10T13:00:00.000Z"));
    }

    // The form was built at 12:30:15 and is opened five hours later. As nobody has edited the
    // time, opening must move it to 17:30; an edited time would stay, as the test above shows.
    void untouchedTimeFollowsTheClockOnOpening()
    {
        m_clock->at = m_clock->at.addSecs(5 * 3600);
        m_form->open();
        QCOMPARE(Format::utcMillisZ(m_form->transactionTime()), QStringLiteral("2026-03-10T17:30:00.000Z"));
    }

    // Goes through the instrument picker in order: delayed search, results, choice, price taken
    // from quotes, and dropping the choice by typing. The steps build on each other, so the price
    // checks need the earlier choice and ticks.
    void instrumentSearchAndPriceFollowing()
    {
        const QJsonObject page{{"content", QJsonArray{reliance().toJson()}}, {"totalElements", 1}};
        m_answers.insert("/api/market/search", LoopbackResponse{200, envelope(page)});
        m_form->setInstrumentSearchText(QStringLiteral("re"));
        m_form->setInstrumentSearchText(QStringLiteral("rel"));
        QTRY_COMPARE(m_form->instrumentResults().size(), 1);
        const QList<LoopbackRequest> searches = requestsOf("/market/search");
        QCOMPARE(searches.size(), 1); // one search, after the last keystroke
        // The typed "rel" is sent in upper case.
        QCOMPARE(QUrlQuery(QString::fromLatin1(searches.first().query())).queryItemValue(QStringLiteral("query")),
                 QStringLiteral("REL"));
        QVERIFY(m_form->isInstrumentListOpen());
        // Fewer than 2 characters clear the results.
        m_form->setInstrumentSearchText(QStringLiteral("r"));
        // Checked without waiting: short text empties the results in the same call, with no search
        // delay.
        QVERIFY(m_form->instrumentResults().isEmpty());
        QVERIFY(!m_form->isInstrumentListOpen());
        m_form->setInstrumentSearchText(QStringLiteral("rel"));
        QTRY_COMPARE(m_form->instrumentResults().size(), 1);

        m_form->chooseInstrument(m_form->instrumentResults().first());
        QVERIFY(!m_form->isInstrumentListOpen());
        QCOMPARE(m_form->instrumentFieldText(), QStringLiteral("RELIANCE"));
        // No tick has arrived for the token yet, so there is no quote to fill in.
        QCOMPARE(m_form->price(), 0.0);

        // The empty price takes the quote; a typed price stays.
        m_store->updateTicks({{256001, Tick::fromJson(QJsonObject{{"instrumentToken", 256001}, {"ltp", 1547.35}})}});
        QCOMPARE(m_form->price(), 1547.35);
        m_form->setPrice(1500);
        m_store->updateTicks({{256001, Tick::fromJson(QJsonObject{{"instrumentToken", 256001}, {"ltp", 1549.0}})}});
        QCOMPARE(m_form->price(), 1500.0);
        // Clearing the price lets it follow again.
        m_form->setPrice(0);
        // The price comes back at once from the last quote, 1549, which was ignored while 1500 was
        // typed in. No new tick is needed.
        QCOMPARE(m_form->price(), 1549.0);

        // Typing drops the instrument.
        m_form->setInstrumentSearchText(QStringLiteral("RELIANC"));
        QVERIFY(!m_form->instrument());
    }

    void windowFollowsTheOpenFlag()
    {
        // The host has to be shown and active first, otherwise the fields could not take the focus
        // and keys the test sends.
        QWidget host;
        host.resize(1100, 720);
        host.show();
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        WorkspaceWindows windows;
        m_store->setSelectedClient(QJsonValue(101), QStringLiteral("client1"));
        // The window has its own form, reached through form(); m_form plays no part here. It is
        // declared after its parent, so it is destroyed first and host does not try to delete an
        // object on the stack.
        ManualPositionWindow window(&host, windows, *m_rest, *m_store, *m_accounts, *m_sounds, *m_clock, holds(), kFast,
                                    0);
        QVERIFY(!window.isOpen());
        windows.openManualPosition();
        QVERIFY(window.isOpen());
        auto *account = window.findChild<QLineEdit *>(QStringLiteral("accountField"));
        QCOMPARE(account->text(), QStringLiteral("client1"));
        QTRY_COMPARE(window.form().clients().size(), 3);
        // Forgets sounds played during opening, so the list checked below holds only what the
        // choice caused.
        m_sounds->played.clear();

        // Typing in the field offers the matching clients; Enter picks the first.
        account->setFocus();
        // With the old text selected, the typed keys replace "client1" instead of being added to
        // it.
        account->selectAll();
        QTest::keyClicks(account, QStringLiteral("client3"));
        auto *list = window.findChild<SuggestionList *>(QStringLiteral("accountList"));
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(list->items().size(), 1);
        QTest::keyClick(account, Qt::Key_Return);
        QCOMPARE(window.form().accountId(), QStringLiteral("103"));
        QVERIFY(!list->isVisible());
        QVERIFY(window.isOpen()); // Enter chose from the list, it did not submit
        QCOMPARE(m_sounds->played,
                 QStringList{QStringLiteral("client_select")}); // played by the window on the form's report

        // Enter in a field submits: nothing is chosen yet, so the form refuses.
        QTest::keyClick(window.findChild<QLineEdit *>(QStringLiteral("commentField")), Qt::Key_Return);
        // Account 103 is chosen by now, but no instrument is, and that is enough for a refusal.
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("errorBox"))->text(),
                 QStringLiteral("Missing required fields"));

        // Cancel has to reset the flag in WorkspaceWindows too; otherwise the window would be
        // closed while the flag still said open.
        window.cancelButton()->click();
        QVERIFY(!windows.isManualPositionOpen());
        QVERIFY(!window.isOpen());
    }
};

// Creates the QApplication that the widgets need and runs the slots. The .moc include must stay,
// since the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestManualPosition)
#include "tst_manualposition.moc"
