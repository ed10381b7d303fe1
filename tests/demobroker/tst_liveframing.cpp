// The live channel's wire formats: STOMP frame parsing and escaping, SockJS frame encoding.
#include "live/sockjsframes.h"
#include "live/stompframe.h"
#include "live/stompparser.h"

#include <QtTest>

// Feeds bytes straight to StompParser, StompFrame and SockJsFrames, with no socket or server. The
// parser tests append input and then call next(), which fills the caller's frame on Frame, asks
// for more bytes on NeedMore and refuses the input on Error. Each test makes its own parser, so no
// half-read frame passes from one to another. Input with NUL bytes is written as _qba literals,
// which keep the full length where a plain character pointer would end at the first NUL.
class TestLiveFraming : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesFramesInAnySplit_data();
    void parsesFramesInAnySplit();
    void contentLengthAllowsNulInBody();
    void heartbeatsBetweenFramesAreSkipped();
    void rejectsMalformedInput_data();
    void rejectsMalformedInput();
    void headerEscapingRoundTrips_data();
    void headerEscapingRoundTrips();
    void connectHeadersAreNotUnescaped();
    void sockJsEscapesWhatClientsMustNotSeeRaw_data();
    void sockJsEscapesWhatClientsMustNotSeeRaw();
    void sockJsDecodesClientMessages_data();
    void sockJsDecodesClientMessages();
};

void TestLiveFraming::parsesFramesInAnySplit_data()
{
    // 10000 is longer than the stream and gives it in one piece; 1 also cuts between CR and LF; 7
    // cuts inside commands and headers.
    QTest::addColumn<int>("chunkSize");
    QTest::newRow("whole") << 10000;
    QTest::newRow("byte by byte") << 1;
    QTest::newRow("odd pieces") << 7;
}

void TestLiveFraming::parsesFramesInAnySplit()
{
    QFETCH(int, chunkSize);
    // The three frames differ on purpose: LF line ends, CRLF line ends, and a body with its length
    // given.
    const QByteArray stream = "CONNECT\naccept-version:1.2\nAuthorization:Bearer abc\n\n\0"
                              "SUBSCRIBE\r\nid:sub-0\r\ndestination:/topic/ticks\r\n\r\n\0"_qba +
        "SEND\ndestination:/topic/x\ncontent-length:3\n\nabc\0"_qba;
    StompParser parser;
    QList<StompFrame> frames;
    StompFrame f;
    for (qsizetype i = 0; i < stream.size(); i += chunkSize) {
        // The last piece may be shorter than the rest, and sliced() must not reach past the end.
        parser.append(QByteArrayView(stream).sliced(i, std::min<qsizetype>(chunkSize, stream.size() - i)));
        StompParser::Result r;
        // One piece can complete several frames, as the whole stream does with three, or none, so
        // the parser is drained after each append. An unfinished frame must then read as NeedMore
        // and not as Error.
        while ((r = parser.next(&f)) == StompParser::Result::Frame)
            frames.append(f);
        QCOMPARE(r, StompParser::Result::NeedMore);
    }
    QCOMPARE(frames.size(), 3);
    QCOMPARE(frames[0].command, "CONNECT");
    QCOMPARE(frames[0].header("Authorization"), "Bearer abc");
    QCOMPARE(frames[1].command, "SUBSCRIBE");
    QCOMPARE(frames[1].header("destination"), "/topic/ticks");
    QCOMPARE(frames[2].body, "abc");
}

void TestLiveFraming::contentLengthAllowsNulInBody()
{
    StompParser parser;
    // The five octets are a, b, NUL, c and d, and the sixth is the NUL that ends the frame.
    // Without the length the body would end after "ab".
    parser.append("SEND\ndestination:/a\ncontent-length:5\n\nab\0cd\0"_qba);
    StompFrame f;
    QCOMPARE(parser.next(&f), StompParser::Result::Frame);
    QCOMPARE(f.body, "ab\0cd"_qba);
}

void TestLiveFraming::heartbeatsBetweenFramesAreSkipped()
{
    StompParser parser;
    // The line ends after the closing NUL are heart-beats as well, so the second next() must ask
    // for more and not begin an empty frame.
    parser.append("\n\r\n\nDISCONNECT\nreceipt:1\n\n\0\n\n"_qba);
    StompFrame f;
    QCOMPARE(parser.next(&f), StompParser::Result::Frame);
    QCOMPARE(f.command, "DISCONNECT");
    QCOMPARE(parser.next(&f), StompParser::Result::NeedMore);
}

void TestLiveFraming::rejectsMalformedInput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("header without colon") << "SUBSCRIBE\nid\n\n\0"_qba;
    // The input holds a backslash and a t, a pair that STOMP 1.2 does not define as an escape.
    QTest::newRow("undefined escape") << "SUBSCRIBE\nid:a\\tb\n\n\0"_qba;
    // With a length of 1 the NUL must follow the a, but a b stands there.
    QTest::newRow("body longer than content-length") << "SEND\ncontent-length:1\n\nabc\0"_qba;
    QTest::newRow("negative content-length") << "SEND\ncontent-length:-4\n\nabc\0"_qba;
    // 307200 octets of body and no closing NUL: the frame is still unfinished, so only its size
    // can bring the error.
    QTest::newRow("frame beyond the size limit") << "SEND\n\n"_qba + QByteArray(300 * 1024, 'x');
}

