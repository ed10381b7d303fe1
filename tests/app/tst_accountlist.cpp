// The dealer and client lists the account pickers and the navigator share, over a loopback server: which lists are
// asked for, the tolerant reading of their answers, failures, and answers that arrive for a context that is gone.

#include "app/trading/accountlist.h"
#include "net/rest/restclient.h"

#include "loopbackserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// The server's usual answer: success flag, message and data. Passing a default QJsonValue puts
// null in `data`, which the failure answers use.
QByteArray envelope(const QJsonValue &data, bool success = true, const QString &message = QString())
{
    return QJsonDocument(QJsonObject{{"success", success}, {"message", message}, {"data", data}}).toJson();
}

// The dealer's id 3 is the parentId of both clients, so the two lists fit together as one small
// tree.
const QJsonArray kUsers{QJsonObject{{"id", 3}, {"username", "dealer1"}, {"parentId", 2}}};
const QJsonArray kClients{QJsonObject{{"id", 101}, {"username", "client1"}, {"parentId", 3}},
                          QJsonObject{{"id", 102}, {"username", "client2"}, {"parentId", 3}}};

} // namespace

// Each test talks to a real RestClient over a local server. The answers are looked up by path when
// a request arrives, so a test can replace an entry after init() and before it loads.
class TestAccountList : public QObject
{
    Q_OBJECT

    QHash<QByteArray, LoopbackResponse> m_answers;
    // Declared in order of dependency: the client uses the network manager and the server's
    // address, and the list uses the client.
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<RestClient> m_rest;
    std::unique_ptr<AccountList> m_list;

    // Takes the path without the "/api" prefix and compares it whole, so "/users" counts requests
    // to "/api/users" and nothing longer.
    int requestsTo(const QByteArray &path) const
    {
        int n = 0;
        for (const LoopbackRequest &r : m_server->requests())
            n += r.path() == "/api" + path ? 1 : 0;
        return n;
    }

    /// Loads and waits for the answer.
    std::optional<AccountList::Lists> load(bool users, bool clients)
    {
        std::optional<AccountList::Lists> out;
        m_list->load(users, clients, this, [&out](const AccountList::Lists &lists) { out = lists; });
        // Waiting runs the event loop, which the reply needs to come in. A timeout gives nullopt,
        // so the caller's QVERIFY fails instead of the test hanging.
        if (!QTest::qWaitFor([&] { return out.has_value(); }, 5000))
            return std::nullopt;
        return out;
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so no answer or request count
    // carries over from one row to the next.
    void init()
    {
        m_answers.clear();
        m_answers.insert("/api/users", LoopbackResponse{200, envelope(kUsers)});
        m_answers.insert("/api/clients", LoopbackResponse{200, envelope(kClients)});
        m_server = std::make_unique<LoopbackServer>();
        m_server->setHandler([this](const LoopbackRequest &r) {
            // A path without an entry gets an unsuccessful 404, so a stray request cannot pass for
            // an empty list.
            return m_answers.value(r.path(),
                                   LoopbackResponse{404, envelope(QJsonValue(), false, QStringLiteral("Not found"))});
        });
        m_network = std::make_unique<QNetworkAccessManager>();
        const QString base = m_server->url(QStringLiteral("/api")).toString();
        m_rest = std::make_unique<RestClient>(
            *m_network, [base] { return base; }, [] { return QStringLiteral("token"); }, [] {});
        m_list = std::make_unique<AccountList>(*m_rest);
    }

    void cleanup()
    {
        // Torn down in reverse order of creation, so nothing is destroyed while a later object
        // still refers to it.
        m_list.reset();
        m_rest.reset();
        m_network.reset();
        m_server.reset();
    }

    void asksOnlyForTheListsWanted_data()
    {
        QTest::addColumn<bool>("users");
        QTest::addColumn<bool>("clients");
        QTest::newRow("both") << true << true;
        QTest::newRow("clients only") << false << true;
        QTest::newRow("dealers only") << true << false;
    }

    void asksOnlyForTheListsWanted()
    {
        QFETCH(bool, users);
        QFETCH(bool, clients);
        const std::optional<AccountList::Lists> lists = load(users, clients);
        QVERIFY(lists);
        // The request count shows that an unwanted list is never fetched, not merely dropped from
        // the result.
        QCOMPARE(requestsTo("/users"), users ? 1 : 0);
        QCOMPARE(requestsTo("/clients"), clients ? 1 : 0);
        // An absent optional means the list was not asked for, which differs from a list that came
        // back empty.
        QCOMPARE(lists->users.has_value(), users);
        QCOMPARE(lists->clients.has_value(), clients);
        if (users)
            QCOMPARE(lists->users->first().username, QStringLiteral("dealer1"));
        if (clients)
            QCOMPARE(lists->clients->size(), qsizetype(2));
    }

    void readsEveryShapeOfList_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("envelope") << envelope(kClients);
        // A paged answer nests the list one level deeper, under "content" within "data".
        QTest::newRow("page") << envelope(QJsonObject{{"content", kClients}, {"totalElements", 2}});
        QTest::newRow("bare list") << QJsonDocument(kClients).toJson();
    }

