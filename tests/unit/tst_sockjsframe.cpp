// SockJS frames as they arrive from servers: frame types, JSON-escaped message arrays, send encoding, URLs.
#include "net/live/sockjsclient.h"
#include "net/live/sockjsframe.h"
#include "net/live/sockjswebsocket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

// Runs table-driven checks on parseSockJsFrame, SockJsArrayReader, encodeSockJsMessage and the URL
// helpers of the SockJS clients. A `_data` slot fills rows, and the slot of the same name runs
// once per row, fetching columns by name, so the names in both must agree. The array rows serve
// two readers, one that copies messages out and one that decodes over the frame's own buffer. The
// metatype declaration lets the enum be a column type.
Q_DECLARE_METATYPE(SockJsFrameType)

namespace {

// Takes the literal's length from its array type, so a NUL inside it survives; N - 1 drops just
// the terminator the compiler adds. A plain QByteArray(const char *) would stop at the first NUL.
template <size_t N>
QByteArray B(const char (&s)[N])
{
    return QByteArray(s, qsizetype(N - 1));
}

} // namespace

class TestSockJsFrame : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void frameTypes_data();
    void frameTypes();
    void arrays_data();
    void arrays();
    void arraysDecodedInPlace_data();
    void arraysDecodedInPlace();
    void sendEncodingRoundTrips_data();
    void sendEncodingRoundTrips();
    void sessionUrls();
};

// Rows that are not close frames expect code 0 and an empty reason, so the parser must leave those
// fields at their defaults.
void TestSockJsFrame::frameTypes_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<SockJsFrameType>("type");
    QTest::addColumn<int>("closeCode");
    QTest::addColumn<QByteArray>("closeReason");

    QTest::newRow("open") << B("o") << SockJsFrameType::Open << 0 << QByteArray();
    QTest::newRow("heart-beat") << B("h") << SockJsFrameType::Heartbeat << 0 << QByteArray();
    // 2048 times 'h' in one piece still counts as a single heart-beat, so bytes after the type
    // letter must not make it invalid.
    QTest::newRow("streaming prelude") << QByteArray(2048, 'h') << SockJsFrameType::Heartbeat << 0 << QByteArray();
    QTest::newRow("array") << B("a[\"x\"]") << SockJsFrameType::Messages << 0 << QByteArray();
    QTest::newRow("single message") << B("m\"x\"") << SockJsFrameType::Message << 0 << QByteArray();
    QTest::newRow("close") << B("c[3000,\"Go away!\"]") << SockJsFrameType::Close << 3000 << QByteArray("Go away!");
    QTest::newRow("close with blanks") << B("c[ 2010 , \"Another connection still open\" ]") << SockJsFrameType::Close
                                       << 2010 << QByteArray("Another connection still open");
    QTest::newRow("close escaped reason")
        << B("c[1002,\"a\\\"b\\u00e9\"]") << SockJsFrameType::Close << 1002 << QByteArray("a\"b\xc3\xa9");
    QTest::newRow("close without reason") << B("c[1000]") << SockJsFrameType::Close << 1000 << QByteArray();
    QTest::newRow("close garbage") << B("c[abc]") << SockJsFrameType::Invalid << 0 << QByteArray();
    // The code 3000 is readable here, yet the row expects 0: a frame that turns out invalid must
    // not leave a half-parsed code behind.
    QTest::newRow("close unterminated") << B("c[3000,\"x\"") << SockJsFrameType::Invalid << 0 << QByteArray();
    QTest::newRow("empty") << QByteArray() << SockJsFrameType::Invalid << 0 << QByteArray();
    QTest::newRow("unknown letter") << B("x[]") << SockJsFrameType::Invalid << 0 << QByteArray();
}

void TestSockJsFrame::frameTypes()
{
    QFETCH(QByteArray, frame);
    const SockJsFrame f = parseSockJsFrame(frame);
    QTEST(f.type, "type");
    QTEST(f.closeCode, "closeCode");
    QTEST(f.closeReason, "closeReason");
}

// Shared by arrays() and arraysDecodedInPlace(), so a row added here is run against both readers.
void TestSockJsFrame::arrays_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QList<QByteArray>>("messages");
    QTest::addColumn<bool>("ok");

    using L = QList<QByteArray>;
    QTest::newRow("two") << B("[\"a\",\"b\"]") << L{"a", "b"} << true;
    QTest::newRow("empty") << B("[]") << L{} << true;
    QTest::newRow("blanks") << B(" [ \"a\" ,\n\"b\" ] ") << L{"a", "b"} << true;
    // The STOMP NUL and line ends arrive JSON-escaped inside the strings.
    QTest::newRow("stomp frame") << B("[\"MESSAGE\\nsubscription:sub-0\\n\\n{\\\"a\\\":1}\\u0000\"]")
                                 << L{B("MESSAGE\nsubscription:sub-0\n\n{\"a\":1}\0")} << true;
    QTest::newRow("stomp heart-beat") << B("[\"\\n\"]") << L{"\n"} << true;
    QTest::newRow("simple escapes") << B("[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"]") << L{"\"\\/\b\f\n\r\t"} << true;
    QTest::newRow("unicode escapes") << B("[\"\\u20b9 \\u00e9\\u2028\"]") << L{"\xe2\x82\xb9 \xc3\xa9\xe2\x80\xa8"}
                                     << true;
    QTest::newRow("raw utf-8 passes") << QByteArray("[\"\xe2\x82\xb9\"]") << L{"\xe2\x82\xb9"} << true;
    // The two halves join into one code point: 0x10000 + (0x3d << 10) + 0x200 = 0x1f600, four
    // bytes in UTF-8.
    QTest::newRow("surrogate pair") << B("[\"\\ud83d\\ude00\"]") << L{"\xf0\x9f\x98\x80"} << true;
    // Half a pair becomes U+FFFD (ef bf bd) instead of failing the array, and the 'x' after it is
    // kept.
    QTest::newRow("lone high surrogate") << B("[\"\\ud83dx\"]") << L{"\xef\xbf\xbdx"} << true;
    QTest::newRow("lone low surrogate") << B("[\"\\ude00\"]") << L{"\xef\xbf\xbd"} << true;
    // In this row and the next, "a" is well formed but still not expected in the result. The
    // reader therefore has to check what follows an element before it hands that element out.
    QTest::newRow("unterminated array") << B("[\"a\"") << L{} << false;
    QTest::newRow("trailing comma") << B("[\"a\",]") << L{} << false;
    QTest::newRow("number element") << B("[1]") << L{} << false;
    QTest::newRow("garbage after") << B("[\"a\"]x") << L{} << false;
    QTest::newRow("bad escape") << B("[\"\\x\"]") << L{} << false;
    QTest::newRow("short unicode escape") << B("[\"\\u12\"]") << L{} << false;
    QTest::newRow("raw control character") << B("[\"a\nb\"]") << L{} << false;
    QTest::newRow("not an array") << B("\"a\"") << L{} << false;
}

