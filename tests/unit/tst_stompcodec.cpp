// STOMP 1.2 frame reading and writing: escaping, content-length, NUL, EOL forms, split and packed frames.
#include "net/live/stompconnection.h"
#include "net/live/stompdecoder.h"
#include "net/live/stompframe.h"

#include <QTest>

using Headers = QList<QPair<QByteArray, QByteArray>>;
// Lets the enums be used as QTest column types and be fetched back with QFETCH.
Q_DECLARE_METATYPE(StompVersion)
Q_DECLARE_METATYPE(StompParseStatus)

namespace {

// Owning copy of a parsed frame, so that frames can be kept and compared after the parser's
// buffers have moved on. Equality also covers header order and repeated headers.
struct Decoded
{
    QByteArray command;
    Headers headers;
    QByteArray body;
    bool operator==(const Decoded &o) const { return command == o.command && headers == o.headers && body == o.body; }
};

// Turns the views for the command, names, values and body into owned bytes.
Decoded copy(const StompFrameView &f)
{
    Decoded d{f.command.toByteArray(), {}, f.body.toByteArray()};
    for (const auto &h : f.headers)
        d.headers.append({h.name.toByteArray(), h.value.toByteArray()});
    return d;
}

// Feeds the pieces and collects frames; heart-beats are counted.
QList<Decoded> decodeAll(const QList<QByteArray> &pieces, int *heartbeats = nullptr, bool *ok = nullptr)
{
    // One decoder takes all the pieces, so a frame begun in one piece can be finished by a later
    // one.
    StompDecoder decoder;
    QList<Decoded> frames;
    int beats = 0;
    bool good = true;
    for (const QByteArray &piece : pieces) {
        good = decoder.feed(
            piece,
            [&](const StompFrameView &f) {
                frames.append(copy(f));
                return true;
            },
            [&] {
                ++beats;
                return true;
            });
        // Stops at the first failed feed; frames collected before it are still returned.
        if (!good)
            break;
    }
    // Both out parameters are optional and are written only when the caller passed a pointer.
    if (heartbeats)
        *heartbeats = beats;
    if (ok)
        *ok = good;
    return frames;
}

// Keeps the NUL that ends a STOMP frame when it is written in the literal; only the compiler's own
// terminator is dropped.
template <size_t N>
QByteArray B(const char (&s)[N])
{
    return QByteArray(s, qsizetype(N - 1));
}

const QByteArray kRupee = QByteArray("\xe2\x82\xb9"); // "₹", three octets

} // namespace

// Covers the codec from the inside out. parse() drives parseStompFrame on a single buffer, the
// split, packed and oversized tests go through StompDecoder, which has to buffer between feeds,
// and the encode tests check the writer and then feed its output back to the parser. Heart-beat
// negotiation is plain arithmetic and needs no connection.
class TestStompCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void splitAtEveryByte();
    void severalFramesInOneMessage();
    void oversizedFrameIsRefused();
    void encode_data();
    void encode();
    void roundTripEscapes();
    void heartbeatNegotiation_data();
    void heartbeatNegotiation();
};