    void readsEveryShapeOfList()
    {
        QFETCH(QByteArray, body);
        m_answers.insert("/api/clients", LoopbackResponse{200, body});
        const std::optional<AccountList::Lists> lists = load(false, true);
        QVERIFY(lists && lists->clients);
        QCOMPARE(lists->clients->size(), qsizetype(2));
        // Checking the second entry shows that the order and the ids survive, not just the count.
        QCOMPARE(lists->clients->at(1).id, qint64(102));
    }

    void aFailedListIsMissingWithItsReason_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("server message") << 500 << envelope(QJsonValue(), false, QStringLiteral("Database down"))
                                        << QStringLiteral("Database down");
        // The body holds a complete client list, yet success is false: the list must be refused,
        // and with no message from the server the error reads "no list".
        QTest::newRow("2xx, not successful") << 200 << envelope(kClients, false) << QStringLiteral("no list");
        // Without a body there is no message to show, so the error is made from the HTTP status.
        QTest::newRow("no body") << 502 << QByteArray() << QStringLiteral("Request failed with status code 502");
    }

    void aFailedListIsMissingWithItsReason()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        m_answers.insert("/api/clients", LoopbackResponse{status, body});
        const std::optional<AccountList::Lists> lists = load(true, true);
        QVERIFY(lists);
        QVERIFY(lists->users); // the other list stands on its own
        QVERIFY(!lists->clients);
        QCOMPARE(lists->clientsError, error);
    }

    void nothingAskedAnswersOnALaterTurn()
    {
        bool answered = false;
        m_list->load(false, false, this,
                     [&answered](const AccountList::Lists &lists) { answered = !lists.users && !lists.clients; });
        // Checked before the event loop has run: even with nothing to fetch, load() must not call
        // back from inside itself.
        QVERIFY(!answered);
        QTRY_VERIFY(answered);
        QCOMPARE(m_server->requestCount(), 0);
    }

    void aGoneContextHearsNothing()
    {
        m_answers.insert("/api/clients", LoopbackResponse{200, envelope(kClients), 100});
        auto context = std::make_unique<QObject>();
        bool answered = false;
        m_list->load(false, true, context.get(), [&answered](const AccountList::Lists &) { answered = true; });
        // The context dies before the event loop has had a chance to deliver the answer.
        context.reset();
        // The request must still reach the server; otherwise the silence checked next would prove
        // nothing.
        QTRY_COMPARE(m_server->requestCount(), 1);
        // Here the timeout is the success: the wait has to run its full 300 ms without the
        // callback firing.
        QVERIFY(!QTest::qWaitFor([&] { return answered; }, 300));
    }
};

// The guiless main creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestAccountList)
#include "tst_accountlist.moc"
