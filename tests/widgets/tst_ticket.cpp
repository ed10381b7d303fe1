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

using namespace Qt::Literals::StringLiterals;
using namespace OrderRig;

namespace {

Symbol reliance()
{
    return Symbol::fromJson(json(R"({"id":1,"instrumentToken":738561,"tradingsymbol":"RELIANCE","name":"Reliance",
                                     "exchange":"NSE","segment":"NSE","lotSize":1})")
                                .toObject());
}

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
const char *kClients = R"([{"id":101,"username":"client1","parentId":3},{"id":102,"username":"client2","parentId":3},
                           {"id":108,"username":"client8","parentId":5},{"id":112,"username":"client12","parentId":4},
                           {"id":117,"username":"client17","parentId":6},{"id":121,"username":"client21","parentId":2},
                           {"id":123,"username":"client23","parentId":null}])";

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

class TestOrderTicket : public QObject
{
    Q_OBJECT

    std::unique_ptr<Rig> m_rig;
    std::unique_ptr<TicketModel> m_model;

    TicketModel &model(int successMs = 1000)
    {
        m_model =
            std::make_unique<TicketModel>(*m_rig->rest, *m_rig->store, *m_rig->auth, *m_rig->accounts, 10, successMs);
        // As the ticket window does: the model asks, the workspace's open flag closes.
        QObject::connect(m_model.get(), &TicketModel::closeRequested, &m_rig->windows, &WorkspaceWindows::closeTicket);
        return *m_model;
    }

    bool signInClient() { return m_rig->signIn(u"ROLE_CLIENT"_s, 101, u"client1"_s); }
    bool signInDealer() { return m_rig->signIn(u"ROLE_DEALER"_s, 3, u"dealer1"_s); }

    /// The ticket ready to send: account (own or given), instrument, quantity.
    void fill(TicketModel &m, const QString &type, double quantity)
    {
        m.open(reliance());
        m.setOrderType(type);
        m.setQuantity(quantity);
    }

    bool waitAnswered(TicketModel &m)
    {
        return QTest::qWaitFor([&m] { return !m.sending(); }, 10000);
    }

    /// The paths of the requests under way now (sent, not yet answered).
    QStringList pendingPaths() const
    {
        QStringList out;
        for (const QNetworkReply *reply : m_rig->rest->findChildren<QNetworkReply *>())
            out.append(reply->url().path().mid(4)); // without "/api"
        out.sort();
        return out;
    }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void init()
    {
        m_rig = std::make_unique<Rig>();
        m_rig->answer("/trader/orders", json(R"({"id":9001,"status":"FILLED"})"));
        m_rig->answer("/orders/place", json(R"({"id":9002,"status":"FILLED"})"));
        m_rig->answer("/users", json(kUsers));
        m_rig->answer("/clients", json(kClients));
    }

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
        QTest::addColumn<double>("limitPrice");
        QTest::addColumn<double>("trigger");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QJsonObject>("expected");