void TestLiveFraming::rejectsMalformedInput()
{
    QFETCH(QByteArray, input);
    StompParser parser;
    parser.append(input);
    StompFrame f;
    QCOMPARE(parser.next(&f), StompParser::Result::Error);
    QVERIFY(!parser.errorText().isEmpty());
}

void TestLiveFraming::headerEscapingRoundTrips_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("escaped");
    QTest::newRow("colon") << "a:b"_qba
                           << "a\\cb"_qba;
    // The backslash has to be escaped too, or a raw backslash followed by n would come back as a
    // newline.
    QTest::newRow("newline and backslash") << "x\ny\\z"_qba
                                           << "x\\ny\\\\z"_qba;
    QTest::newRow("carriage return") << "r\rs"_qba
                                     << "r\\rs"_qba;
    QTest::newRow("plain") << "/topic/user/7/orders"_qba
                           << "/topic/user/7/orders"_qba;
}

void TestLiveFraming::headerEscapingRoundTrips()
{
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, escaped);
    QCOMPARE(StompFrame::escapeHeader(raw, StompFrame::Version::V1_2), escaped);
    // The fallback text is none of the raw values in the table, so a failed unescape shows up as a
    // mismatch.
    QCOMPARE(StompFrame::unescapeHeader(escaped, StompFrame::Version::V1_2).value_or("<error>"), raw);
}

void TestLiveFraming::connectHeadersAreNotUnescaped()
{
    StompParser parser;
    // The same octets in two frames of one stream: the CONNECT header keeps its backslash, while
    // in the MESSAGE header the pair becomes a colon. The choice goes by each frame's command.
    parser.append("CONNECT\nlogin:a\\cb\n\n\0MESSAGE\nid:a\\cb\n\n\0"_qba);
    StompFrame f;
    QCOMPARE(parser.next(&f), StompParser::Result::Frame);
    QCOMPARE(f.header("login"), "a\\cb");
    QCOMPARE(parser.next(&f), StompParser::Result::Frame);
    QCOMPARE(f.header("id"), "a:b");

    StompFrame connected;
    connected.command = "CONNECTED";
    connected.addHeader("server", "x:y");
    // Writing follows the same exception: the colon in the value of a CONNECTED frame stays as it
    // is.
    QCOMPARE(connected.serialize(StompFrame::Version::V1_2), "CONNECTED\nserver:x:y\n\n\0"_qba);
}

void TestLiveFraming::sockJsEscapesWhatClientsMustNotSeeRaw_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("STOMP frame") << "MESSAGE\nk:v\n\n{\"a\":\"b\\\\\"}\0"_qba
                                 << "MESSAGE\\nk:v\\n\\n{\\\"a\\\":\\\"b\\\\\\\\\\\"}\\u0000"_qba;
    QTest::newRow("other controls") << "\x01\t\x1f"_qba
                                    << "\\u0001\\t\\u001f"_qba;
    QTest::newRow("rupee and devanagari stay raw") << QByteArray("₹ न") << QByteArray("₹ न");
    QTest::newRow("line separator") << QByteArray("a\u2028b") << "a\\u2028b"_qba;
    QTest::newRow("zero-width joiner") << QByteArray("\u200d") << "\\u200d"_qba;
    QTest::newRow("specials block") << QByteArray("\ufff9") << "\\ufff9"_qba;
    // 0x1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, added to 0xD800 give d83d, and its
    // lower ten, 0x200, added to 0xDC00 give de00.
    QTest::newRow("outside the BMP as surrogates") << QByteArray("\U0001F600") << "\\ud83d\\ude00"_qba;
}

void TestLiveFraming::sockJsEscapesWhatClientsMustNotSeeRaw()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QByteArray out;
    SockJsFrames::appendEscaped(out, input);
    QCOMPARE(out, expected);
    // Whatever was escaped, a JSON reader gets the original text back.
    const auto doc = QJsonDocument::fromJson("[\"" + out + "\"]");
    // appendEscaped() adds no quotes of its own, so the text was wrapped in a one-element array
    // before reading it back.
    QCOMPARE(doc.array().at(0).toString().toUtf8(), input);
}

void TestLiveFraming::sockJsDecodesClientMessages_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<QByteArray>>("messages");
    QTest::newRow("array") << "[\"a\",\"b\\u0000\"]"_qba << true << QList<QByteArray>{"a", "b\0"_qba};
    QTest::newRow("bare string") << "\"x\""_qba << true << QList<QByteArray>{"x"};
    QTest::newRow("empty array") << "[]"_qba << true << QList<QByteArray>{};
    QTest::newRow("broken") << "[\"a\""_qba << false << QList<QByteArray>{};
    QTest::newRow("not strings") << "[1,2]"_qba << false << QList<QByteArray>{};
    // No payload at all is a failure, while "[]" above is a success with no messages.
    QTest::newRow("empty") << ""_qba << false << QList<QByteArray>{};
}

void TestLiveFraming::sockJsDecodesClientMessages()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, ok);
    QFETCH(QList<QByteArray>, messages);
    QList<QByteArray> decoded;
    QCOMPARE(SockJsFrames::decodeMessages(json, &decoded), ok);
    // After a failure the list's contents are left open, so the empty lists in the failing rows
    // are not compared.
    if (ok)
        QCOMPARE(decoded, messages);
}

QTEST_GUILESS_MAIN(TestLiveFraming)
#include "tst_liveframing.moc"
