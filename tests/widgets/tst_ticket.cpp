// The New Position ticket over a loopback server: request bodies for clients and staff, the account hierarchy,
// the answer rules and error texts, the price that follows quotes, the searches, and the window itself.

#include "app/ticket/ticketmodel.h"
#include "trading/ticket/ticketwindow.h"
#include "ui/kit/dialogtitlebar.h"
#include "ui/kit/tabstrip.h"
#include "ui/kit/theme.h"

#include "tst_ticket_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QUuid>

using namespace OrderRig;

namespace {

// The token 738561 ties this instrument to the quotes: the tests' tick() calls and the expected
// client bodies carry the same number, so changing it here alone breaks the price checks and
// placeBodies().
Symbol reliance()
{
    return Symbol::fromJson(json(R"({"id":1,"instrumentToken":738561,"tradingsymbol":"RELIANCE","name":"Reliance",
                                     "exchange":"NSE","segment":"NSE","lotSize":1})")
                                .toObject());
}

// Here the token is text, "13001", where reliance() has a number. stalePriceIsALineNotABlock()
// feeds a quote with the numeric token 13001 and expects this instrument to show it, so both forms
// must come out of fromJson() as the same token.
Symbol niftyFuture()
{
    return Symbol::fromJson(json(R"({"id":2,"instrumentToken":"13001","tradingsymbol":"NIFTY26DECFUT",
                                     "exchange":"NFO","segment":"NFO-FUT","lotSize":75})")
                                .toObject());
}

// Staff users and clients shaped like a small broker: admin(1) > manager(2) > dealers 3 and 4; subdealer 5 under 3.
const char *kUsers = R"([{"id":1,"username":"admin","parentId":null},{"id":2,"username":"manager1","parentId":1},
                         {"id":3,"username":"dealer1","parentId":2},{"id":4,"username":"dealer2","parentId":2},
                         {"id":5,"username":"subdealer1","parentId":3},{"id":6,"username":"subdealer2","parentId":4}])";
// parentId is the id of the staff user a client belongs to. Client 108 hangs under subdealer 5 and
// 117 under subdealer 6, so dealers 3 and 4 reach them one level down. Client 121 sits directly
// under the manager. Client 123 has no parent, so no walk down the tree finds it and only a super
// role sees it.
const char *kClients = R"([{"id":101,"username":"client1","parentId":3},{"id":102,"username":"client2","parentId":3},
                           {"id":108,"username":"client8","parentId":5},{"id":112,"username":"client12","parentId":4},
                           {"id":117,"username":"client17","parentId":6},{"id":121,"username":"client21","parentId":2},
                           {"id":123,"username":"client23","parentId":null}])";

// Parses the same text that init() serves at /users, so the direct hierarchy tests and those that
// go over the loopback server work on one set of people.
QList<StaffUser> users()
{
    QList<StaffUser> out;
    for (const QJsonValue &v : json(kUsers).toArray())
        out.append(StaffUser::fromJson(v.toObject()));
    return out;
}

QList<Client> clients()
{
    QList<Client> out;
    for (const QJsonValue &v : json(kClients).toArray())
        out.append(Client::fromJson(v.toObject()));
    return out;
}

// Turns numeric client ids into text, so that expected lists are written the same way for Client
// and for TicketAccount, whose id is text already. The order is kept, so a comparison also checks
// the order of the accounts.
QStringList ids(const QList<Client> &accounts)
{
    QStringList out;
    for (const Client &c : accounts)
        out.append(QString::number(c.id));
    return out;
}

QStringList ids(const QList<TicketAccount> &accounts)
{
    QStringList out;
    for (const TicketAccount &a : accounts)
        out.append(a.id);
    return out;
}

} // namespace

// Qt Test calls init() and cleanup() around every data row, so each row gets a new rig with its
// own request log and default answers. A test signs in first, then builds either a bare model
// through model() or a whole TicketWindow, acts on it, and finally checks the model's texts and
// the requests the rig received.
class TestOrderTicket : public QObject
{
    Q_OBJECT

    std::unique_ptr<Rig> m_rig;
    // Declared after m_rig, so that it is also destroyed before it: the model is built on the
    // rig's client, store, sign-in and account list.
    std::unique_ptr<TicketModel> m_model;

    // Builds a new model on the current rig. A second call in the same test destroys the earlier
    // model, so a reference kept from before must not be used again. successMs is how long a
    // success stays shown before it is cleared and, for a MARKET order, the ticket is closed.
    TicketModel &model(int successMs = 1000)
    {
        m_model =
            std::make_unique<TicketModel>(*m_rig->rest, *m_rig->store, *m_rig->auth, *m_rig->accounts, 10, successMs);
        // As the ticket window does: the model asks, the workspace's open flag closes.
        QObject::connect(m_model.get(), &TicketModel::closeRequested, &m_rig->windows, &WorkspaceWindows::closeTicket);
        return *m_model;
    }

    // Id and name match client1 in kClients, which is why the tests expect account 101 and the
    // line "CLIENT1 (#101)".
    bool signInClient() { return m_rig->signIn(QStringLiteral("ROLE_CLIENT"), 101, QStringLiteral("client1")); }
    // User 3 is dealer1 in kUsers. Its reach is clients 101 and 102 directly and 108 through
    // subdealer 5, the three accounts that several tests wait for.
    bool signInDealer() { return m_rig->signIn(QStringLiteral("ROLE_DEALER"), 3, QStringLiteral("dealer1")); }

    /// The ticket ready to send: account (own or given), instrument, quantity.
    void fill(TicketModel &m, const QString &type, double quantity)
    {
        // Opening comes first, because it sets the account and the instrument; order type and
        // quantity follow, so that nothing opening does can undo them.
        m.open(reliance());
        m.setOrderType(type);
        m.setQuantity(quantity);
    }

    // Returns true at once when nothing is being sent, so an order refused before sending passes
    // as well. Callers therefore go on to check the success or error text.
    bool waitAnswered(TicketModel &m)
    {
        return QTest::qWaitFor([&m] { return !m.sending(); }, 10000);
    }

    /// The paths of the requests under way now (sent, not yet answered).
    QStringList pendingPaths() const
    {
        // Replies are found as children of the REST client, at any depth. Called straight after an
        // action, before the event loop runs again, this shows what that action has sent without
        // waiting for the server.
        QStringList out;
        for (const QNetworkReply *reply : m_rig->rest->findChildren<QNetworkReply *>())
            out.append(reply->url().path().mid(4)); // without "/api"
        // Sorted, so that the result does not depend on the order of sending: expected lists are
        // written alphabetically, "/clients" before "/users".
        out.sort();
        return out;
    }

private Q_SLOTS:
    // Once for the whole run and before any window is built; the title bar colours are later
    // compared with Theme::profit() and Theme::loss().
    void initTestCase() { Theme::apply(*qApp); }

    // Gives the paths that most tests touch a default answer: both order paths fill the order, and
    // the staff and client lists come from the constants above. A test that needs another answer
    // sets it for the same path afterwards, and the next row starts from these defaults again.
    void init()
    {
        m_rig = std::make_unique<Rig>();
        m_rig->answer("/trader/orders", json(R"({"id":9001,"status":"FILLED"})"));
        m_rig->answer("/orders/place", json(R"({"id":9002,"status":"FILLED"})"));
        m_rig->answer("/users", json(kUsers));
        m_rig->answer("/clients", json(kClients));
    }