void TestSockJsFrame::arrays()
{
    QFETCH(QByteArray, json);
    QFETCH(QList<QByteArray>, messages);
    QFETCH(bool, ok);

    SockJsArrayReader reader(json);
    QList<QByteArray> got;
    QByteArray scratch;
    // next() returns false both at the end of the array and on an error; failed() tells the two
    // apart.
    while (reader.next(scratch))
        got.append(scratch);
    QCOMPARE(!reader.failed(), ok);
    QCOMPARE(got, messages);
}

void TestSockJsFrame::arraysDecodedInPlace_data()
{
    arrays_data();
}

void TestSockJsFrame::arraysDecodedInPlace()
{
    // The receivers decode over the frame's own bytes: the same messages and verdicts as the copying reader.
    QFETCH(QByteArray, json);
    QFETCH(QList<QByteArray>, messages);
    QFETCH(bool, ok);

    // The copy shares its bytes with json until the non-const data() below detaches it, so
    // decoding in place cannot change the fetched test value.
    QByteArray frame = json;
    SockJsArrayReader reader(frame.data(), frame.size());
    QList<QByteArray> got;
    QByteArrayView message;
    // The view is turned into an owned array at once, so the collected messages do not depend on
    // the buffer being decoded.
    while (reader.next(message))
        got.append(message.toByteArray());
    QCOMPARE(!reader.failed(), ok);
    QCOMPARE(got, messages);
}

void TestSockJsFrame::sendEncodingRoundTrips_data()
{
    QTest::addColumn<QByteArray>("message");
    // The closing \0 is part of the message, as B() keeps it, so the encoder has to carry a NUL
    // through JSON.
    QTest::newRow("subscribe frame") << B("SUBSCRIBE\nid:sub-0\ndestination:/topic/ticks\n\n\0");
    QTest::newRow("quotes and backslashes") << B("a\"b\\c");
    QTest::newRow("control characters") << B("\x01\x1f\t\r\n");
    QTest::newRow("utf-8") << QByteArray("\xe2\x82\xb9 1,23,456");
}

void TestSockJsFrame::sendEncodingRoundTrips()
{
    QFETCH(QByteArray, message);
    const QByteArray encoded = encodeSockJsMessage(message);
    // Any JSON reader (the server's) gets the same string back…
    const QJsonArray array = QJsonDocument::fromJson(encoded).array();
    // One message is sent as a JSON array holding one string.
    QCOMPARE(array.size(), 1);
    QCOMPARE(array.at(0).toString().toUtf8(), message);
    // … and so does ours.
    SockJsArrayReader reader(encoded);
    QByteArray back;
    QVERIFY(reader.next(back));
    QCOMPARE(back, message);
}

void TestSockJsFrame::sessionUrls()
{
    // The endpoint ends in a slash; the expected URL shows that it must not be doubled before the
    // server id.
    const QUrl endpoint(QStringLiteral("https://broker.example/demo1/ws/"));
    const QUrl url = SockJsClient::sessionUrl(endpoint, QStringLiteral("042"), QStringLiteral("abcd1234"),
                                              QStringLiteral("xhr_streaming"));
    QCOMPARE(url.toString(), QStringLiteral("https://broker.example/demo1/ws/042/abcd1234/xhr_streaming"));
    QCOMPARE(SockJsWebSocket::webSocketUrl(url).scheme(), QStringLiteral("wss"));
    QCOMPARE(SockJsWebSocket::webSocketUrl(QUrl(QStringLiteral("http://h/x"))).scheme(), QStringLiteral("ws"));

    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString session = SockJsClient::randomSessionId();
        QCOMPARE(session.size(), 8);
        QVERIFY(!session.contains(QLatin1Char('.')));
        seen.insert(session);
        const QString server = SockJsClient::randomServerId();
        QCOMPARE(server.size(), 3);
        QVERIFY(server.toInt() >= 0 && server.toInt() <= 999);
    }
    // At least 46 of the 50 ids must differ, which leaves room for a few chance repeats.
    QVERIFY(seen.size() > 45); // fresh per attempt
}

// Needs no GUI: the macro starts a QCoreApplication. The moc include below is required because the
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestSockJsFrame)
#include "tst_sockjsframe.moc"
