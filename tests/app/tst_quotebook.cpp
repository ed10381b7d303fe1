// The quote book: tolerant reading of quote bodies straight from their bytes (against the model's reader),
// one read per live message shared by every listener, and the reference counts behind /market/subscribe and
// /market/unsubscribe.

#include "app/trading/quotebook.h"
#include "model/tick.h"
#include "net/live/livechannel.h"
#include "net/live/livetransport.h"
#include "net/live/stompframe.h"
#include "net/rest/restclient.h"

#include "loopbackserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

namespace {

/// Plays the server of the live channel: the test feeds it frames.
class FakeTransport : public LiveTransport
{
public:
    // Does nothing, so the connection stays pending until the test calls serverOpen().
    void open(const QUrl &) override { }
    void send(const QByteArray &message) override { sent.append(message); }
    // Drops the sink before the deferred delete, so nothing reported after shutdown can reach a
    // channel that has let go of the transport. The object frees itself on a later turn of the
    // event loop.
    void shutdown(bool) override
    {
        setSink(nullptr);
        deleteLater();
    }
    QString transportName() const override { return QStringLiteral("fake"); }
    // Reports activity first and then hands over the bytes whole. One call may carry several
    // frames back to back, and splitting them is left to the receiving side.
    void serverSend(const QByteArray &bytes)
    {
        sink()->transportActivity();
        sink()->transportMessage(bytes);
    }
    void serverOpen() { sink()->transportOpened(); }
    // Reads back what the channel has sent and returns the id of the first SUBSCRIBE frame, or an
    // empty array if there is none yet. The channel picks that id itself, so a test must look it
    // up before it can address a MESSAGE to the subscription.
    QByteArray subscriptionId() const
    {
        for (const QByteArray &bytes : sent) {
            StompFrameView f;
            // A message that does not parse to a whole frame is passed over, and its view is not
            // looked at. The id is copied out because the view refers to bytes owned by the list.
            if (parseStompFrame(bytes, StompVersion::V1_2, f).status == StompParseStatus::Frame &&
                f.command == "SUBSCRIBE")
                return f.header("id").toByteArray();
        }
        return {};
    }
    // Messages from the channel in the order they were sent; nothing clears the list.
    QList<QByteArray> sent;
};

// Builds a tick MESSAGE for one subscription. The message-id is the same each time, so two
// messages in a row also show that a repeated id does not suppress the second one.
QByteArray message(const QByteArray &subscription, const QByteArray &body)
{
    return encodeStompFrame(
        "MESSAGE", {{"destination", "/topic/ticks"}, {"subscription", subscription}, {"message-id", "m"}}, body);
}

// The default reply to each request: success without data, enough for the subscribe and
// unsubscribe calls, whose bodies are what the tests look at.
QByteArray envelope()
{
    return R"({"success":true,"message":"ok","data":null})";
}

} // namespace