        // Quote: last 2500.5. A client's MARKET order carries price null and never a trigger price.
        QTest::newRow("client market")
            << u"client"_s << u"MARKET"_s << u"BUY"_s << true << 0.0 << 5.0 << QByteArray("/trader/orders")
            << json(R"({"symbol":"RELIANCE","side":"BUY","type":"MARKET","quantity":10,"price":null,
                        "triggerPrice":null,"productType":"NRML","exchange":"NSE","instrumentToken":738561})")
                   .toObject();
        QTest::newRow("client limit with trigger")
            << u"client"_s << u"LIMIT"_s << u"SELL"_s << true << 2490.25 << 2495.0 << QByteArray("/trader/orders")
            << json(R"({"symbol":"RELIANCE","side":"SELL","type":"LIMIT","quantity":10,"price":2490.25,
                        "triggerPrice":2495,"productType":"NRML","exchange":"NSE","instrumentToken":738561})")
                   .toObject();
        QTest::newRow("client limit, empty trigger")
            << u"client"_s << u"LIMIT"_s << u"BUY"_s << true << 2480.0 << 0.0 << QByteArray("/trader/orders")
            << json(R"({"symbol":"RELIANCE","side":"BUY","type":"LIMIT","quantity":10,"price":2480,
                        "triggerPrice":null,"productType":"NRML","exchange":"NSE","instrumentToken":738561})")
                   .toObject();
        QTest::newRow("client limit follows the quote")
            << u"client"_s << u"LIMIT"_s << u"BUY"_s << true << 0.0 << 0.0 << QByteArray("/trader/orders")
            << json(R"({"symbol":"RELIANCE","side":"BUY","type":"LIMIT","quantity":10,"price":2500.5,
                        "triggerPrice":null,"productType":"NRML","exchange":"NSE","instrumentToken":738561})")
                   .toObject();
        QTest::newRow("client market without quotes")
            << u"client"_s << u"MARKET"_s << u"BUY"_s << false << 0.0 << 0.0 << QByteArray("/trader/orders")
            << json(R"({"symbol":"RELIANCE","side":"BUY","type":"MARKET","quantity":10,"price":null,
                        "triggerPrice":null,"productType":"NRML","exchange":"NSE","instrumentToken":738561})")
                   .toObject();
        QTest::newRow("staff market")
            << u"staff"_s << u"MARKET"_s << u"SELL"_s << true << 0.0 << 5.0 << QByteArray("/orders/place")
            << json(R"({"clientId":"101","symbol":"RELIANCE","exchange":"NSE","side":"SELL","quantity":10,"price":0,
                        "triggerPrice":null,"orderType":"MARKET","productType":"NRML"})")
                   .toObject();
        QTest::newRow("staff market without quotes")
            << u"staff"_s << u"MARKET"_s << u"BUY"_s << false << 0.0 << 0.0 << QByteArray("/orders/place")
            << json(R"({"clientId":"101","symbol":"RELIANCE","exchange":"NSE","side":"BUY","quantity":10,"price":0,
                        "triggerPrice":null,"orderType":"MARKET","productType":"NRML"})")
                   .toObject();
        QTest::newRow("staff limit")
            << u"staff"_s << u"LIMIT"_s << u"BUY"_s << true << 2470.0 << 2475.5 << QByteArray("/orders/place")
            << json(R"({"clientId":"101","symbol":"RELIANCE","exchange":"NSE","side":"BUY","quantity":10,
                        "price":2470,"triggerPrice":2475.5,"orderType":"LIMIT","productType":"NRML"})")
                   .toObject();
    }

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

        if (role == "staff"_L1) {
            QVERIFY(signInDealer());
            m_rig->store->setSelectedClient(QJsonValue(u"client-101"_s), u"client1"_s);
        } else {
            QVERIFY(signInClient());
        }
        if (withQuote)
            m_rig->quote(tick(738561, u"RELIANCE"_s, 2500.5, 2500.0, 2501.0));
        TicketModel &m = model();
        fill(m, type, 10);
        m.setTriggerPrice(trigger);
        if (limitPrice > 0)
            m.setPrice(limitPrice);
        m.place(side);
        QVERIFY(waitAnswered(m));
        QCOMPARE(m.successText(), TicketModel::placedText());

        QJsonObject body = m_rig->lastBody(path);
        const QString requestId = body.take(u"clientRequestId"_s).toString();
        QVERIFY2(!QUuid::fromString(requestId).isNull(), qPrintable(requestId));
        QCOMPARE(body, expected);
    }

    void everyPressHasItsOwnRequestId()
    {
        QVERIFY(signInClient());
        TicketModel &m = model();
        fill(m, u"LIMIT"_s, 1);
        m.setPrice(100);
        m.place(u"BUY"_s);
        QVERIFY(waitAnswered(m));
        m.place(u"BUY"_s);
        QVERIFY(waitAnswered(m));
        const QList<LoopbackRequest> sent = m_rig->requestsTo("/trader/orders");
        QCOMPARE(sent.size(), 2);
        const QString first = QJsonDocument::fromJson(sent[0].body).object().value("clientRequestId"_L1).toString();
        const QString second = QJsonDocument::fromJson(sent[1].body).object().value("clientRequestId"_L1).toString();
        QVERIFY(!first.isEmpty());
        QVERIFY(first != second);
    }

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

    void missingFields()
    {
        QFETCH(bool, account);
        QFETCH(bool, instrument);
        QFETCH(double, quantity);
        QVERIFY(signInDealer());
        if (account)
            m_rig->store->setSelectedClient(QJsonValue(101), u"client1"_s);
        TicketModel &m = model();
        m.open(instrument ? std::optional<Symbol>(reliance()) : std::nullopt);
        QCOMPARE(m.account().has_value(), account);
        m.setQuantity(quantity);
        m.place(u"SELL"_s);
        QCOMPARE(m.errorText(), u"Missing required fields"_s);
        QCOMPARE(m.side(), u"SELL"_s);
        QVERIFY(!m.sending());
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

        QTest::newRow("rejected with reason")
            << 200 << envelope(json(R"({"status":"REJECTED","rejectionReason":"Insufficient margin"})"), false, "x")
            << u"Insufficient margin"_s << QString();
        QTest::newRow("rejected without reason")
            << 200 << envelope(json(R"({"status":"REJECTED"})")) << u"Order Rejected"_s << QString();
        QTest::newRow("accepted") << 200 << envelope(json(R"({"status":"OPEN"})")) << QString() << u"Order placed!"_s;
        // The envelope decides: a refusal is a refusal whatever the status.
        QTest::newRow("ok, success false")
            << 200 << envelope(QJsonObject{}, false, "Trading is frozen") << u"Trading is frozen"_s << QString();
        QTest::newRow("created, success false")
            << 201 << envelope(QJsonObject{}, false) << u"Error executing order"_s << QString();
        QTest::newRow("created, no envelope")
            << 201 << QByteArray(R"({"id":9001,"status":"OPEN"})") << QString() << u"Order placed!"_s;
        QTest::newRow("other 2xx, not successful")
            << 202 << envelope(QJsonObject{}, false, "Queued elsewhere") << u"Queued elsewhere"_s << QString();
        QTest::newRow("other 2xx, no message")
            << 202 << envelope(QJsonObject{}, false) << u"Error executing order"_s << QString();
        QTest::newRow("refused with message")
            << 400 << envelope(QJsonValue(), false, "Market is closed") << u"Market is closed"_s << QString();
        QTest::newRow("refused with error member")
            << 500 << QByteArray(R"({"error":"Internal Server Error"})") << u"Internal Server Error"_s << QString();
        QTest::newRow("refused without text")
            << 502 << QByteArray() << u"Request failed with status code 502"_s << QString();
    }

    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(QString, success);
        QVERIFY(signInClient());
        m_rig->answerRaw("/trader/orders", body, status);
        TicketModel &m = model();
        fill(m, u"MARKET"_s, 1);
        QSignalSpy finished(&m, &TicketModel::placeFinished);
        m.place(u"BUY"_s);
        QVERIFY(m.sending());
        QVERIFY(finished.wait(10000));
        QCOMPARE(m.errorText(), error);
        QCOMPARE(m.successText(), success);
        QCOMPARE(finished.first().first().toBool(), !success.isEmpty());
        QVERIFY(!m.sending());
    }

    void transportFailureShowsItsText()
    {
        QVERIFY(signInClient());
        // Nothing listens on the port: the request fails without an answer.
        QTcpServer dead;
        QVERIFY(dead.listen(QHostAddress::LocalHost));
        const quint16 port = dead.serverPort();
        dead.close();
        RestClient rest(
            m_rig->network, [port] { return u"http://127.0.0.1:%1/api"_s.arg(port); }, [] { return QString(); }, [] {});
        AccountList accounts(rest);
        TicketModel other(rest, *m_rig->store, *m_rig->auth, accounts);
        fill(other, u"MARKET"_s, 1);
        other.place(u"BUY"_s);
        QVERIFY(waitAnswered(other));
        QVERIFY(!other.errorText().isEmpty());
        QVERIFY(other.errorText() != TicketModel::placeFailedText());
        QVERIFY(other.successText().isEmpty());
    }

    void marketClosesAfterSuccessLimitStays_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("market") << u"MARKET"_s << false;
        QTest::newRow("limit") << u"LIMIT"_s << true;
    }

    void marketClosesAfterSuccessLimitStays()
    {
        QFETCH(QString, type);
        QFETCH(bool, staysOpen);
        QVERIFY(signInClient());
        TicketModel &m = model(300);
        m_rig->windows.openTicket(reliance());
        fill(m, type, 2);
        m.setPrice(2400);
        m.place(u"BUY"_s);
        QVERIFY(waitAnswered(m));
        QCOMPARE(m.successText(), u"Order placed!"_s);
        QVERIFY(m_rig->windows.isTicketOpen());
        QTRY_VERIFY(m.successText().isEmpty());
        QCOMPARE(m_rig->windows.isTicketOpen(), staysOpen);
    }

    void refusedMarketOrderKeepsTheTicketOpen()
    {
        QVERIFY(signInClient());
        m_rig->answerRaw("/trader/orders", envelope(QJsonObject{}, false, "Trading is frozen"), 200);
        TicketModel &m = model(50);
        m_rig->windows.openTicket(reliance());
        fill(m, u"MARKET"_s, 1);
        m.place(u"BUY"_s);
        QVERIFY(waitAnswered(m));
        QCOMPARE(m.errorText(), u"Trading is frozen"_s);
        // Nothing is due to close it: well past the success delay it is still open.
        QVERIFY(!QTest::qWaitFor([this] { return !m_rig->windows.isTicketOpen(); }, 300));
    }

    void successCloseDoesNotReachAReopenedTicket_data()
    {
        QTest::addColumn<bool>("closeMark");
        QTest::newRow("closed with its close mark") << true;
        QTest::newRow("closed by NEW POSITION") << false;
    }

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
        ticket.model().place(u"BUY"_s);
        QTRY_COMPARE(ticket.model().successText(), u"Order placed!"_s);

        if (closeMark)
            QTest::mouseClick(ticket.findChild<QToolButton *>(u"ticketClose"_s), Qt::LeftButton);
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

        QTest::newRow("client") << u"ROLE_CLIENT"_s << QStringList{} << u"/trader/orders"_s;
        QTest::newRow("dealer with TRADING_EXECUTE")
            << u"ROLE_DEALER"_s << QStringList{u"TRADING_EXECUTE"_s} << u"/orders/place"_s;
        QTest::newRow("dealer without it") << u"ROLE_DEALER"_s << QStringList{u"CLIENT_READ"_s} << QString();
        // Neither client nor staff: the client-only path would answer 403 and end the session.
        QTest::newRow("risk viewer") << u"ROLE_RISK_VIEWER"_s << QStringList{u"RISK_READ"_s} << QString();
        QTest::newRow("plain user with the code") << u"ROLE_USER"_s << QStringList{u"TRADING_EXECUTE"_s} << QString();
    }

    void placingNeedsItsCode()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, codes);
        QFETCH(QString, path);
        QVERIFY(m_rig->signIn(role, 8, u"user8"_s, codes));
        TicketModel &m = model();
        fill(m, u"MARKET"_s, 1);
        m.chooseAccount(TicketAccount{u"101"_s, u"client1"_s});
        QVERIFY(m.account());
        const QStringList before = pendingPaths();
        m.place(u"SELL"_s);
        if (path.isEmpty()) {
            QVERIFY(!m.sending());
            QCOMPARE(m.errorText(), TicketModel::notPermittedText());
            QCOMPARE(pendingPaths(), before);
        } else {
            QVERIFY(m.sending());
            QVERIFY(pendingPaths().contains(path));
            QVERIFY(waitAnswered(m));
            QCOMPARE(m.successText(), u"Order placed!"_s);
        }
    }

    void accountListNeedsItsCodes_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("accounts");

        const QString c = u"CLIENT_READ"_s;
        const QString u = u"USER_READ"_s;
        QTest::newRow("both") << QStringList{c, u} << QStringList{u"/clients"_s, u"/users"_s}
                              << QStringList{u"101"_s, u"102"_s, u"108"_s};
        // Without the dealer list the hierarchy is the dealer alone.
        QTest::newRow("clients only") << QStringList{c} << QStringList{u"/clients"_s}
                                      << QStringList{u"101"_s, u"102"_s};
        QTest::newRow("users only") << QStringList{u} << QStringList{} << QStringList{};
        QTest::newRow("neither") << QStringList{} << QStringList{} << QStringList{};
    }

    void accountListNeedsItsCodes()
    {
        QFETCH(QStringList, codes);
        QFETCH(QStringList, requests);
        QFETCH(QStringList, accounts);
        QVERIFY(m_rig->signIn(u"ROLE_DEALER"_s, 3, u"dealer1"_s, codes + QStringList{u"TRADING_EXECUTE"_s}));
        TicketModel &m = model();
        m.open();
        QCOMPARE(pendingPaths(), requests);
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
        QTest::newRow("dealer without sub-dealers") << qint64(4) << false << QStringList{"112", "117"};
        QTest::newRow("manager: the whole branch")
            << qint64(2) << false << QStringList{"101", "102", "108", "112", "117", "121"};
        QTest::newRow("sub-dealer: not the dealer above") << qint64(5) << false << QStringList{"108"};
        QTest::newRow("super: every client")
            << qint64(5) << true << QStringList{"101", "102", "108", "112", "117", "121", "123"};
        QTest::newRow("unknown user") << qint64(99) << false << QStringList{};
    }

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
        QVERIFY(!m.account().has_value());
        QVERIFY(m.accountFieldText().isEmpty());

        // A failed load keeps the list.
        m_rig->answerRaw("/clients", envelope(QJsonValue(), false, "Denied"));
        m.open();
        QTRY_COMPARE(m_rig->requestsTo("/clients").size(), 2);
        QTest::qWait(0);
        QCOMPARE(m.accounts().size(), qsizetype(3));
    }

    void superRoleSeesEveryClient()
    {
        QVERIFY(m_rig->signIn(u"ROLE_SUPER_ADMIN"_s, 1, u"admin"_s));
        TicketModel &m = model();
        QVERIFY(m.isSuperRole());
        m.open();
        QTRY_COMPARE(m.accounts().size(), qsizetype(7));
    }

    void staffStartsWithTheActiveClient()
    {
        QVERIFY(signInDealer());
        m_rig->store->setSelectedClient(QJsonValue(u"client-102"_s), QString());
        TicketModel &m = model();
        m.open();
        QCOMPARE(m.account(), (std::optional<TicketAccount>(TicketAccount{u"102"_s, u"102"_s})));
        m_rig->store->setSelectedClient(QJsonValue(101), u"client1"_s);
        m.open();
        QCOMPARE(m.account()->id, u"101"_s);
        QCOMPARE(m.accountFieldText(), u"client1"_s);
    }

    void clientTradesForThemselves()
    {
        QVERIFY(signInClient());
        TicketModel &m = model();
        m.open();
        QVERIFY(!m.isStaff());
        QCOMPARE(m.account()->id, u"101"_s);
        QCOMPARE(m.ownAccountLine(), u"CLIENT1 (#101)"_s);
        QTest::qWait(0);
        QVERIFY(m_rig->requestsTo("/users").isEmpty());
        m.setAccountSearchText(u"cli"_s); // read-only for a client
        QCOMPARE(m.account()->id, u"101"_s);
    }

    void accountSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty: first 15") << QString() << QStringList{"1", "2",  "3",  "4",  "5",  "6",  "7", "8",
                                                                     "9", "10", "11", "12", "13", "14", "15"};
        QTest::newRow("name, ignoring case")
            << u"TRADER1"_s << QStringList{"1", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19"};
        QTest::newRow("id") << u"20"_s << QStringList{"20"};
        QTest::newRow("at most 15") << u"trader"_s << QStringList{"1", "2",  "3",  "4",  "5",  "6",  "7", "8",
                                                                  "9", "10", "11", "12", "13", "14", "15"};
        QTest::newRow("nothing") << u"zz"_s << QStringList{};
    }

    void accountSearch()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QList<TicketAccount> all;
        for (int i = 1; i <= 20; ++i)
            all.append(TicketAccount{QString::number(i), u"trader%1"_s.arg(i)});
        QCOMPARE(ids(TicketModel::filterAccounts(all, text)), expected);
    }

    void typingDropsTheChosenAccount()
    {
        QVERIFY(signInDealer());
        TicketModel &m = model();
        QSignalSpy chosen(&m, &TicketModel::accountChosen);
        m.open();
        QTRY_COMPARE(m.accounts().size(), qsizetype(3));
        m.setAccountSearchText(u"8"_s);
        QCOMPARE(ids(m.shownAccounts()), QStringList{"108"});
        m.chooseAccount(m.shownAccounts().first());
        QCOMPARE(m.account()->id, u"108"_s);
        QVERIFY(!m.accountListOpen());
        QCOMPARE(chosen.size(), 1);
        m.setAccountSearchText(u"client"_s);
        QVERIFY(!m.account());
        QCOMPARE(m.accountFieldText(), u"client"_s);
    }

    // ---- Instrument, quotes and price ------------------------------------------------------------------------

    void instrumentSearch()
    {
        QVERIFY(signInClient());
        m_rig->answer("/market/search",
                      json(R"({"content":[{"instrumentToken":738561,"tradingsymbol":"RELIANCE","exchange":"NSE",
                                           "segment":"NSE"},{"instrumentToken":500325,"tradingsymbol":"RELIANCE",
                                           "exchange":"BSE","segment":"BSE"}]})"));
        TicketModel &m = model();
        m.open();
        m.setInstrumentSearchText(u"r"_s);
        QTest::qWait(30);
        QVERIFY(m_rig->requestsTo("/market/search").isEmpty());

        m.setInstrumentSearchText(u"re"_s);
        m.setInstrumentSearchText(u"rel"_s);
        QTRY_COMPARE(m.results().size(), qsizetype(2));
        const QList<LoopbackRequest> searches = m_rig->requestsTo("/market/search");
        QCOMPARE(searches.size(), 1); // the keystrokes within the pause make one search
        QCOMPARE(searches.first().query(), QByteArray("query=REL"));

        m.chooseInstrument(m.results().at(1));
        QCOMPARE(m.instrument()->exchange, u"BSE"_s);
        QVERIFY(m.results().isEmpty());
        QCOMPARE(m.instrumentFieldText(), u"RELIANCE"_s);
        QTRY_COMPARE(m_rig->requestsTo("/market/subscribe").size(), 1);
        QCOMPARE(m_rig->lastBody("/market/subscribe"), json(R"({"tokens":[500325]})").toObject());
        QVERIFY(m_rig->store->listenedDestinations().contains(u"/topic/ticks"_s));

        m.setInstrumentSearchText(u"RELIANCEX"_s);
        QVERIFY(!m.instrument());
        m.setInstrumentSearchText(u"R"_s);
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

        m_rig->quote(tick(738561, u"RELIANCE"_s, 2500.5, 0, 2501));
        QCOMPARE(m.price(), 2500.5);
        QCOMPARE(m.bidText(), u"₹2,500.50"_s); // no bid: the last price
        QCOMPARE(m.askText(), u"₹2,501.00"_s);
        m_rig->quote(tick(738561, u"RELIANCE"_s, 2502, 2501.5, 2502.5));
        QCOMPARE(m.price(), 2502.0);

        m.setOrderType(u"LIMIT"_s);
        m.setPrice(2450);
        m_rig->quote(tick(738561, u"RELIANCE"_s, 2510, 2509, 2511));
        QCOMPARE(m.price(), 2450.0); // a typed limit price stays
        m.setPrice(0);
        QCOMPARE(m.price(), 2510.0); // an emptied one takes the last price
        m.setOrderType(u"MARKET"_s);
        m_rig->quote(tick(738561, u"RELIANCE"_s, 2511, 2510, 2512));
        QCOMPARE(m.price(), 2511.0);
    }

    // ---- The window -------------------------------------------------------------------------------------------

    void windowFollowsTheOpenFlag()
    {
        QVERIFY(signInClient());
        QWidget host;
        host.resize(1300, 800);
        host.show();
        TicketWindow ticket(&host, *m_rig->rest, *m_rig->store, *m_rig->auth, *m_rig->accounts, m_rig->windows,
                            m_rig->sounds, 10, 40);
        QVERIFY(!ticket.isVisible());
        m_rig->windows.openTicket(niftyFuture());
        QVERIFY(ticket.isVisible());
        QCOMPARE(ticket.findChild<QLineEdit *>(u"ticketSymbolSearch"_s)->text(), u"NIFTY26DECFUT"_s);
        QCOMPARE(ticket.findChild<QLineEdit *>(u"ticketAccountLine"_s)->text(), u"CLIENT1 (#101)"_s);
        QVERIFY(!ticket.findChild<QLineEdit *>(u"ticketAccountSearch"_s)->isVisible());
        QCOMPARE(ticket.findChild<QLabel *>(u"ticketNoQuote"_s)->text(), u"Select symbol for live quotes"_s);
        QVERIFY(ticket.geometry().right() <= host.width());

        // The close mark closes it through the flag.
        QTest::mouseClick(ticket.findChild<QToolButton *>(u"ticketClose"_s), Qt::LeftButton);
        QVERIFY(!m_rig->windows.isTicketOpen());
        QVERIFY(!ticket.isVisible());

        // Reopened without instrument: entries kept, except what opening sets.
        m_rig->windows.toggleTicket();
        QVERIFY(ticket.isVisible());
        QCOMPARE(ticket.model().instrument()->tradingsymbol, u"NIFTY26DECFUT"_s);
    }

    void lotSizeShownWhereverTheInstrumentCameFrom_data()
    {
        QTest::addColumn<bool>("fromWatchlist");
        QTest::newRow("market watch row (no lot size)") << true;
        QTest::newRow("own search result") << false;
    }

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
        auto *hint = ticket.findChild<QLabel *>(u"ticketLotHint"_s);
        if (fromWatchlist) {
            // What a market watch row hands over: symbol, exchange and token only.
            Symbol row;
            row.tradingsymbol = u"NIFTY26DECFUT"_s;
            row.exchange = u"NFO"_s;
            row.instrumentToken = 13001;
            m_rig->windows.openTicket(row);
            QTRY_COMPARE(hint->text(), u"Lot size: 75 units"_s);
            QCOMPARE(m_rig->requestsTo("/market/search").first().query(), QByteArray("query=NIFTY26DECFUT"));
        } else {
            m_rig->windows.openTicket();
            ticket.model().chooseInstrument(niftyFuture());
            QCOMPARE(hint->text(), u"Lot size: 75 units"_s);
            QTRY_VERIFY(pendingPaths().isEmpty());
            QVERIFY(m_rig->requestsTo("/market/search").isEmpty());
        }
        QVERIFY(hint->isVisible());
        QCOMPARE(ticket.model().instrument()->lotSize, std::optional<double>(75));

        // Typing drops the instrument and its lot size.
        ticket.model().setInstrumentSearchText(u"NIF"_s);
        QTRY_VERIFY(hint->text().isEmpty());
    }

    void sellTurnsTheTitleRedAndSendingDisablesTheButtons()
    {
        QVERIFY(signInDealer());
        m_rig->store->setSelectedClient(QJsonValue(101), u"client1"_s);
        m_rig->answer("/orders/place", json(R"({"status":"OPEN"})"), 200, 300);
        QWidget host;
        host.resize(1300, 800);
        host.show();
        TicketWindow ticket(&host, *m_rig->rest, *m_rig->store, *m_rig->auth, *m_rig->accounts, m_rig->windows,
                            m_rig->sounds, 10, 60000);
        m_rig->windows.openTicket(reliance());
        auto *title = ticket.findChild<DialogTitleBar *>();
        QCOMPARE(title->color(), Theme::profit());

        QTest::keyClicks(ticket.findChild<QLineEdit *>(u"ticketQuantity"_s), u"4"_s);
        auto *sell = ticket.findChild<QPushButton *>(u"ticketSell"_s);
        auto *buy = ticket.findChild<QPushButton *>(u"ticketBuy"_s);
        QTest::mouseClick(sell, Qt::LeftButton);
        QCOMPARE(title->color(), Theme::loss());
        QVERIFY(!sell->isEnabled());
        QVERIFY(!buy->isEnabled());
        QTest::mouseClick(buy, Qt::LeftButton); // ignored while sending
        QTRY_VERIFY(sell->isEnabled());
        QCOMPARE(m_rig->requestsTo("/orders/place").size(), 1);
        QCOMPARE(m_rig->lastBody("/orders/place").value("side"_L1).toString(), u"SELL"_s);
        QCOMPARE(m_rig->lastBody("/orders/place").value("quantity"_L1).toDouble(), 4.0);
        QCOMPARE(ticket.findChild<QWidget *>(u"ticketSuccess"_s)->isVisible(), true);
    }

    void staffPicksAnAccountInTheWindow()
    {
        QVERIFY(signInDealer());
        QWidget host;
        host.resize(1300, 800);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        TicketWindow ticket(&host, *m_rig->rest, *m_rig->store, *m_rig->auth, *m_rig->accounts, m_rig->windows,
                            m_rig->sounds, 10, 40);
        m_rig->windows.openTicket();
        QTRY_COMPARE(ticket.model().accounts().size(), qsizetype(3));
        auto *field = ticket.findChild<QLineEdit *>(u"ticketAccountSearch"_s);
        QVERIFY(field->isVisible());
        QCOMPARE(field->placeholderText(), u"Search hierarchy..."_s);
        field->setFocus();
        QTest::keyClicks(field, u"client"_s);
        auto *list = ticket.findChild<QListWidget *>(u"ticketAccountList"_s);
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(list->count(), 3);
        QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(ticket.model().account()->id, u"102"_s);
        QCOMPARE(field->text(), u"client2"_s);
        QVERIFY(!list->isVisible());
        QCOMPARE(m_rig->sounds.played.count(u"client_select"_s), 1);
    }

    void screenshots()
    {
        if (qEnvironmentVariableIsEmpty("QUORVEX_SCREENSHOTS"))
            QSKIP("QUORVEX_SCREENSHOTS is not set");
        QVERIFY(signInDealer());
        m_rig->store->setSelectedClient(QJsonValue(101), u"client1"_s);
        m_rig->answer("/orders/place", json(R"({"status":"REJECTED","rejectionReason":"Insufficient margin"})"));
        m_rig->answer("/market/search",
                      json(R"([{"instrumentToken":13001,"tradingsymbol":"NIFTY26DECFUT","exchange":"NFO",
                                "segment":"NFO-FUT","lotSize":75},
                               {"instrumentToken":13002,"tradingsymbol":"NIFTY26JANFUT","exchange":"NFO",
                                "segment":"NFO-FUT","lotSize":75},
                               {"instrumentToken":256265,"tradingsymbol":"NIFTY 50","exchange":"NSE",
                                "segment":"INDICES"}])"));
        QWidget host;
        host.setObjectName(u"shotHost"_s);
        host.setStyleSheet(u"#shotHost { background: %1; }"_s.arg(Theme::face().name()));
        host.resize(1300, 800);
        host.show();
        TicketWindow ticket(&host, *m_rig->rest, *m_rig->store, *m_rig->auth, *m_rig->accounts, m_rig->windows,
                            m_rig->sounds, 10, 60000);
        m_rig->quote(tick(13001, u"NIFTY26DECFUT"_s, 26161.9, 26160.5, 26163.25, 0.42));
        m_rig->windows.openTicket(niftyFuture());
        QTRY_COMPARE(ticket.model().accounts().size(), qsizetype(3));
        ticket.model().setQuantity(75);
        screenshot(&ticket, u"orderticket-buy"_s);

        ticket.model().setOrderType(u"LIMIT"_s);
        ticket.model().setPrice(26100);
        ticket.model().setTriggerPrice(26120);
        ticket.model().setProduct(u"MIS"_s);
        ticket.model().place(u"SELL"_s);
        QTRY_VERIFY(!ticket.model().errorText().isEmpty());
        screenshot(&ticket, u"orderticket-sell"_s);

        ticket.model().setOrderType(u"MARKET"_s);
        ticket.findChild<QLineEdit *>(u"ticketSymbolSearch"_s)->setFocus();
        ticket.model().setInstrumentSearchText(u"nifty"_s);
        QTRY_COMPARE(ticket.model().results().size(), qsizetype(3));
        screenshot(&ticket, u"orderticket-search"_s);
        screenshot(&host, u"orderticket-in-window"_s);
    }
};

QTEST_MAIN(TestOrderTicket)
#include "tst_ticket.moc"