// In the consumed column, -1 stands for the whole input. For Error rows nothing after the status
// is compared.
void TestStompCodec::parse_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<StompVersion>("version");
    QTest::addColumn<StompParseStatus>("status");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<Headers>("headers");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("consumed");

    const auto V12 = StompVersion::V1_2;
    const auto Frame = StompParseStatus::Frame;
    const auto NeedMore = StompParseStatus::NeedMore;
    const auto Error = StompParseStatus::Error;
    const QByteArray msg = B("MESSAGE\ndestination:/topic/ticks\nsubscription:sub-0\n\n{\"a\":1}\0");

    QTest::newRow("lf") << msg << V12 << Frame << QByteArray("MESSAGE")
                        << Headers{{"destination", "/topic/ticks"}, {"subscription", "sub-0"}}
                        << QByteArray("{\"a\":1}") << int(msg.size());
    // The CR belongs to the line end, so it must not show up in values, but it does count in
    // consumed.
    const QByteArray crlf = B("MESSAGE\r\ndestination:/x\r\n\r\nbody\0");
    QTest::newRow("crlf") << crlf << V12 << Frame << QByteArray("MESSAGE") << Headers{{"destination", "/x"}}
                          << QByteArray("body") << int(crlf.size());
    // Consumed is 8 for the command line, 13 for the header line, 1 for the blank line and 1 for
    // the NUL: 23. The line end and "MESS" stay for the next call.
    QTest::newRow("trailing bytes stay") << B("RECEIPT\nreceipt-id:1\n\n\0\nMESS") << V12 << Frame
                                         << QByteArray("RECEIPT") << Headers{{"receipt-id", "1"}} << QByteArray() << 23;
    QTest::newRow("escapes") << B("MESSAGE\nk\\cey:a\\cb\\nc\\\\d\\re\n\n\0") << V12 << Frame << QByteArray("MESSAGE")
                             << Headers{{"k:ey", "a:b\nc\\d\re"}} << QByteArray() << -1;
    // STOMP exempts CONNECTED from escaping, so "a\cb" stays as four characters even when the
    // version is 1.2.
    QTest::newRow("CONNECTED is never unescaped")
        << B("CONNECTED\nversion:1.2\nserver:a\\cb\n\n\0") << V12 << Frame << QByteArray("CONNECTED")
        << Headers{{"version", "1.2"}, {"server", "a\\cb"}} << QByteArray() << -1;
    QTest::newRow("1.0 has no escapes") << B("MESSAGE\nk:a\\tb\n\n\0") << StompVersion::V1_0 << Frame
                                        << QByteArray("MESSAGE") << Headers{{"k", "a\\tb"}} << QByteArray() << -1;
    // The same bytes as the 1.0 row above: there the backslash is plain text, here \t is not a
    // defined escape and the frame is refused.
    QTest::newRow("undefined escape") << B("MESSAGE\nk:a\\tb\n\n\0") << V12 << Error << QByteArray() << Headers{}
                                      << QByteArray() << 0;
    // The \r escape exists only from version 1.2 on.
    QTest::newRow("\\r is not 1.1") << B("MESSAGE\nk:a\\rb\n\n\0") << StompVersion::V1_1 << Error << QByteArray()
                                    << Headers{} << QByteArray() << 0;
    // The backslash is the last character of the line, so there is nothing left for it to escape.
    QTest::newRow("escape at end") << B("MESSAGE\nk:a\\\n\n\0") << V12 << Error << QByteArray() << Headers{}
                                   << QByteArray() << 0;
    QTest::newRow("repeated header keeps both, first wins on lookup")
        << B("MESSAGE\nk:1\nk:2\n\n\0") << V12 << Frame << QByteArray("MESSAGE") << Headers{{"k", "1"}, {"k", "2"}}
        << QByteArray() << -1;
    // Only the first colon separates name and value; later ones belong to the value.
    QTest::newRow("empty value and colon in value")
        << B("MESSAGE\nempty:\nurl:http://x\n\n\0") << V12 << Frame << QByteArray("MESSAGE")
        << Headers{{"empty", ""}, {"url", "http://x"}} << QByteArray() << -1;

    // content-length counts octets; the body may hold NULs and multibyte characters.
    const QByteArray body = kRupee + B("1,23,456\0tail");
    // The body is 16 octets: 3 for the rupee sign, 8 for "1,23,456", the NUL and 4 for "tail".
    // Counting characters would give 14 and searching for the first NUL would cut off the tail.
    const QByteArray withLength =
        "MESSAGE\ncontent-length:" + QByteArray::number(body.size()) + "\n\n" + body + QByteArray(1, '\0');
    QTest::newRow("content-length multibyte with NUL")
        << withLength << V12 << Frame << QByteArray("MESSAGE")
        << Headers{{"content-length", QByteArray::number(body.size())}} << body << int(withLength.size());
    // After two octets the parser must find the terminating NUL, but finds 'c'.
    QTest::newRow("content-length too short")
        << B("MESSAGE\ncontent-length:2\n\nabc\0") << V12 << Error << QByteArray() << Headers{} << QByteArray() << 0;
    // Only three octets have come, and the NUL is one of them: within the stated length it is
    // body, not the end of the frame.
    QTest::newRow("content-length waits for its octets")
        << B("MESSAGE\ncontent-length:5\n\nab\0") << V12 << NeedMore << QByteArray() << Headers{} << QByteArray() << 0;
    QTest::newRow("content-length not a number")
        << B("MESSAGE\ncontent-length:-1\n\n\0") << V12 << Error << QByteArray() << Headers{} << QByteArray() << 0;
    // Without content-length only a NUL ends the body, so more data may still follow.
    QTest::newRow("no NUL yet") << QByteArray("MESSAGE\nk:v\n\nbody") << V12 << NeedMore << QByteArray() << Headers{}
                                << QByteArray() << 0;
    QTest::newRow("inside headers") << QByteArray("MESSAGE\nk:v") << V12 << NeedMore << QByteArray() << Headers{}
                                    << QByteArray() << 0;
    QTest::newRow("inside command") << QByteArray("MESS") << V12 << NeedMore << QByteArray() << Headers{}
                                    << QByteArray() << 0;
    QTest::newRow("header without colon")
        << B("MESSAGE\nnocolon\n\n\0") << V12 << Error << QByteArray() << Headers{} << QByteArray() << 0;
    QTest::newRow("lower-case command") << B("message\n\n\0") << V12 << Error << QByteArray() << Headers{}
                                        << QByteArray() << 0;
    // A line end before a frame is a heart-beat of its own; just that byte is consumed and
    // "MESSAGE" stays for the next call.
    QTest::newRow("heart-beat lf") << QByteArray("\nMESSAGE") << V12 << StompParseStatus::Heartbeat << QByteArray()
                                   << Headers{} << QByteArray() << 1;
    QTest::newRow("heart-beat crlf") << QByteArray("\r\n") << V12 << StompParseStatus::Heartbeat << QByteArray()
                                     << Headers{} << QByteArray() << 2;
    // A lone CR may be the first half of a CRLF, so nothing is consumed until the next byte is
    // known.
    QTest::newRow("half a crlf") << QByteArray("\r") << V12 << NeedMore << QByteArray() << Headers{} << QByteArray()
                                 << 0;
}