class TestQuoteBook : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and each data row, so holders, quotes and recorded requests
    // never carry over. The order matters: the base address comes from the running server, and the
    // book is built on the client and the channel.
    void init()
    {
        m_server = std::make_unique<LoopbackServer>();
        m_server->answer(envelope());
        const QString base = m_server->url(QStringLiteral("/api")).toString();
        m_rest = std::make_unique<RestClient>(
            m_network, [base] { return base; }, [] { return QStringLiteral("token"); }, [] {});
        LiveChannelOptions options;
        // The assignment is also the return value, so the fixture and the channel hold the same
        // object. The pointer stays null until the channel asks for a transport, and a later
        // transport would replace it.
        options.transportFactory = [this] { return m_transport = new FakeTransport; };
        m_live = std::make_unique<LiveChannel>([base] { return base; }, [] { return QStringLiteral("Demo"); },
                                               [] { return QStringLiteral("token"); }, options);
        m_book = std::make_unique<QuoteBook>(*m_rest, *m_live);
    }

    // Takes things down in the reverse order of init(), since the book was given references to the
    // client and the channel. The transport pointer is just cleared, because the fixture does not
    // own it.
    void cleanup()
    {
        m_book.reset();
        m_live.reset();
        m_rest.reset();
        m_server.reset();
        m_transport = nullptr;
    }

    // The key column is the token expected in the quote, with 0 meaning that no quote may come
    // out. keyedByToken is true where the "token" member supplied the key and false where
    // "instrumentToken" did.
    void readsTicksAsTheModelReaderDoes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("key");
        QTest::addColumn<bool>("keyedByToken");
        QTest::newRow("every field") << QByteArray(R"({"token":256001,"symbol":"RELIANCE","ltp":2501.5,"bid":2501,
            "ask":2502,"open":2490,"close":2480.25,"high":2510,"low":2485,"change":0.85,
            "timestamp":"2026-01-05T10:15:00.123Z","expiry":"2026-01-29","volume":12})")
                                     << qint64(256001) << true;
        QTest::newRow("numbers as text, blanks around") << QByteArray(R"({"token":"257285","ltp":" 210.5 ",
            "bid":"+209","ask":"2.11e2","change":"-0.4"})")
                                                        << qint64(257285) << true;
        QTest::newRow("unreadable numbers count as 0")
            << QByteArray(R"({"token":5,"ltp":"n/a","bid":null,"ask":true,"open":[1],"change":"x"})") << qint64(5)
            << true;
        QTest::newRow("lastPrice stands in for ltp")
            << QByteArray(R"({"token":6,"lastPrice":"12.5"})") << qint64(6) << true;
        // lastPrice stands first in the body, so a reader that settled for the first price it met
        // would give 1 instead of 2.
        QTest::newRow("ltp wins over lastPrice")
            << QByteArray(R"({"lastPrice":1,"token":7,"ltp":2})") << qint64(7) << true;
        QTest::newRow("instrumentToken only")
            << QByteArray(R"({"instrumentToken":"8","tradingsymbol":"TCS"})") << qint64(8) << false;
        // A null token counts as missing and lets instrumentToken step in. Compare the row with
        // token "abc" below: a token that is present but unreadable blocks the fallback, and there
        // is no quote.
        QTest::newRow("null token falls back to instrumentToken")
            << QByteArray(R"({"token":null,"instrumentToken":9,"ltp":1})") << qint64(9) << false;
        QTest::newRow("fractional token is truncated") << QByteArray(R"({"token":10.7})") << qint64(10) << true;
        QTest::newRow("symbol as a number, escapes in text")
            << QByteArray(R"({"token":11,"symbol":500325,"expiry":"2026\u002d01\u002d29","timestamp":1767600000000})")
            << qint64(11) << true;
        QTest::newRow("timestamp as a list")
            << QByteArray(R"({"token":12,"timestamp":[2026,1,5,10,15,0]})") << qint64(12) << true;
        // Covers multi-byte UTF-8 in text and a price wrapped in no-break spaces, which a trim
        // limited to ASCII blanks would leave in place.
        QTest::newRow("non-ASCII symbol")
            << QByteArray(R"({"token":13,"symbol":"NIFTY ₹","ltp":"\u00a012\u00a0"})") << qint64(13) << true;
        QTest::newRow("no token") << QByteArray(R"({"ltp":5})") << qint64(0) << false;
        QTest::newRow("zero token") << QByteArray(R"({"token":"0","ltp":5})") << qint64(0) << false;
        QTest::newRow("unreadable token, instrumentToken ignored")
            << QByteArray(R"({"token":"abc","instrumentToken":4})") << qint64(0) << false;
        // Valid JSON whose top level is not an object; the token inside the list must not be
        // picked up.
        QTest::newRow("a list is not a quote") << QByteArray(R"([{"token":1}])") << qint64(0) << false;
        QTest::newRow("a number is not a quote") << QByteArray("42") << qint64(0) << false;
    }

    // Reads one body three ways: from the bytes, from the parsed object and through
    // Tick::fromJson. The expected field values come from the last one instead of from the table,
    // so a change in the model's tolerance has to be matched in the byte reader.
    void readsTicksAsTheModelReaderDoes()
    {
        QFETCH(QByteArray, body);
        QFETCH(qint64, key);
        QFETCH(bool, keyedByToken);
        const std::optional<QuoteBook::Quote> fromBytes = QuoteBook::read(body);
        QCOMPARE(fromBytes.has_value(), key != 0);
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        // The list and number rows give no object, so for them the object overload is left out.
        if (doc.isObject())
            QCOMPARE(QuoteBook::read(doc.object()).has_value(), key != 0);
        // Stops before the optionals are dereferenced, as they are empty for these rows.
        if (key == 0)
            return;
        QVERIFY(doc.isObject());
        const std::optional<QuoteBook::Quote> fromJson = QuoteBook::read(doc.object());
        QCOMPARE(fromBytes->tick.token, key);
        QCOMPARE(fromBytes->has(QuoteBook::TokenField), keyedByToken);
        // Both readers must note the same members as present, because merging depends on that set
        // and not on the values.
        QCOMPARE(fromBytes->fields, fromJson->fields);

        // What Tick::fromJson reads from the same body.
        const Tick expected = Tick::fromJson(doc.object());
        const Tick &t = fromBytes->tick;
        QCOMPARE(t.symbol, expected.symbol);
        QCOMPARE(t.ltp, expected.ltp);
        QCOMPARE(t.bid, expected.bid);
        QCOMPARE(t.ask, expected.ask);
        QCOMPARE(t.open, expected.open);
        QCOMPARE(t.close, expected.close);
        QCOMPARE(t.high, expected.high);
        QCOMPARE(t.low, expected.low);
        QCOMPARE(t.change, expected.change);
        QCOMPARE(t.expiry, expected.expiry);
        QCOMPARE(t.time(), expected.time());
        // Two timestamps of different JSON types could still give equal times, for instance when
        // neither can be read, so the type is compared as well.
        QCOMPARE(t.timestamp.type(), expected.timestamp.type());
    }

    // Merges an update that carries token, ltp, bid and ask into a tick that also has a symbol and
    // a close. With the flag true, a bid or ask of 0 leaves the stored price alone; with false,
    // the 0 is written. Members missing from the update stay untouched either way.
    void mergeWritesOnlyTheCarriedMembers()
    {
        Tick stored = Tick::fromJson(QJsonObject{{QStringLiteral("token"), 1},
                                                 {QStringLiteral("symbol"), QStringLiteral("A")},
                                                 {QStringLiteral("ltp"), 10},
                                                 {QStringLiteral("bid"), 9},
                                                 {QStringLiteral("ask"), 11},
                                                 {QStringLiteral("close"), 8}});
        const QuoteBook::Quote update = *QuoteBook::read(QByteArray(R"({"token":1,"ltp":12,"bid":0,"ask":0})"));
        // A copy, so that the second merge below still starts from a bid of 9.
        Tick board = stored;
        update.mergeInto(board, true);
        QCOMPARE(board.ltp, 12.0);
        QCOMPARE(board.bid, 9.0); // a bid of 0 keeps the one above 0
        QCOMPARE(board.ask, 11.0);
        QCOMPARE(board.close, 8.0);
        QCOMPARE(board.symbol, QStringLiteral("A"));
        update.mergeInto(stored, false);
        QCOMPARE(stored.bid, 0.0);
    }

    void brokenBodyIsLoggedAndDropped()
    {
        // The expected warning has to be announced before the call that logs it. Each announcement
        // covers one message, hence the repeat below, and the test fails if the warning never
        // comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to parse message body: ")));
        QVERIFY(!m_book->ingest(QByteArrayView("{\"token\":1,\"ltp\":")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to parse message body: ")));
        // Token 1 is readable before the doubled comma, yet the whole body is refused; no partial
        // quote is taken from it.
        QVERIFY(!m_book->ingest(QByteArrayView("{\"token\":1,,\"ltp\":2}")));
        QVERIFY(m_book->ingest(QByteArrayView("{\"token\":1,\"ltp\":3}")));
        QCOMPARE(m_book->quote(1)->tick.ltp, 3.0);
    }

    // The listeners keep the address of the quote they are handed, not a copy, so equal lists
    // prove that both saw the same stored object.
    void oneReadPerLiveMessageSharedByEveryListener()
    {
        QList<const QuoteBook::Quote *> first, second;
        QObject context;
        const quint64 a = m_book->addListener([&](const QuoteBook::Quote &q) { first.append(&q); }, &context);
        const quint64 b = m_book->addListener([&](const QuoteBook::Quote &q) { second.append(&q); }, &context);
        QVERIFY(m_book->hasListener(a));
        QVERIFY(m_book->isFollowing());
        // Nothing is connected yet, so the registration waits in the channel's queue.
        QCOMPARE(m_live->queuedCount(), 1); // one registration on the channel for every listener

        QTest::ignoreMessage(QtInfoMsg, "WebSocket Connected to: Demo");
        m_live->connect();
        QVERIFY(m_transport);
        m_transport->serverOpen();
        // An open transport is not enough: the channel counts as connected once the CONNECTED
        // frame is in. A heart-beat of 0,0 turns beats off in both directions, so no timer
        // disturbs the test.
        m_transport->serverSend(encodeStompFrame("CONNECTED", {{"version", "1.2"}, {"heart-beat", "0,0"}}));
        QVERIFY(m_live->isConnected());
        const QByteArray sub = m_transport->subscriptionId();
        QVERIFY(!sub.isEmpty());

        // Two frames in one transport message must still give two separate notifications.
        m_transport->serverSend(message(sub, R"({"token":21,"ltp":100.5,"symbol":"INFY"})") +
                                message(sub, R"({"token":22,"ltp":7})"));
        QCOMPARE(first.size(), 2);
        QCOMPARE(second, first); // the same stored quote, read once
        // The address noted for token 21 is still the stored one after token 22 was added.
        QCOMPARE(first[0], m_book->quote(21));
        QCOMPARE(m_book->quote(21)->tick.symbol, QStringLiteral("INFY"));
        QCOMPARE(m_book->size(), 2);

        // The newest message replaces the quote of its token.
        m_transport->serverSend(message(sub, R"({"token":21,"ltp":101})"));
        QCOMPARE(m_book->quote(21)->tick.ltp, 101.0);
        QCOMPARE(m_book->quote(21)->tick.symbol, QString()); // the newest message had none

        // The channel's registration goes with the last listener.
        m_book->removeListener(a);
        QVERIFY(m_book->isFollowing());
        m_book->removeListener(b);
        QVERIFY(!m_book->isFollowing());
        QCOMPARE(m_live->listenerCount(QStringLiteral("/topic/ticks")), 0);
    }

    // Holder counts change at once, requests follow later. Recorded requests pile up per path, so
    // index 1 is the second request of its kind. Token 2 goes through 1, 2, 1 and 0 holders, and
    // it is unsubscribed only at the last step.
    void holdersAreCountedPerToken()
    {
        // Needed for the releases below: without a live session no unsubscribe request is sent.
        connectLive();
        m_book->acquire({1, 2, 2});
        QTRY_COMPARE(requests("/api/market/subscribe").size(), 1);
        QCOMPARE(tokensOf(requests("/api/market/subscribe")[0]), (QList<qint64>{1, 2}));
        QCOMPARE(m_book->holders(2), 1); // repeats in one call count once

        m_book->acquire({2, 3});
        QTRY_COMPARE(requests("/api/market/subscribe").size(), 2);
        QCOMPARE(tokensOf(requests("/api/market/subscribe")[1]), QList<qint64>{3}); // only the new one
        QCOMPARE(m_book->holders(2), 2);

        // Asking again on purpose goes out even for held tokens.
        m_book->acquire({4}, {2, 4});
        QTRY_COMPARE(requests("/api/market/subscribe").size(), 3);
        QCOMPARE(tokensOf(requests("/api/market/subscribe")[2]), (QList<qint64>{2, 4}));

        // 2 keeps one holder; 1 and 3 lose their last one and go in one request.
        m_book->release({1, 2, 3});
        QCOMPARE(m_book->holders(2), 1);
        QTRY_COMPARE(requests("/api/market/unsubscribe").size(), 1);
        QList<qint64> gone = tokensOf(requests("/api/market/unsubscribe")[0]);
        // Sorted because the order of tokens within an unsubscribe request is not part of what is
        // checked.
        std::sort(gone.begin(), gone.end());
        QCOMPARE(gone, (QList<qint64>{1, 3}));

        // Released and taken again before the request left: nothing is unsubscribed.
        m_book->release({4});
        m_book->acquire({4});
        m_book->release({2});
        QTRY_COMPARE(requests("/api/market/unsubscribe").size(), 2);
        QCOMPARE(tokensOf(requests("/api/market/unsubscribe")[1]), QList<qint64>{2});
        QCOMPARE(m_book->heldTokens(), QList<qint64>{4});
    }

    void reconnectionAsksForEveryHeldToken()
    {
        m_book->acquire({5, 6});
        QTRY_COMPARE(requests("/api/market/subscribe").size(), 1);
        // Emits the channel's signal by hand, so the book's reaction is tested without a real
        // connection.
        Q_EMIT m_live->wsConnected();
        QTRY_COMPARE(requests("/api/market/subscribe").size(), 2);
        QList<qint64> again = tokensOf(requests("/api/market/subscribe")[1]);
        std::sort(again.begin(), again.end());
        QCOMPARE(again, (QList<qint64>{5, 6}));
    }

    void nothingIsUnsubscribedWithoutALiveSession()
    {
        // Signed out: the channel is closed, and a request would go without a session.
        m_book->acquire({7});
        QTRY_COMPARE(requests("/api/market/subscribe").size(), 1);
        m_book->release({7});
        QCOMPARE(m_book->holders(7), 0);
        // Runs the event loop for a while, so an unsubscribe request that had been queued would
        // have time to arrive. Checking at once would prove nothing.
        QTest::qWait(50);
        QCOMPARE(requests("/api/market/unsubscribe").size(), 0);
    }

private:
    // Takes the channel to the connected state, relying on connect() to create the transport
    // before it returns. A failed QVERIFY here marks the test as failed but returns only from this
    // helper.
    void connectLive()
    {
        QTest::ignoreMessage(QtInfoMsg, "WebSocket Connected to: Demo");
        m_live->connect();
        m_transport->serverOpen();
        m_transport->serverSend(encodeStompFrame("CONNECTED", {{"version", "1.2"}, {"heart-beat", "0,0"}}));
        QVERIFY(m_live->isConnected());
    }
    // Picks the recorded POSTs to one exact path, including the /api prefix, in the order they are
    // recorded.
    QList<LoopbackRequest> requests(const QByteArray &path) const
    {
        QList<LoopbackRequest> out;
        for (const LoopbackRequest &r : m_server->requests()) {
            if (r.method == "POST" && r.path() == path)
                out.append(r);
        }
        return out;
    }
    // Keeps the order of the "tokens" array. A body without such an array gives an empty list,
    // which then fails the comparison in the test.
    static QList<qint64> tokensOf(const LoopbackRequest &r)
    {
        QList<qint64> out;
        for (const QJsonValue &v : QJsonDocument::fromJson(r.body).object().value(QStringLiteral("tokens")).toArray())
            out.append(v.toInteger());
        return out;
    }

    // Shared by all tests of the run. Being declared first, it is destroyed after the client that
    // refers to it.
    QNetworkAccessManager m_network;
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<RestClient> m_rest;
    std::unique_ptr<LiveChannel> m_live;
    std::unique_ptr<QuoteBook> m_book;
    // Not owned; valid only while the channel keeps its transport.
    FakeTransport *m_transport = nullptr;
};

// Runs on a QCoreApplication: the tests need an event loop for sockets and timers, but no display.
// The moc include below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestQuoteBook)
#include "tst_quotebook.moc"