    // The model goes before the rig it works on. Without this reset the next init() would replace
    // the rig while the old model was still alive and pointing into it.
    void cleanup()
    {
        m_model.reset();
        m_rig.reset();
    }

    // ---- Request bodies ---------------------------------------------------------------------------------------

    void placeBodies_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("side");
        QTest::addColumn<bool>("withQuote");
        // 0 means the row leaves the price alone: placeBodies() then skips setPrice(), and the
        // body shows what the model puts there by itself.
        QTest::addColumn<double>("limitPrice");
        // Handed to the model in every row, 0 included. The MARKET rows with 5 check that a
        // trigger entered earlier is dropped from the body.
        QTest::addColumn<double>("trigger");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QJsonObject>("expected");

        // Quote: last 2500.5. A client's MARKET order carries price null and never a trigger price.
        QTest::newRow("client market")
            << QStringLiteral("client") << QStringLiteral("MARKET") << QStringLiteral("BUY") << true << 0.0 << 5.0
            << QByteArray("/trader/orders")
            << json(R"({"symbol":"RELIANCE","side":"BUY","type":"MARKET","quantity":10,"price":null,
                        "triggerPrice":null,"productType":"NRML","exchange":"NSE","instrumentToken":738561})")
                   .toObject();
        QTest::newRow("client limit with trigger")
            << QStringLiteral("client") << QStringLiteral("LIMIT") << QStringLiteral("SELL") << true << 2490.25
            << 2495.0 << QByteArray("/trader/orders")
            << json(R"({"symbol":"RELIANCE","side":"SELL","type":"LIMIT","quantity":10,"price":2490.25,
                        "triggerPrice":2495,"productType":"NRML","exchange":"NSE","instrumentToken":738561})")
                   .toObject();
        // A trigger of 0 counts as not entered and goes out as null, not as the number 0, while
        // the typed price 2480 is sent unchanged.
        QTest::newRow("client limit, empty trigger")
            << QStringLiteral("client") << QStringLiteral("LIMIT") << QStringLiteral("BUY") << true << 2480.0 << 0.0
            << QByteArray("/trader/orders")
            << json(R"({"symbol":"RELIANCE","side":"BUY","type":"LIMIT","quantity":10,"price":2480,
                        "triggerPrice":null,"productType":"NRML","exchange":"NSE","instrumentToken":738561})")
                   .toObject();
        // No price is typed, so the body must carry the last price 2500.5, although this is a BUY
        // and the quote also has a bid of 2500 and an ask of 2501.
        QTest::newRow("client limit follows the quote")
            << QStringLiteral("client") << QStringLiteral("LIMIT") << QStringLiteral("BUY") << true << 0.0 << 0.0
            << QByteArray("/trader/orders")
            << json(R"({"symbol":"RELIANCE","side":"BUY","type":"LIMIT","quantity":10,"price":2500.5,
                        "triggerPrice":null,"productType":"NRML","exchange":"NSE","instrumentToken":738561})")
                   .toObject();
        // A missing quote must not hold back a MARKET order: its price is null in any case, so the
        // body is the same as with a quote.
        QTest::newRow("client market without quotes")
            << QStringLiteral("client") << QStringLiteral("MARKET") << QStringLiteral("BUY") << false << 0.0 << 0.0
            << QByteArray("/trader/orders")
            << json(R"({"symbol":"RELIANCE","side":"BUY","type":"MARKET","quantity":10,"price":null,
                        "triggerPrice":null,"productType":"NRML","exchange":"NSE","instrumentToken":738561})")
                   .toObject();
        // The staff body has its own shape: the client is named by clientId as text, the type is
        // called orderType, there is no instrumentToken, and a MARKET order has price 0 where a
        // client's has null. The trigger 5 is again dropped to null.
        QTest::newRow("staff market")
            << QStringLiteral("staff") << QStringLiteral("MARKET") << QStringLiteral("SELL") << true << 0.0 << 5.0
            << QByteArray("/orders/place")
            << json(R"({"clientId":"101","symbol":"RELIANCE","exchange":"NSE","side":"SELL","quantity":10,"price":0,
                        "triggerPrice":null,"orderType":"MARKET","productType":"NRML"})")
                   .toObject();
        // Without a quote the staff price is 0 as well, which together with the row above shows
        // that the 0 does not come from the market.
        QTest::newRow("staff market without quotes")
            << QStringLiteral("staff") << QStringLiteral("MARKET") << QStringLiteral("BUY") << false << 0.0 << 0.0
            << QByteArray("/orders/place")
            << json(R"({"clientId":"101","symbol":"RELIANCE","exchange":"NSE","side":"BUY","quantity":10,"price":0,
                        "triggerPrice":null,"orderType":"MARKET","productType":"NRML"})")
                   .toObject();
        QTest::newRow("staff limit")
            << QStringLiteral("staff") << QStringLiteral("LIMIT") << QStringLiteral("BUY") << true << 2470.0 << 2475.5
            << QByteArray("/orders/place")
            << json(R"({"clientId":"101","symbol":"RELIANCE","exchange":"NSE","side":"BUY","quantity":10,
                        "price":2470,"triggerPrice":2475.5,"orderType":"LIMIT","productType":"NRML"})")
                   .toObject();
    }

    // Runs one order from sign-in to answer and compares the whole JSON body, so a member too many
    // fails the row just as a missing or wrong one does.
    void placeBodies()
    {
        QFETCH(QString, role);
        QFETCH(QString, type);
        QFETCH(QString, side);
        QFETCH(bool, withQuote);
        QFETCH(double, limitPrice);
        QFETCH(double, trigger);
        QFETCH(QByteArray, path);
        QFETCH(QJsonObject, expected);

        // The two roles send to different paths with different bodies. Staff also need an active
        // client before the ticket opens, because opening takes the account from it. The stored id
        // "client-101" must reach the body as "101", without its prefix.
        if (role == QLatin1String("staff")) {
            QVERIFY(signInDealer());
            m_rig->store->setSelectedClient(QJsonValue(QStringLiteral("client-101")), QStringLiteral("client1"));
        } else {
            QVERIFY(signInClient());
        }
        // The quote arrives before the model exists, so the model has to pick up a price that is
        // already known and not just react to later ticks.
        if (withQuote)
            m_rig->quote(tick(738561, QStringLiteral("RELIANCE"), 2500.5, 2500.0, 2501.0));
        TicketModel &m = model();
        fill(m, type, 10);
        m.setTriggerPrice(trigger);
        // Comes after fill(), so that the order type is already LIMIT when the price is typed; a
        // LIMIT price typed by hand is the one that later quotes leave alone.
        if (limitPrice > 0)
            m.setPrice(limitPrice);
        m.place(side);
        QVERIFY(waitAnswered(m));
        QCOMPARE(m.successText(), TicketModel::placedText());

        // The request id differs from order to order, so it is taken out and checked by itself:
        // QUuid::fromString() gives a null id for text that is not a UUID. What remains can then
        // be compared exactly.
        QJsonObject body = m_rig->lastBody(path);
        const QString requestId = body.take(QStringLiteral("clientRequestId")).toString();
        QVERIFY2(!QUuid::fromString(requestId).isNull(), qPrintable(requestId));
        QCOMPARE(body, expected);
    }

    // Sends the same entries twice without filling the ticket again. The two bodies are alike
    // except for clientRequestId, which must be new at each press and not tied to the ticket or
    // its contents.
    void everyPressHasItsOwnRequestId()
    {
        QVERIFY(signInClient());
        TicketModel &m = model();
        fill(m, QStringLiteral("LIMIT"), 1);
        // No quote is given in this test, so the LIMIT order needs a price of its own.
        m.setPrice(100);
        m.place(QStringLiteral("BUY"));
        QVERIFY(waitAnswered(m));
        m.place(QStringLiteral("BUY"));
        QVERIFY(waitAnswered(m));
        const QList<LoopbackRequest> sent = m_rig->requestsTo("/trader/orders");
        QCOMPARE(sent.size(), 2);
        const QString first =
            QJsonDocument::fromJson(sent[0].body).object().value(QLatin1String("clientRequestId")).toString();
        const QString second =
            QJsonDocument::fromJson(sent[1].body).object().value(QLatin1String("clientRequestId")).toString();
        // The inequality alone is not enough: an id missing from just the first body would also
        // differ from the second.
        QVERIFY(!first.isEmpty());
        QVERIFY(first != second);
    }

    // Each row spoils exactly one of the three conditions and leaves the other two good, so the
    // refusal can be put down to that one. Zero and negative quantities are both covered.
    void missingFields_data()
    {
        QTest::addColumn<bool>("account");
        QTest::addColumn<bool>("instrument");
        QTest::addColumn<double>("quantity");
        QTest::newRow("staff without active client") << false << true << 5.0;
        QTest::newRow("no instrument") << true << false << 5.0;
        QTest::newRow("quantity 0") << true << true << 0.0;
        QTest::newRow("negative quantity") << true << true << -3.0;
    }

    // The check happens inside place(), before anything is sent: error text and side are there as
    // soon as the call returns, with no waiting.
    void missingFields()
    {
        QFETCH(bool, account);
        QFETCH(bool, instrument);
        QFETCH(double, quantity);
        QVERIFY(signInDealer());
        if (account)
            m_rig->store->setSelectedClient(QJsonValue(101), QStringLiteral("client1"));
        TicketModel &m = model();
        m.open(instrument ? std::optional<Symbol>(reliance()) : std::nullopt);
        // Makes sure the row really starts with or without an account, so that the refusal is not
        // caused by something else.
        QCOMPARE(m.account().has_value(), account);
        m.setQuantity(quantity);
        m.place(QStringLiteral("SELL"));
        QCOMPARE(m.errorText(), QStringLiteral("Missing required fields"));
        // The side is taken over even though the order is refused.
        QCOMPARE(m.side(), QStringLiteral("SELL"));
        QVERIFY(!m.sending());
        // Lets pending events run once, so that a request sent by mistake has a chance to show up
        // before the list is found empty.
        QTest::qWait(0);
        QVERIFY(m_rig->requestsTo("/orders/place").isEmpty());
    }

    // ---- Answers ----------------------------------------------------------------------------------------------

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("success");

        // Three signs compete here: HTTP 200, an envelope that says false with the message "x",
        // and a rejected order with its own reason. The order's reason wins over the envelope's
        // message.
        QTest::newRow("rejected with reason")
            << 200 << envelope(json(R"({"status":"REJECTED","rejectionReason":"Insufficient margin"})"), false, "x")
            << QStringLiteral("Insufficient margin") << QString();
        // An order can be refused inside an otherwise good answer. REJECTED alone makes it an
        // error, and with no reason given the fixed text "Order Rejected" is shown.
        QTest::newRow("rejected without reason")
            << 200 << envelope(json(R"({"status":"REJECTED"})")) << QStringLiteral("Order Rejected") << QString();
        QTest::newRow("accepted") << 200 << envelope(json(R"({"status":"OPEN"})")) << QString()
                                  << QStringLiteral("Order placed!");
        // The envelope decides: a refusal is a refusal whatever the status.
        QTest::newRow("ok, success false") << 200 << envelope(QJsonObject{}, false, "Trading is frozen")
                                           << QStringLiteral("Trading is frozen") << QString();
        QTest::newRow("created, success false")
            << 201 << envelope(QJsonObject{}, false) << QStringLiteral("Error executing order") << QString();
        // The order stands here without an envelope around it. With no success member to say
        // otherwise, a 201 counts as placed.
        QTest::newRow("created, no envelope")
            << 201 << QByteArray(R"({"id":9001,"status":"OPEN"})") << QString() << QStringLiteral("Order placed!");
        QTest::newRow("other 2xx, not successful") << 202 << envelope(QJsonObject{}, false, "Queued elsewhere")
                                                   << QStringLiteral("Queued elsewhere") << QString();
        // With neither an order status nor a message there is nothing from the server to show, so
        // the general text is used, as with the 201 above.
        QTest::newRow("other 2xx, no message")
            << 202 << envelope(QJsonObject{}, false) << QStringLiteral("Error executing order") << QString();
        QTest::newRow("refused with message") << 400 << envelope(QJsonValue(), false, "Market is closed")
                                              << QStringLiteral("Market is closed") << QString();
        // Not an envelope at all: the text comes from the error member when there is no message.
        QTest::newRow("refused with error member") << 500 << QByteArray(R"({"error":"Internal Server Error"})")
                                                   << QStringLiteral("Internal Server Error") << QString();
        // An empty body leaves just the HTTP status to report, so the text is built from the
        // number 502.
        QTest::newRow("refused without text")
            << 502 << QByteArray() << QStringLiteral("Request failed with status code 502") << QString();
    }

    // Answers one client MARKET order with the row's status and body, then checks that exactly one
    // of the two texts is set and that the finishing signal agrees with it.
    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(QString, success);
        QVERIFY(signInClient());
        m_rig->answerRaw("/trader/orders", body, status);
        TicketModel &m = model();
        fill(m, QStringLiteral("MARKET"), 1);
        // Must be attached before place(), or the signal could go by unseen.
        QSignalSpy finished(&m, &TicketModel::placeFinished);
        m.place(QStringLiteral("BUY"));
        // place() returns before the answer can arrive, since that needs the event loop; the
        // sending state therefore has to be set within the call.
        QVERIFY(m.sending());
        QVERIFY(finished.wait(10000));
        QCOMPARE(m.errorText(), error);
        QCOMPARE(m.successText(), success);
        // The signal's first argument tells whether the order went through. The rows have no
        // column for it: a row with a success text expects true, a row without one expects false.
        QCOMPARE(finished.first().first().toBool(), !success.isEmpty());
        QVERIFY(!m.sending());
    }

    void transportFailureShowsItsText()
    {
        QVERIFY(signInClient());
        // Nothing listens on the port: the request fails without an answer.
        QTcpServer dead;
        // Listening for a moment makes the system hand out a free port. The number is read before
        // close(), because serverPort() returns 0 once the server has stopped listening.
        QVERIFY(dead.listen(QHostAddress::LocalHost));
        const quint16 port = dead.serverPort();
        dead.close();
        // The rig's server always answers, so this test needs a client of its own that points at
        // the closed port. Store and sign-in still come from the rig, which keeps the user signed
        // in as client1.
        RestClient rest(
            m_rig->network, [port] { return QStringLiteral("http://127.0.0.1:%1/api").arg(port); },
            [] { return QString(); }, [] {});
        AccountList accounts(rest);
        TicketModel other(rest, *m_rig->store, *m_rig->auth, accounts);
        fill(other, QStringLiteral("MARKET"), 1);
        other.place(QStringLiteral("BUY"));
        QVERIFY(waitAnswered(other));
        QVERIFY(!other.errorText().isEmpty());
        // The network error's own text must reach the user; the general failure text would hide
        // that the server was never reached.
        QVERIFY(other.errorText() != TicketModel::placeFailedText());
        QVERIFY(other.successText().isEmpty());
    }

    void marketClosesAfterSuccessLimitStays_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("market") << QStringLiteral("MARKET") << false;
        QTest::newRow("limit") << QStringLiteral("LIMIT") << true;
    }

    // The same successful order is sent with both types. Both clear the success text after the
    // delay, but MARKET also closes the ticket, while LIMIT leaves it open for the next order.
    void marketClosesAfterSuccessLimitStays()
    {
        QFETCH(QString, type);
        QFETCH(bool, staysOpen);
        QVERIFY(signInClient());
        // 300 ms is long enough to find the ticket still open right after the answer and short
        // enough for the wait that follows.
        TicketModel &m = model(300);
        // There is no TicketWindow in this test, so the open flag is set by hand; the model's
        // closeRequested, connected in model(), is what lowers it.
        m_rig->windows.openTicket(reliance());
        fill(m, type, 2);
        // Needed by the LIMIT row, as there is no quote to take a price from.
        m.setPrice(2400);
        m.place(QStringLiteral("BUY"));
        QVERIFY(waitAnswered(m));
        QCOMPARE(m.successText(), QStringLiteral("Order placed!"));
        QVERIFY(m_rig->windows.isTicketOpen());
        QTRY_VERIFY(m.successText().isEmpty());
        // Read as soon as the success text is seen empty, so the closing must come together with
        // the clearing and not some time later.
        QCOMPARE(m_rig->windows.isTicketOpen(), staysOpen);
    }

    // The counterpart to the closing after success: a refusal that comes with HTTP 200 must not
    // start the closing delay. The delay is 50 ms and the flag is watched for 300 ms, so a close
    // started by mistake would show.
    void refusedMarketOrderKeepsTheTicketOpen()
    {
        QVERIFY(signInClient());
        m_rig->answerRaw("/trader/orders", envelope(QJsonObject{}, false, "Trading is frozen"), 200);
        TicketModel &m = model(50);
        m_rig->windows.openTicket(reliance());
        fill(m, QStringLiteral("MARKET"), 1);
        m.place(QStringLiteral("BUY"));
        QVERIFY(waitAnswered(m));
        QCOMPARE(m.errorText(), QStringLiteral("Trading is frozen"));
        // Nothing is due to close it: well past the success delay it is still open.
        QVERIFY(!QTest::qWaitFor([this] { return !m_rig->windows.isTicketOpen(); }, 300));
    }

    void successCloseDoesNotReachAReopenedTicket_data()
    {
        QTest::addColumn<bool>("closeMark");
        QTest::newRow("closed with its close mark") << true;
        QTest::newRow("closed by NEW POSITION") << false;
    }

    // A success leaves a close due 100 ms later. The user closes the ticket and opens it again
    // before that time is up, so the old close would hit the new ticket unless closing or
    // reopening cancels it.
    void successCloseDoesNotReachAReopenedTicket()
    {
        QFETCH(bool, closeMark);
        QVERIFY(signInClient());
        QWidget host;
        host.resize(1300, 800);
        host.show();
        TicketWindow ticket(&host, *m_rig->rest, *m_rig->store, *m_rig->auth, *m_rig->accounts, m_rig->windows,
                            m_rig->sounds, 10, 100);
        m_rig->windows.openTicket(reliance());
        ticket.model().setQuantity(1);
        ticket.model().place(QStringLiteral("BUY"));
        QTRY_COMPARE(ticket.model().successText(), QStringLiteral("Order placed!"));

        // Two ways to the same result: the close button in the window, and toggleTicket(), which
        // lowers the flag because the ticket is open. Either way the window must be hidden at
        // once, before it is opened for the other instrument.
        if (closeMark)
            QTest::mouseClick(ticket.findChild<QToolButton *>(QStringLiteral("ticketClose")), Qt::LeftButton);
        else
            m_rig->windows.toggleTicket();
        QVERIFY(!ticket.isVisible());
        m_rig->windows.openTicket(niftyFuture());
        QVERIFY(ticket.isVisible());
        QVERIFY(ticket.model().successText().isEmpty());
        // The earlier success's close is gone: the fresh ticket stays open well past the success delay.
        QVERIFY(!QTest::qWaitFor([this] { return !m_rig->windows.isTicketOpen(); }, 400));
        QVERIFY(ticket.isVisible());
    }

    // ---- Permissions ------------------------------------------------------------------------------------------

    void placingNeedsItsCode_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("path"); // empty: refused, nothing sent

        // A client needs no code; the role alone opens the client path. For the other roles, the
        // rows below show that a staff role without TRADING_EXECUTE is refused, and so is the code
        // without a staff role.
        QTest::newRow("client") << QStringLiteral("ROLE_CLIENT") << QStringList{} << QStringLiteral("/trader/orders");
        QTest::newRow("dealer with TRADING_EXECUTE")
            << QStringLiteral("ROLE_DEALER") << QStringList{QStringLiteral("TRADING_EXECUTE")}
            << QStringLiteral("/orders/place");
        QTest::newRow("dealer without it")
            << QStringLiteral("ROLE_DEALER") << QStringList{QStringLiteral("CLIENT_READ")} << QString();
        // Neither client nor staff: the client-only path would answer 403 and end the session.
        QTest::newRow("risk viewer") << QStringLiteral("ROLE_RISK_VIEWER") << QStringList{QStringLiteral("RISK_READ")}
                                     << QString();
        QTest::newRow("plain user with the code")
            << QStringLiteral("ROLE_USER") << QStringList{QStringLiteral("TRADING_EXECUTE")} << QString();
    }

    void placingNeedsItsCode()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, codes);
        QFETCH(QString, path);
        // Id 8 does not occur in kUsers or kClients, so no account can come to this user through
        // the hierarchy.
        QVERIFY(m_rig->signIn(role, 8, QStringLiteral("user8"), codes));
        TicketModel &m = model();
        fill(m, QStringLiteral("MARKET"), 1);
        // An account is handed in directly so that all required fields are present. A refusal then
        // comes from the permission check and not from "Missing required fields".
        m.chooseAccount(TicketAccount{QStringLiteral("101"), QStringLiteral("client1")});
        QVERIFY(m.account());
        // Opening the ticket may already have sent requests of its own. Comparing with this list
        // shows that place() added nothing.
        const QStringList before = pendingPaths();
        m.place(QStringLiteral("SELL"));
        if (path.isEmpty()) {
            QVERIFY(!m.sending());
            QCOMPARE(m.errorText(), TicketModel::notPermittedText());
            QCOMPARE(pendingPaths(), before);
        } else {
            QVERIFY(m.sending());
            QVERIFY(pendingPaths().contains(path));
            QVERIFY(waitAnswered(m));
            QCOMPARE(m.successText(), QStringLiteral("Order placed!"));
        }
    }

    void accountListNeedsItsCodes_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("accounts");

        const QString c = QStringLiteral("CLIENT_READ");
        const QString u = QStringLiteral("USER_READ");
        // Dealer 3 needs both lists to reach client 108: the staff list says that user 5 is below
        // 3, and the client list says that 108 is below 5.
        QTest::newRow("both") << QStringList{c, u} << QStringList{QStringLiteral("/clients"), QStringLiteral("/users")}
                              << QStringList{QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("108")};
        // Without the dealer list the hierarchy is the dealer alone.
        QTest::newRow("clients only") << QStringList{c} << QStringList{QStringLiteral("/clients")}
                                      << QStringList{QStringLiteral("101"), QStringLiteral("102")};
        // The staff list is of no use without clients to sort into it, so it is not requested
        // either, although the code for it is there.
        QTest::newRow("users only") << QStringList{u} << QStringList{} << QStringList{};
        QTest::newRow("neither") << QStringList{} << QStringList{} << QStringList{};
    }

    void accountListNeedsItsCodes()
    {
        QFETCH(QStringList, codes);
        QFETCH(QStringList, requests);
        QFETCH(QStringList, accounts);
        // TRADING_EXECUTE is added to every row, so the rows differ in the two reading codes
        // alone.
        QVERIFY(m_rig->signIn(QStringLiteral("ROLE_DEALER"), 3, QStringLiteral("dealer1"),
                              codes + QStringList{QStringLiteral("TRADING_EXECUTE")}));
        TicketModel &m = model();
        m.open();
        // Checked straight after open(), before the event loop runs, while the requests are still
        // under way. No instrument is given, so nothing but the account lists is expected.
        QCOMPARE(pendingPaths(), requests);
        // Waiting for the answers first makes the comparison below look at the final list and not
        // at one still being loaded.
        QTRY_VERIFY(pendingPaths().isEmpty());
        QTRY_COMPARE(ids(m.accounts()), accounts);
    }

    // ---- Accounts ---------------------------------------------------------------------------------------------

    void hierarchy_data()
    {
        QTest::addColumn<qint64>("userId");
        QTest::addColumn<bool>("superRole");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("dealer: own and sub-dealer's clients") << qint64(3) << false << QStringList{"101", "102", "108"};
        // Dealer 4 has 112 directly and 117 by way of user 6.
        QTest::newRow("dealer without sub-dealers") << qint64(4) << false << QStringList{"112", "117"};
        QTest::newRow("manager: the whole branch")
            << qint64(2) << false << QStringList{"101", "102", "108", "112", "117", "121"};
        // The walk goes downwards only: user 5 gets 108, but not 101 and 102 of the dealer above.
        QTest::newRow("sub-dealer: not the dealer above") << qint64(5) << false << QStringList{"108"};
        // The same user 5 as in the row before, now with the super role: the tree is ignored, and
        // even client 123, who has no parent, is included.
        QTest::newRow("super: every client")
            << qint64(5) << true << QStringList{"101", "102", "108", "112", "117", "121", "123"};
        QTest::newRow("unknown user") << qint64(99) << false << QStringList{};
    }

    // Calls the static function on the parsed lists, with no server and no model. The result keeps
    // the order of kClients, which the expected lists rely on.
    void hierarchy()
    {
        QFETCH(qint64, userId);
        QFETCH(bool, superRole);
        QFETCH(QStringList, expected);
        QCOMPARE(ids(AccountList::accountsFor(userId, superRole, users(), clients())), expected);
    }

    void hierarchyWithACycleEnds()
    {
        QList<StaffUser> looped = users();
        // With admin under 5, the chain from 3 runs 3, 5, 1, 2 and from there to 4 and 6, with 2
        // leading back to 3. Six entries mean that each user is counted once although the walk
        // meets the start again.
        looped[0].parentId = 5; // admin under subdealer1: everyone is reachable, and the walk still ends
        QCOMPARE(AccountList::hierarchyOf(3, looped).size(), qsizetype(6));
    }

    void openingLoadsTheDealersAccounts()
    {
        QVERIFY(signInDealer());
        TicketModel &m = model();
        QVERIFY(m.isStaff());
        QVERIFY(!m.isSuperRole());
        m.open();
        QTRY_COMPARE(ids(m.accounts()), (QStringList{"101", "102", "108"}));
        // Loading the list chooses nobody: with no active client set, the dealer has to pick an
        // account, even when the list is short.
        QVERIFY(!m.account().has_value());
        QVERIFY(m.accountFieldText().isEmpty());

        // A failed load keeps the list.
        m_rig->answerRaw("/clients", envelope(QJsonValue(), false, "Denied"));
        m.open();
        // The count includes the first open(), so 2 means that the refused request has been made.
        // The wait after it lets pending events run before the kept list is checked.
        QTRY_COMPARE(m_rig->requestsTo("/clients").size(), 2);
        QTest::qWait(0);
        QCOMPARE(m.accounts().size(), qsizetype(3));
    }

    void superRoleSeesEveryClient()
    {
        QVERIFY(m_rig->signIn(QStringLiteral("ROLE_SUPER_ADMIN"), 1, QStringLiteral("admin")));
        TicketModel &m = model();
        QVERIFY(m.isSuperRole());
        m.open();
        // All seven clients. User 1 would reach just six through the tree, because 123 has no
        // parent, so the seventh shows that the role is what counts.
        QTRY_COMPARE(m.accounts().size(), qsizetype(7));
    }

    void staffStartsWithTheActiveClient()
    {
        QVERIFY(signInDealer());
        // The active client has a prefixed id and no name here: the prefix is dropped, and the id
        // "102" also serves as the name. Further down the id comes as the number 101 and has to
        // end up as text.
        m_rig->store->setSelectedClient(QJsonValue(QStringLiteral("client-102")), QString());
        TicketModel &m = model();
        m.open();
        QCOMPARE(m.account(),
                 (std::optional<TicketAccount>(TicketAccount{QStringLiteral("102"), QStringLiteral("102")})));
        m_rig->store->setSelectedClient(QJsonValue(101), QStringLiteral("client1"));
        // A change of the active client is picked up by opening again, which replaces the account
        // chosen at the first opening.
        m.open();
        QCOMPARE(m.account()->id, QStringLiteral("101"));
        QCOMPARE(m.accountFieldText(), QStringLiteral("client1"));
    }

    // A client's account is the signed-in user: it is there right after open(), no staff list is
    // asked for, and typing in the search does not drop it as it would for staff.
    void clientTradesForThemselves()
    {
        QVERIFY(signInClient());
        TicketModel &m = model();
        m.open();
        QVERIFY(!m.isStaff());
        QCOMPARE(m.account()->id, QStringLiteral("101"));
        QCOMPARE(m.ownAccountLine(), QStringLiteral("CLIENT1 (#101)"));
        QTest::qWait(0);
        QVERIFY(m_rig->requestsTo("/users").isEmpty());
        m.setAccountSearchText(QStringLiteral("cli")); // read-only for a client
        QCOMPARE(m.account()->id, QStringLiteral("101"));
    }

    void accountSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty: first 15") << QString() << QStringList{"1", "2",  "3",  "4",  "5",  "6",  "7", "8",
                                                                     "9", "10", "11", "12", "13", "14", "15"};
        // Fits trader1 and trader10 to trader19, eleven accounts, which stays under the limit of
        // 15.
        QTest::newRow("name, ignoring case")
            << QStringLiteral("TRADER1")
            << QStringList{"1", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19"};
        QTest::newRow("id") << QStringLiteral("20") << QStringList{"20"};
        // All twenty names fit; the first fifteen are kept in list order.
        QTest::newRow("at most 15") << QStringLiteral("trader")
                                    << QStringList{"1", "2",  "3",  "4",  "5",  "6",  "7", "8",
                                                   "9", "10", "11", "12", "13", "14", "15"};
        QTest::newRow("nothing") << QStringLiteral("zz") << QStringList{};
    }

    void accountSearch()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QList<TicketAccount> all;
        for (int i = 1; i <= 20; ++i)
            all.append(TicketAccount{QString::number(i), QStringLiteral("trader%1").arg(i)});
        QCOMPARE(ids(TicketModel::filterAccounts(all, text)), expected);
    }

    // Follows the account field through search, choice and renewed typing. Once the text is edited
    // the account is gone, so an order cannot go to an account that the field no longer names.
    void typingDropsTheChosenAccount()
    {
        QVERIFY(signInDealer());
        TicketModel &m = model();
        QSignalSpy chosen(&m, &TicketModel::accountChosen);
        m.open();
        QTRY_COMPARE(m.accounts().size(), qsizetype(3));
        // Of 101, 102 and 108 the digit 8 fits just the last, so the first shown account is the
        // one to choose.
        m.setAccountSearchText(QStringLiteral("8"));
        QCOMPARE(ids(m.shownAccounts()), QStringList{"108"});
        m.chooseAccount(m.shownAccounts().first());
        QCOMPARE(m.account()->id, QStringLiteral("108"));
        QVERIFY(!m.accountListOpen());
        QCOMPARE(chosen.size(), 1);
        m.setAccountSearchText(QStringLiteral("client"));
        QVERIFY(!m.account());
        QCOMPARE(m.accountFieldText(), QStringLiteral("client"));
    }

    // ---- Instrument, quotes and price ------------------------------------------------------------------------

    void instrumentSearch()
    {
        QVERIFY(signInClient());
        // Both results are called RELIANCE and differ in exchange and token. Choosing the second
        // shows that the chosen entry is kept as it is and not looked up again by its symbol.
        m_rig->answer("/market/search",
                      json(R"({"content":[{"instrumentToken":738561,"tradingsymbol":"RELIANCE","exchange":"NSE",
                                           "segment":"NSE"},{"instrumentToken":500325,"tradingsymbol":"RELIANCE",
                                           "exchange":"BSE","segment":"BSE"}]})"));
        TicketModel &m = model();
        m.open();
        // One letter is too short to search for. The wait gives a request time to go out, so that
        // the empty list means something.
        m.setInstrumentSearchText(QStringLiteral("r"));
        QTest::qWait(30);
        QVERIFY(m_rig->requestsTo("/market/search").isEmpty());

        m.setInstrumentSearchText(QStringLiteral("re"));
        m.setInstrumentSearchText(QStringLiteral("rel"));
        QTRY_COMPARE(m.results().size(), qsizetype(2));
        const QList<LoopbackRequest> searches = m_rig->requestsTo("/market/search");
        QCOMPARE(searches.size(), 1); // the keystrokes within the pause make one search
        // The text was typed as "rel"; the query is sent in capitals.
        QCOMPARE(searches.first().query(), QByteArray("query=REL"));

        m.chooseInstrument(m.results().at(1));
        QCOMPARE(m.instrument()->exchange, QStringLiteral("BSE"));
        QVERIFY(m.results().isEmpty());
        QCOMPARE(m.instrumentFieldText(), QStringLiteral("RELIANCE"));
        // Choosing an instrument also starts its quotes: its token is subscribed on the server,
        // and the store listens for ticks.
        QTRY_COMPARE(m_rig->requestsTo("/market/subscribe").size(), 1);
        QCOMPARE(m_rig->lastBody("/market/subscribe"), json(R"({"tokens":[500325]})").toObject());
        QVERIFY(m_rig->store->listenedDestinations().contains(QStringLiteral("/topic/ticks")));

        // One letter beyond the chosen symbol is enough to drop the instrument, so the field and
        // the order cannot disagree.
        m.setInstrumentSearchText(QStringLiteral("RELIANCEX"));
        QVERIFY(!m.instrument());
        m.setInstrumentSearchText(QStringLiteral("R"));
        QVERIFY(m.results().isEmpty());
    }

    void priceFollowsTheMarket()
    {
        QVERIFY(signInClient());
        TicketModel &m = model();
        m.open(reliance());
        QCOMPARE(m.price(), 0.0);
        QVERIFY(!m.quote());
        QVERIFY(m.bidText().isEmpty());

        // After the symbol come last price, bid and ask. The bid of 0 means that there is none, so
        // the bid text falls back to the last price, while the ask is shown as given.
        m_rig->quote(tick(738561, QStringLiteral("RELIANCE"), 2500.5, 0, 2501));
        QCOMPARE(m.price(), 2500.5);
        QCOMPARE(m.bidText(), QStringLiteral("₹2,500.50")); // no bid: the last price
        QCOMPARE(m.askText(), QStringLiteral("₹2,501.00"));
        m_rig->quote(tick(738561, QStringLiteral("RELIANCE"), 2502, 2501.5, 2502.5));
        QCOMPARE(m.price(), 2502.0);

        // From here on the price belongs to the user: 2450 outlasts a quote of 2510. Setting it to
        // 0 counts as emptying the field and takes over 2510 at once, without waiting for another
        // quote.
        m.setOrderType(QStringLiteral("LIMIT"));
        m.setPrice(2450);
        m_rig->quote(tick(738561, QStringLiteral("RELIANCE"), 2510, 2509, 2511));
        QCOMPARE(m.price(), 2450.0); // a typed limit price stays
        m.setPrice(0);
        QCOMPARE(m.price(), 2510.0); // an emptied one takes the last price
        // Back on MARKET, the price moves with the next quote, from 2510 to 2511.
        m.setOrderType(QStringLiteral("MARKET"));
        m_rig->quote(tick(738561, QStringLiteral("RELIANCE"), 2511, 2510, 2512));
        QCOMPARE(m.price(), 2511.0);
    }

    // ---- The window -------------------------------------------------------------------------------------------

    void windowFollowsTheOpenFlag()
    {
        // The window is driven through WorkspaceWindows and never shown or hidden directly. The
        // host has to be shown first, because a child widget counts as visible only when its
        // parents are.
        QVERIFY(signInClient());
        QWidget host;
        host.resize(1300, 800);
        host.show();
        TicketWindow ticket(&host, *m_rig->rest, *m_rig->store, *m_rig->auth, *m_rig->accounts, m_rig->windows,
                            m_rig->sounds, 10, 40);
        QVERIFY(!ticket.isVisible());
        m_rig->windows.openTicket(niftyFuture());
        QVERIFY(ticket.isVisible());
        QCOMPARE(ticket.findChild<QLineEdit *>(QStringLiteral("ticketSymbolSearch"))->text(),
                 QStringLiteral("NIFTY26DECFUT"));
        QCOMPARE(ticket.findChild<QLineEdit *>(QStringLiteral("ticketAccountLine"))->text(),
                 QStringLiteral("CLIENT1 (#101)"));
        // A client gets a fixed line with their own account in place of the search field that
        // staff use.
        QVERIFY(!ticket.findChild<QLineEdit *>(QStringLiteral("ticketAccountSearch"))->isVisible());
        QCOMPARE(ticket.findChild<QLabel *>(QStringLiteral("ticketNoQuote"))->text(),
                 QStringLiteral("Select symbol for live quotes"));
        // A child's geometry is relative to its parent, so this checks that the ticket does not
        // stick out of the host on the right.
        QVERIFY(ticket.geometry().right() <= host.width());

        // The close mark closes it through the flag.
        QTest::mouseClick(ticket.findChild<QToolButton *>(QStringLiteral("ticketClose")), Qt::LeftButton);
        QVERIFY(!m_rig->windows.isTicketOpen());
        QVERIFY(!ticket.isVisible());

        // Reopened without instrument: entries kept, except what opening sets.
        m_rig->windows.toggleTicket();
        QVERIFY(ticket.isVisible());
        QCOMPARE(ticket.model().instrument()->tradingsymbol, QStringLiteral("NIFTY26DECFUT"));
    }

    void lotSizeShownWhereverTheInstrumentCameFrom_data()
    {
        QTest::addColumn<bool>("fromWatchlist");
        QTest::newRow("market watch row (no lot size)") << true;
        QTest::newRow("own search result") << false;
    }

    // An instrument from a watchlist has no lot size, so the ticket has to look it up; one that
    // already has it must not cause a search. Both ways end with the same hint and the same
    // lotSize in the model.
    void lotSizeShownWhereverTheInstrumentCameFrom()
    {
        QFETCH(bool, fromWatchlist);
        QVERIFY(signInClient());
        // The script record answers a search for the symbol; a near namesake comes first.
        m_rig->answer("/market/search",
                      json(R"({"content":[{"instrumentToken":13002,"tradingsymbol":"NIFTY26DECFUT","exchange":"BFO",
                                           "lotSize":20},
                                          {"instrumentToken":13001,"tradingsymbol":"NIFTY26DECFUT","exchange":"NFO",
                                           "segment":"NFO-FUT","lotSize":75}]})"));
        QWidget host;
        host.resize(1300, 800);
        host.show();
        TicketWindow ticket(&host, *m_rig->rest, *m_rig->store, *m_rig->auth, *m_rig->accounts, m_rig->windows,
                            m_rig->sounds, 10, 40);
        auto *hint = ticket.findChild<QLabel *>(QStringLiteral("ticketLotHint"));
        if (fromWatchlist) {
            // What a market watch row hands over: symbol, exchange and token only.
            Symbol row;
            row.tradingsymbol = QStringLiteral("NIFTY26DECFUT");
            row.exchange = QStringLiteral("NFO");
            row.instrumentToken = 13001;
            m_rig->windows.openTicket(row);
            // The first search result has the same symbol but exchange BFO and lot size 20.
            // Matching by symbol alone would show 20; the row's exchange NFO and token 13001
            // belong to the entry with 75.
            QTRY_COMPARE(hint->text(), QStringLiteral("Lot size: 75 units"));
            QCOMPARE(m_rig->requestsTo("/market/search").first().query(), QByteArray("query=NIFTY26DECFUT"));
        } else {
            m_rig->windows.openTicket();
            ticket.model().chooseInstrument(niftyFuture());
            // The lot size came with the instrument, so the hint is there at once and needs no
            // waiting.
            QCOMPARE(hint->text(), QStringLiteral("Lot size: 75 units"));
            // Waits until the requests under way are finished before checking that none of them
            // was a search.
            QTRY_VERIFY(pendingPaths().isEmpty());
            QVERIFY(m_rig->requestsTo("/market/search").isEmpty());
        }
        QVERIFY(hint->isVisible());
        QCOMPARE(ticket.model().instrument()->lotSize, std::optional<double>(75));

        // Typing drops the instrument and its lot size.
        ticket.model().setInstrumentSearchText(QStringLiteral("NIF"));
        QTRY_VERIFY(hint->text().isEmpty());
    }

    // Works through the real field and buttons. A click is handled before the call returns, so the
    // title colour and the disabled buttons can be checked right after it, while the answer is
    // still to come.
    void sellTurnsTheTitleRedAndSendingDisablesTheButtons()
    {
        QVERIFY(signInDealer());
        m_rig->store->setSelectedClient(QJsonValue(101), QStringLiteral("client1"));
        m_rig->answer("/orders/place", json(R"({"status":"OPEN"})"), 200, 300);
        QWidget host;
        host.resize(1300, 800);
        host.show();
        // The long success time of 60000 ms keeps this MARKET ticket open and its success notice
        // visible for the last check.
        TicketWindow ticket(&host, *m_rig->rest, *m_rig->store, *m_rig->auth, *m_rig->accounts, m_rig->windows,
                            m_rig->sounds, 10, 60000);
        m_rig->windows.openTicket(reliance());
        auto *title = ticket.findChild<DialogTitleBar *>();
        // Before a side has been pressed, the title has the colour used for buying.
        QCOMPARE(title->color(), Theme::profit());

        QTest::keyClicks(ticket.findChild<QLineEdit *>(QStringLiteral("ticketQuantity")), QStringLiteral("4"));
        auto *sell = ticket.findChild<QPushButton *>(QStringLiteral("ticketSell"));
        auto *buy = ticket.findChild<QPushButton *>(QStringLiteral("ticketBuy"));
        QTest::mouseClick(sell, Qt::LeftButton);
        QCOMPARE(title->color(), Theme::loss());
        QVERIFY(!sell->isEnabled());
        QVERIFY(!buy->isEnabled());
        QTest::mouseClick(buy, Qt::LeftButton); // ignored while sending
        QTRY_VERIFY(sell->isEnabled());
        // The buttons are enabled again once the answer is in. One request in total shows that the
        // click on the disabled BUY sent nothing.
        QCOMPARE(m_rig->requestsTo("/orders/place").size(), 1);
        QCOMPARE(m_rig->lastBody("/orders/place").value(QLatin1String("side")).toString(), QStringLiteral("SELL"));
        QCOMPARE(m_rig->lastBody("/orders/place").value(QLatin1String("quantity")).toDouble(), 4.0);
        QCOMPARE(ticket.findChild<QWidget *>(QStringLiteral("ticketSuccess"))->isVisible(), true);
    }

    // A lost live channel is reported in the ticket but does not stop an order. The line appears
    // and disappears with the channel's signals; no new quote is needed to remove it.
    void stalePriceIsALineNotABlock()
    {
        QVERIFY(signInClient());
        QWidget host;
        host.resize(1300, 800);
        host.show();
        TicketWindow ticket(&host, *m_rig->rest, *m_rig->store, *m_rig->auth, *m_rig->accounts, m_rig->windows,
                            m_rig->sounds, 10, 60000);
        m_rig->windows.openTicket(niftyFuture());
        m_rig->quotes->ingest(QJsonObject{{"token", 13001}, {"ltp", 24150}, {"bid", 24149}, {"ask", 24151}});
        auto *bid = ticket.findChild<QLabel *>(QStringLiteral("ticketBid"));
        QTRY_VERIFY(!bid->text().isEmpty());
        auto *stale = ticket.findChild<QLabel *>(QStringLiteral("ticketStalePrice"));
        QVERIFY(!stale->isVisible());

        // The live channel goes down: the price only looks live, and the ticket says so.
        Q_EMIT m_rig->live->wsDisconnected();
        QVERIFY(stale->isVisible());
        // The age in seconds depends on how fast the test runs, so just the words before and after
        // it are compared.
        QVERIFY2(stale->text().startsWith(QStringLiteral("Stale price: last quote ")), qPrintable(stale->text()));
        QVERIFY(stale->text().endsWith(QStringLiteral(" s ago")));

        // It warns; the order still goes.
        QTest::keyClicks(ticket.findChild<QLineEdit *>(QStringLiteral("ticketQuantity")), QStringLiteral("75"));
        QTest::mouseClick(ticket.findChild<QPushButton *>(QStringLiteral("ticketBuy")), Qt::LeftButton);
        QTRY_COMPARE(m_rig->requestsTo("/trader/orders").size(), 1);

        Q_EMIT m_rig->live->wsConnected();
        QVERIFY(!stale->isVisible());
    }

    // Chooses an account by keyboard alone, from typing in the field to Return, and checks that
    // model, field, list and sound all follow.
    void staffPicksAnAccountInTheWindow()
    {
        QVERIFY(signInDealer());
        QWidget host;
        host.resize(1300, 800);
        host.show();
        // The list opens for a field that has the focus, so the host must really be on screen
        // before setFocus() and the key presses.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        TicketWindow ticket(&host, *m_rig->rest, *m_rig->store, *m_rig->auth, *m_rig->accounts, m_rig->windows,
                            m_rig->sounds, 10, 40);
        m_rig->windows.openTicket();
        // Typing can only find accounts that have been loaded, so the test waits for the dealer's
        // three first.
        QTRY_COMPARE(ticket.model().accounts().size(), qsizetype(3));
        auto *field = ticket.findChild<QLineEdit *>(QStringLiteral("ticketAccountSearch"));
        QVERIFY(field->isVisible());
        QCOMPARE(field->placeholderText(), QStringLiteral("Search hierarchy..."));
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("client"));
        auto *list = ticket.findChild<QListWidget *>(QStringLiteral("ticketAccountList"));
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(list->count(), 3);
        // No row is marked at first: the first Down goes to client1, the second to client2, and
        // Return takes client2, which is account 102.
        QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(ticket.model().account()->id, QStringLiteral("102"));
        QCOMPARE(field->text(), QStringLiteral("client2"));
        QVERIFY(!list->isVisible());
        // The sound belongs to the choice: one for Return, none for the typing or for moving
        // through the list.
        QCOMPARE(m_rig->sounds.played.count(QStringLiteral("client_select")), 1);
    }

    // Takes pictures for looking at and runs only when the environment variable is set. Its few
    // checks just wait for the state that each picture needs.
    void screenshots()
    {
        if (qEnvironmentVariableIsEmpty("QUORVEX_SCREENSHOTS"))
            QSKIP("QUORVEX_SCREENSHOTS is not set");
        QVERIFY(signInDealer());
        m_rig->store->setSelectedClient(QJsonValue(101), QStringLiteral("client1"));
        // A rejected order puts an error text into the second picture and leaves the ticket open
        // for the pictures after it.
        m_rig->answer("/orders/place", json(R"({"status":"REJECTED","rejectionReason":"Insufficient margin"})"));
        // A plain array, where the other tests answer with the results inside a content member;
        // the model has to read both forms.
        m_rig->answer("/market/search",
                      json(R"([{"instrumentToken":13001,"tradingsymbol":"NIFTY26DECFUT","exchange":"NFO",
                                "segment":"NFO-FUT","lotSize":75},
                               {"instrumentToken":13002,"tradingsymbol":"NIFTY26JANFUT","exchange":"NFO",
                                "segment":"NFO-FUT","lotSize":75},
                               {"instrumentToken":256265,"tradingsymbol":"NIFTY 50","exchange":"NSE",
                                "segment":"INDICES"}])"));
        QWidget host;
        host.setObjectName(QStringLiteral("shotHost"));
        host.setStyleSheet(QStringLiteral("#shotHost { background: %1; }").arg(Theme::face().name()));
        host.resize(1300, 800);
        host.show();
        TicketWindow ticket(&host, *m_rig->rest, *m_rig->store, *m_rig->auth, *m_rig->accounts, m_rig->windows,
                            m_rig->sounds, 10, 60000);
        m_rig->quote(tick(13001, QStringLiteral("NIFTY26DECFUT"), 26161.9, 26160.5, 26163.25, 0.42));
        m_rig->windows.openTicket(niftyFuture());
        QTRY_COMPARE(ticket.model().accounts().size(), qsizetype(3));
        ticket.model().setQuantity(75);
        screenshot(&ticket, QStringLiteral("orderticket-buy"));

        // The type is set before the price, so that the typed 26100 stays and is not replaced by
        // the quoted 26161.9.
        ticket.model().setOrderType(QStringLiteral("LIMIT"));
        ticket.model().setPrice(26100);
        ticket.model().setTriggerPrice(26120);
        ticket.model().setProduct(QStringLiteral("MIS"));
        ticket.model().place(QStringLiteral("SELL"));
        // The rejection arrives later; without this wait the picture would show the ticket while
        // it is still sending.
        QTRY_VERIFY(!ticket.model().errorText().isEmpty());
        screenshot(&ticket, QStringLiteral("orderticket-sell"));

        ticket.model().setOrderType(QStringLiteral("MARKET"));
        ticket.findChild<QLineEdit *>(QStringLiteral("ticketSymbolSearch"))->setFocus();
        ticket.model().setInstrumentSearchText(QStringLiteral("nifty"));
        QTRY_COMPARE(ticket.model().results().size(), qsizetype(3));
        screenshot(&ticket, QStringLiteral("orderticket-search"));
        screenshot(&host, QStringLiteral("orderticket-in-window"));
    }
};

// Supplies main() with the QApplication that widgets need. The include below it brings in the
// meta-object code, which a Q_OBJECT class declared in a .cpp file has to include itself.
QTEST_MAIN(TestOrderTicket)
#include "tst_ticket.moc"