void TestStompCodec::parse()
{
    QFETCH(QByteArray, input);
    QFETCH(StompVersion, version);
    QFETCH(StompParseStatus, status);

    StompFrameView frame;
    const StompParseResult r = parseStompFrame(input, version, frame);
    QCOMPARE(r.status, status);
    if (status == StompParseStatus::Error) {
        QVERIFY(r.error);
        return;
    }
    QFETCH(int, consumed);
    // Also checked for NeedMore, which must consume nothing, and for Heartbeat, which takes just
    // its line end.
    QCOMPARE(int(r.consumed), consumed < 0 ? int(input.size()) : consumed);
    if (status != StompParseStatus::Frame)
        return;
    const Decoded d = copy(frame);
    QTEST(d.command, "command");
    QTEST(d.headers, "headers");
    QTEST(d.body, "body");
    // Runs only for the row with this exact name; if the row is renamed, the lookup check is
    // silently skipped.
    if (QTest::currentDataTag() == QByteArray("repeated header keeps both, first wins on lookup"))
        QCOMPARE(frame.header("k").toByteArray(), QByteArray("1"));
}

void TestStompCodec::splitAtEveryByte()
{
    // Two frames and heart-beats in every EOL form; split into two pieces at each position, then bytewise.
    const QByteArray body = kRupee + B("\0x");
    const QByteArray stream = QByteArray("\r\n") +
        "MESSAGE\r\nsubscription:sub-1\r\ncontent-length:" + QByteArray::number(body.size()) + "\r\n\r\n" + body +
        QByteArray(1, '\0') + "\n\n" + B("MESSAGE\nsubscription:sub-2\nk:a\\cb\n\n{}\0\n");
    int beats = 0;
    const QList<Decoded> whole = decodeAll({stream}, &beats);
    QCOMPARE(whole.size(), 2);
    QCOMPARE(whole[0].body, body);
    QCOMPARE(whole[1].headers.last(), (QPair<QByteArray, QByteArray>("k", "a:b")));
    // One from the leading CRLF, two from the line ends between the frames and one from the last:
    // four.
    QCOMPARE(beats, 4);

    // Cuts at 0 and at the full size are included, so an empty first or second piece is covered as
    // well.
    for (int cut = 0; cut <= stream.size(); ++cut) {
        int splitBeats = 0;
        const QList<Decoded> split = decodeAll({stream.left(cut), stream.mid(cut)}, &splitBeats);
        QVERIFY2(split == whole, qPrintable(QStringLiteral("cut at %1").arg(cut)));
        // Cut 1 falls inside the leading CRLF; taking its halves for two line ends would give five
        // beats.
        QCOMPARE(splitBeats, beats);
    }
    // The hardest split: one octet per feed, which also breaks up the rupee sign, the escape and
    // the content-length digits.
    QList<QByteArray> bytes;
    for (char c : stream)
        bytes.append(QByteArray(1, c));
    QVERIFY(decodeAll(bytes) == whole);
}

