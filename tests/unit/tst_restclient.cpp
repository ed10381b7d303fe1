#include "net/rest/restclient.h"

#include "loopbackserver.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>

namespace {

struct Answers
{
    QList<RestResult> results;
    void operator()(const RestResult &r) { results.append(r); }
};

quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort(); // closed again when probe goes away
}

} // namespace

class RestClientTest : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_network;
    std::unique_ptr<LoopbackServer> m_server;
    QString m_base;
    QString m_token;
    int m_forcedLogouts = 0;
    std::unique_ptr<RestClient> m_client;

    RestResult call(const std::function<void(RestClient::Callback)> &send)
    {
        auto answers = std::make_shared<QList<RestResult>>();
        send([answers](const RestResult &r) { answers->append(r); });
        if (!QTest::qWaitFor([&] { return !answers->isEmpty(); }, 5000))
            return RestResult{false, -1, {}, QStringLiteral("no answer in time")};
        return answers->first();
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<LoopbackServer>();
        m_base = m_server->url("/demo1/api").toString();
        m_token.clear();
        m_forcedLogouts = 0;
        m_client = std::make_unique<RestClient>(
            m_network, [this] { return m_base; }, [this] { return m_token; }, [this] { ++m_forcedLogouts; });
    }

    void cleanup()
    {
        m_client.reset();
        m_server.reset();
    }

    void baseAndTokenReadAtSendTime()
    {
        m_server->answer(R"({"success":true,"data":[]})");
        LoopbackServer other;
        other.answer(R"({"success":true,"data":[1]})");

        RestResult r = call([&](auto done) { m_client->get("/clients", this, done); });
        QVERIFY(r.ok);
        QVERIFY(!m_server->requests().first().headers.contains("authorization"));

        m_base = other.url("/demo2/api").toString();
        m_token = QStringLiteral("tok-2");
        r = call([&](auto done) { m_client->get("/clients", this, done); });
        QCOMPARE(r.list().size(), 1);
        QCOMPARE(other.requestCount(), 1);
        QCOMPARE(other.requests().first().target, QByteArray("/demo2/api/clients"));
        QCOMPARE(other.requests().first().headers.value("authorization"), QByteArray("Bearer tok-2"));
        QCOMPARE(m_server->requestCount(), 1);
    }

    void baseWithTrailingSlash()
    {
        m_server->answer("{}");
        m_base += QLatin1Char('/');
        QVERIFY(call([&](auto done) { m_client->get("/clients", this, done); }).ok);
        QCOMPARE(m_server->requests().first().target, QByteArray("/demo1/api/clients"));
    }

    void queryParameters()
    {
        m_server->answer("{}");
        QueryParams query;
        query.add("search", QStringLiteral("a b&c=d/é+"))
            .add("page", 2)
            .add("dealerId", QVariant())
            .add("status", std::optional<QString>())
            .add("from", QJsonValue(QJsonValue::Null))
            .add("empty", QStringLiteral(""))
            .add("nullText", QString())
            .add("flag", true)
            .add("size", 2.5);
        QVERIFY(call([&](auto done) { m_client->get("/reports", query, this, done); }).ok);
        QCOMPARE(m_server->requests().first().target,
                 QByteArray("/demo1/api/reports?search=a%20b%26c%3Dd%2F%C3%A9%2B&page=2&empty=&flag=true&size=2.5"));
    }

    void noQueryAtAll()
    {
        m_server->answer("{}");
        QVERIFY(call([&](auto done) {
                    m_client->get("/reports", QueryParams{{"dealerId", QVariant()}}, this, done);
                }).ok);
        QCOMPARE(m_server->requests().first().target, QByteArray("/demo1/api/reports"));
    }

    void idsStayOneSegment_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("plain") << "42" << QByteArray("/demo1/api/risk/client/42/summary");
        QTest::newRow("slash and query") << "1/../../admin?x=1#f"
                                         << QByteArray(
                                                "/demo1/api/risk/client/1%2F..%2F..%2Fadmin%3Fx%3D1%23f/summary");
        QTest::newRow("percent") << "a%2Fb" << QByteArray("/demo1/api/risk/client/a%252Fb/summary");
        QTest::newRow("blank and unicode") << "ä x" << QByteArray("/demo1/api/risk/client/%C3%A4%20x/summary");
        QTest::newRow("three dots") << "..." << QByteArray("/demo1/api/risk/client/.../summary");
    }

    void idsStayOneSegment()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, target);
        m_server->answer("{}");
        QVERIFY(
            call([&](auto done) { m_client->get(RestClient::path(u"/risk/client/%1/summary", id), this, done); }).ok);
        QCOMPARE(m_server->requests().first().target, target);
    }

    void numericAndJsonIds()
    {
        QCOMPARE(RestClient::path(u"/orders/%1", 17).encoded(), QByteArray("/orders/17"));
        QCOMPARE(RestClient::path(u"/orders/%1", QJsonValue(17.0)).encoded(), QByteArray("/orders/17"));
        QCOMPARE(RestClient::path(u"/a/%1/b/%2", QJsonValue("x y"), qint64(5)).encoded(), QByteArray("/a/x%20y/b/5"));
        QCOMPARE(RestClient::path(u"/wallet/transactions/%1/approve?type=DEPOSIT", 3).encoded(),
                 QByteArray("/wallet/transactions/3/approve?type=DEPOSIT"));
    }

    void unusableIdsAreNotSent_data()
    {
        QTest::addColumn<QJsonValue>("id");
        QTest::newRow("empty") << QJsonValue("");
        QTest::newRow("dot") << QJsonValue(".");
        QTest::newRow("dot dot") << QJsonValue("..");
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
        QTest::newRow("undefined") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("object") << QJsonValue(QJsonObject{});
    }

    void unusableIdsAreNotSent()
    {
        QFETCH(QJsonValue, id);
        const RestPath path = RestClient::path(u"/clients/%1", id);
        QVERIFY(!path.isValid());
        const RestResult r = call([&](auto done) { m_client->del(path, this, done); });
        QVERIFY(!r.ok);
        QCOMPARE(r.status, 0);
        QVERIFY(!r.errorString.isEmpty());
        QCOMPARE(m_server->requestCount(), 0);
    }

    void jsonBodies()
    {
        m_server->answer(R"({"success":true})");
        QVERIFY(call([&](auto done) {
                    m_client->post("/auth/login", QJsonObject{{"username", "a"}, {"password", "p\"w"}}, this, done);
                }).ok);
        QVERIFY(call([&](auto done) { m_client->patch("/x", QJsonArray{1, 2}, this, done); }).ok);
        QVERIFY(call([&](auto done) { m_client->post("/auth/logout", QJsonValue::Undefined, this, done); }).ok);
        QVERIFY(call([&](auto done) { m_client->put("/y", QJsonObject{}, this, done); }).ok);

        const auto requests = m_server->requests();
        QCOMPARE(requests[0].method, QByteArray("POST"));
        QCOMPARE(requests[0].headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(QJsonDocument::fromJson(requests[0].body).object().value("password").toString(),
                 QStringLiteral("p\"w"));
        QCOMPARE(requests[1].method, QByteArray("PATCH"));
        QCOMPARE(requests[1].body, QByteArray("[1,2]"));
        QCOMPARE(requests[2].body, QByteArray());
        QVERIFY(!requests[2].headers.contains("content-type"));
        QCOMPARE(requests[3].method, QByteArray("PUT"));
    }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");

        QTest::newRow("2xx success false is still ok")
            << 200 << QByteArray(R"({"success":false,"message":"No"})") << true << "No";
        QTest::newRow("500 with envelope")
            << 500 << QByteArray(R"({"success":false,"message":"Duplicate"})") << false << "Duplicate";
        QTest::newRow("502 html page") << 502 << QByteArray("<html>bad gateway</html>") << false << "";
        QTest::newRow("204 empty") << 204 << QByteArray() << true << "";
    }

    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        m_server->answer(body, status);
        const RestResult r = call([&](auto done) { m_client->get("/x", this, done); });
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.status, status);
        QCOMPARE(r.message(), message);
        QCOMPARE(r.errorString.isEmpty(), ok);
    }

    void transportFailure()
    {
        m_base = QStringLiteral("http://127.0.0.1:%1/api").arg(closedPort());
        const RestResult r = call([&](auto done) { m_client->get("/x", this, done); });
        QVERIFY(!r.ok);
        QCOMPARE(r.status, 0);
        QVERIFY(!r.errorString.isEmpty());
        QCOMPARE(m_forcedLogouts, 0);
    }

    void noBrokerSelected()
    {
        m_base.clear();
        const RestResult r = call([&](auto done) { m_client->get("/clients", this, done); });
        QVERIFY(!r.ok);
        QCOMPARE(r.errorString, QStringLiteral("No broker selected"));
        QCOMPARE(m_server->requestCount(), 0);
    }

    void answersAreAlwaysAsynchronous()
    {
        m_base.clear();
        bool called = false;
        m_client->get("/clients", this, [&](const RestResult &) { called = true; });
        QVERIFY(!called);
        QTRY_VERIFY(called);
    }

    void sessionRule_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("logout");
        QTest::newRow("403 clients") << "/clients" << 403 << true;
        QTest::newRow("401 clients") << "/clients" << 401 << true;
        QTest::newRow("401 login") << "/auth/login" << 401 << false;
        QTest::newRow("403 login") << "/auth/login" << 403 << false;
        QTest::newRow("401 public") << "/public/notifications" << 401 << false;
        QTest::newRow("401 logout") << "/auth/logout" << 401 << true;
        QTest::newRow("500 clients") << "/clients" << 500 << false;
        QTest::newRow("404 clients") << "/clients" << 404 << false;
    }

    void sessionRule()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(bool, logout);
        m_server->answer(R"({"success":false,"message":"Denied"})", status);
        const RestResult r = call([&](auto done) { m_client->get(path, this, done); });
        QCOMPARE(r.status, status);
        QCOMPARE(r.message(), QStringLiteral("Denied")); // the caller still hears the error
        QCOMPARE(m_forcedLogouts, logout ? 1 : 0);
        QCOMPARE(m_client->forcedLogoutTriggered(), logout);
    }

    void rejectionEndsOnlyTheSessionItWasSentWith_data()
    {
        QTest::addColumn<QString>("sentWith");
        QTest::addColumn<QString>("inUseAtAnswer");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("logout");
        QTest::newRow("same session, 403") << "tok-a"
                                           << "tok-a" << 403 << true;
        QTest::newRow("same session, 401") << "tok-a"
                                           << "tok-a" << 401 << true;
        QTest::newRow("no token before and after") << ""
                                                   << "" << 401 << true;
        QTest::newRow("signed out meanwhile") << "tok-a"
                                              << "" << 403 << false;
        QTest::newRow("another user signed in meanwhile") << "tok-a"
                                                          << "tok-b" << 403 << false;
        // A request sent after a sign-out, answered once the next user is in.
        QTest::newRow("sent signed out, next user in") << ""
                                                       << "tok-b" << 401 << false;
    }

    void rejectionEndsOnlyTheSessionItWasSentWith()
    {
        QFETCH(QString, sentWith);
        QFETCH(QString, inUseAtAnswer);
        QFETCH(int, status);
        QFETCH(bool, logout);
        m_server->answer(R"({"success":false,"message":"Denied"})", status, 150);
        m_token = sentWith;
        std::optional<RestResult> result;
        m_client->get("/trader/watchlist/db", this, [&](const RestResult &r) { result = r; });
        QTRY_COMPARE(m_server->requestCount(), 1);
        m_token = inUseAtAnswer;
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->status, status);
        QCOMPARE(result->message(), QStringLiteral("Denied")); // the caller still hears the answer
        QCOMPARE(result->sessionChanged, sentWith != inUseAtAnswer);
        QCOMPARE(m_forcedLogouts, logout ? 1 : 0);
        QCOMPARE(m_client->forcedLogoutTriggered(), logout);
    }

    void postJsonSendsTheBytesAsGiven()
    {
        m_server->answer(R"({"success":true})");
        const QByteArray bytes(R"({"b":1,"a":[true,null],"c":"x"})");
        const RestResult r = call([&](auto done) { m_client->postJson("/manual-trade/execute", bytes, this, done); });
        QVERIFY(r.ok);
        const LoopbackRequest sent = m_server->requests().first();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.body, bytes);
        QCOMPARE(sent.headers.value("content-type"), QByteArray("application/json"));
    }

    void simultaneousRejectionsLogOutOnce()
    {
        m_server->answer(R"({"success":false})", 403);
        int answered = 0;
        for (int i = 0; i < 6; ++i)
            m_client->get(RestClient::path(u"/clients/%1", i), this, [&](const RestResult &r) {
                QCOMPARE(r.status, 403);
                ++answered;
            });
        QTRY_COMPARE(answered, 6);
        QCOMPARE(m_forcedLogouts, 1);

        // Later rejections in the same run do not ask again.
        call([&](auto done) { m_client->get("/positions", this, done); });
        QCOMPARE(m_forcedLogouts, 1);
    }

    void deadContextDropsTheAnswer()
    {
        m_server->answer(R"({"success":false})", 403);
        auto context = std::make_unique<QObject>();
        bool called = false;
        m_client->get("/clients", context.get(), [&](const RestResult &) { called = true; });
        context.reset();
        QTRY_COMPARE(m_forcedLogouts, 1); // the session rule still applies, and the answer was handled
        QVERIFY(!called);
    }

    void destroyedClientAnswersNothing()
    {
        m_server->setHandler([](const LoopbackRequest &) { return LoopbackResponse{200, "{}", 200}; });
        bool called = false;
        m_client->get("/slow", this, [&](const RestResult &) { called = true; });
        QTRY_COMPARE(m_server->requestCount(), 1);
        m_client.reset();
        // A second client's answer, as slow as the first one would have been, marks the time it would have come.
        init();
        m_server->setHandler([](const LoopbackRequest &) { return LoopbackResponse{200, "{}", 200}; });
        QVERIFY(call([&](auto done) { m_client->get("/slow", this, done); }).ok);
        QVERIFY(!called);
    }

    void invalidBaseAddress()
    {
        m_base = QStringLiteral("ftp://127.0.0.1/api");
        const RestResult r = call([&](auto done) { m_client->get("/x", this, done); });
        QCOMPARE(r.errorString, QStringLiteral("Invalid server address"));
    }
};

QTEST_GUILESS_MAIN(RestClientTest)
#include "tst_restclient.moc"