void TestStompCodec::severalFramesInOneMessage()
{
    QByteArray packed;
    for (int i = 0; i < 50; ++i)
        packed += "MESSAGE\nsubscription:sub-0\n\n{\"i\":" + QByteArray::number(i) + "}" + QByteArray(1, '\0');
    // The first 27 frames take 10 * 36 + 17 * 37 = 989 bytes, so the cut at 1000 falls inside the
    // header name of the 28th. The decoder has to deliver the finished frames, keep the rest and
    // go on with it.
    const QList<Decoded> frames = decodeAll({packed.left(1000), packed.mid(1000)});
    QCOMPARE(frames.size(), 50);
    QCOMPARE(frames.last().body, QByteArray("{\"i\":49}"));
}

// The limit has to hold without a complete frame; otherwise a peer that sends no NUL could make
// the buffer grow without end.
void TestStompCodec::oversizedFrameIsRefused()
{
    StompDecoder decoder(1024);
    auto none = [](const StompFrameView &) { return true; };
    auto beat = [] { return true; };
    QVERIFY(decoder.feed("MESSAGE\n\n", none, beat));
    // The headers fitted in the limit of 1024, but 2048 more body octets without a NUL exceed it.
    QVERIFY(!decoder.feed(QByteArray(2048, 'x'), none, beat));
    QVERIFY(!decoder.errorString().isEmpty());
    QVERIFY(!decoder.feed("\n", none, beat)); // stays failed

    StompFrameView frame;
    // The announced length alone is over the limit, so this is an error at once and not NeedMore
    // until the body arrives.
    const StompParseResult r =
        parseStompFrame("MESSAGE\ncontent-length:999999999\n\n", StompVersion::V1_2, frame, 1024);
    QCOMPARE(r.status, StompParseStatus::Error);
}

void TestStompCodec::encode_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<Headers>("headers");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");

    // The colon in the destination becomes \c, headers keep the order they were given in, and an
    // empty body adds no content-length.
    QTest::newRow("subscribe") << QByteArray("SUBSCRIBE")
                               << Headers{{"id", "sub-0"}, {"destination", "/topic/a:b"}, {"ack", "auto"}}
                               << QByteArray() << B("SUBSCRIBE\nid:sub-0\ndestination:/topic/a\\cb\nack:auto\n\n\0");
    // CONNECT is sent before a version is agreed, so the colon in the value goes out as it is.
    QTest::newRow("connect is not escaped")
        << QByteArray("CONNECT") << Headers{{"Authorization", "Bearer a:b"}, {"accept-version", "1.2,1.1,1.0"}}
        << QByteArray() << B("CONNECT\nAuthorization:Bearer a:b\naccept-version:1.2,1.1,1.0\n\n\0");
    // The encoder adds the header itself and counts octets: one character, length 3.
    QTest::newRow("body gets content-length in octets")
        << QByteArray("SEND") << Headers{} << kRupee
        << QByteArray("SEND\ncontent-length:3\n\n") + kRupee + QByteArray(1, '\0');
}

void TestStompCodec::encode()
{
    QFETCH(QByteArray, command);
    QFETCH(Headers, headers);
    QFETCH(QByteArray, body);
    QTEST(encodeStompFrame(command, headers, body), "expected");
}

void TestStompCodec::roundTripEscapes()
{
    // Holds all four characters that need an escape in 1.2: colon, backslash, LF and CR.
    const QByteArray nasty("a:b\\c\nd\re");
    const QByteArray wire = encodeStompFrame("MESSAGE", {{nasty, nasty}});
    StompFrameView frame;
    // Has to be read as 1.2, because the CR is sent as \r, which 1.1 refuses.
    QCOMPARE(parseStompFrame(wire, StompVersion::V1_2, frame).status, StompParseStatus::Frame);
    QCOMPARE(frame.headers.size(), 1);
    QCOMPARE(frame.headers[0].name.toByteArray(), nasty);
    QCOMPARE(frame.headers[0].value.toByteArray(), nasty);
}

// The columns sx and sy are the server's two numbers: how often it can send and how often it wants
// to receive. A direction is off when either side says 0 for it, otherwise the larger interval
// wins.
void TestStompCodec::heartbeatNegotiation_data()
{
    QTest::addColumn<qint64>("sx");
    QTest::addColumn<qint64>("sy");
    QTest::addColumn<qint64>("outgoing");
    QTest::addColumn<qint64>("incoming");
    // Ours is always "4000,4000".
    QTest::newRow("server answers 0,0 (Spring's simple broker)") << qint64(0) << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("server slower") << qint64(10000) << qint64(10000) << qint64(10000) << qint64(10000);
    QTest::newRow("server faster") << qint64(1000) << qint64(1000) << qint64(4000) << qint64(4000);
    // Outgoing is max(4000, 5000) = 5000; incoming is 0 because the server offers to send none.
    QTest::newRow("server only wants ours") << qint64(0) << qint64(5000) << qint64(5000) << qint64(0);
    QTest::newRow("server only sends") << qint64(6000) << qint64(0) << qint64(0) << qint64(6000);
}

void TestStompCodec::heartbeatNegotiation()
{
    QFETCH(qint64, sx);
    QFETCH(qint64, sy);
    // Starts at -1, which no row expects, so a result that was never written would be noticed.
    qint64 outgoing = -1, incoming = -1;
    StompConnection::negotiateHeartbeats(4000, 4000, sx, sy, outgoing, incoming);
    QTEST(outgoing, "outgoing");
    QTEST(incoming, "incoming");

    qint64 x = -1, y = -1;
    QVERIFY(parseStompHeartbeat("10000,0", x, y));
    QCOMPARE(x, 10000);
    QCOMPARE(y, 0);
    // Both numbers are required; a single one without a comma is refused.
    QVERIFY(!parseStompHeartbeat("10000", x, y));
    QVERIFY(!parseStompHeartbeat("a,b", x, y));
}

// Runs without a GUI application; the moc file is included below because the test class lives in
// this .cpp.
QTEST_GUILESS_MAIN(TestStompCodec)
#include "tst_stompcodec.moc"
