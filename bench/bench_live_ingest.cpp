// live_ingest: how fast the terminal's live channel takes in quotes.
//
// Starts the demo broker in firehose mode (ticks on /topic/ticks as fast as each transport drains) and, in
// alternating rounds on the same feed, measures:
//   1. the feed's own ceiling: a WebSocket client that counts frames without parsing them;
//   2. the terminal's channel (SockJS, STOMP, dispatcher) into the quote book, which reads every quote once;
//   3. the reference JavaScript stack (sockjs-client + @stomp/stompjs on Node) keeping a quote map.
// Prints sustained quotes per second, CPU time per quote and peak memory per transport, and the ratios. A client
// that receives no quote at all is an error: the run says which and exits with status 1.
//
//   bench_live_ingest [--seconds 5] [--rounds 3] [--transport all|websocket|xhr_streaming|xhr] [--no-js]
#include "app/trading/quotebook.h"
#include "net/live/livechannel.h"
#include "net/live/sockjsframe.h"
#include "net/live/stompframe.h"
#include "net/live/websocketclient.h"
#include "net/rest/restclient.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Result of one run, or of a median over runs. A run that could not connect or failed carries
// zeros and a note with the reason, and main() takes a rate of zero as "received nothing". Several
// functions fill it by position, so the order of the fields must not change.
struct Figures
{
    double quotesPerSecond = 0;
    // Stays 0 when no quote arrived, so 0 means "not measured" rather than "free"; code that
    // compares it has to check for that first.
    double cpuMicrosPerQuote = 0;
    double peakRssMb = 0;
    // Either the reason for a failure or the number of instruments seen; median() leaves it empty.
    QString note;
};

// Adds user and system time of the whole process, all threads included, so network or worker
// threads count towards the cost per quote. The value is a running total; callers take the
// difference of two readings.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// On Linux ru_maxrss is in kilobytes, hence the division. It is a high-water mark of the process
// and never falls, so a later run in this process also reports the peak of the runs before it.
double peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// Waits by running a nested event loop, not by sleeping, so sockets, timers and queued signals go
// on being served. The measurements depend on this, as their traffic arrives while this function
// runs.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

/// Runs the event loop until `done()` or the time limit; true when done.
template <typename F>
bool spinUntil(F done, int ms)
{
    // The condition is tested between slices of about 10 ms and once more at the end, so one that
    // comes true in the last slice still counts. done() is therefore called many times and must
    // allow for that.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        spin(10);
    return done();
}

/// Measures `count` over `seconds` after `warmupMs`; CPU is this process's.
template <typename Count>
Figures measure(Count count, int seconds, int warmupMs = 1000)
{
    // Lets the stream settle before the first reading, so connection and subscription costs stay
    // out of the figures. count() has to return a running total, since the result is the
    // difference between two readings.
    spin(warmupMs);
    const quint64 n0 = count();
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    spin(seconds * 1000);
    const quint64 n = count() - n0;
    const double cpu = cpuSeconds() - cpu0;
    // The rate uses the time really spent, because spin() can overrun: 1,000,000 quotes in 5.002 s
    // gives about 199,920 a second, not 200,000. With 1.5 s of CPU the same run costs 1.5 us per
    // quote.
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    Figures f;
    f.quotesPerSecond = double(n) / elapsed;
    f.cpuMicrosPerQuote = n ? cpu * 1e6 / double(n) : 0;
    f.peakRssMb = peakRssMb();
    return f;
}

/// Feed ceiling: STOMP over SockJS over WebSocket, frames counted by their NUL, nothing parsed.
class DiscardClient : public WebSocketHandler
{
public:
    // Opens the socket at once; the rest of the exchange is driven by webSocketMessage(). The path
    // follows the SockJS pattern of server, session and transport, with the process id making up
    // the session name.
    DiscardClient(const QUrl &wsBase, const QByteArray &token)
        : m_token(token)
        , m_socket(this)
    {
        m_socket.open(
            QUrl(wsBase.toString() + QStringLiteral("/000/bench%1/websocket").arg(QCoreApplication::applicationPid())));
    }
    quint64 frames = 0;
    // Set when SUBSCRIBE is sent; from then on incoming messages are counted, and runCeiling()
    // waits for it.
    bool subscribed = false;

private:
    void webSocketOpened() override { }
    void webSocketActivity() override { }
    // A small state machine: the SockJS open frame "o" triggers CONNECT, the CONNECTED reply
    // triggers SUBSCRIBE, and later messages are counted. Both handshake steps return early, so
    // their messages never add to the count.
    void webSocketMessage(std::span<char> bytes) override
    {
        const QByteArrayView m(bytes.data(), qsizetype(bytes.size()));
        if (!m_sentConnect && m == QByteArrayView("o")) {
            m_sentConnect = true;
            // A heart-beat of "0,0" says that this client neither sends heart-beats nor wants any,
            // so it needs no timer for them.
            send(encodeStompFrame(
                "CONNECT", {{"Authorization", "Bearer " + m_token}, {"accept-version", "1.2"}, {"heart-beat", "0,0"}}));
            return;
        }
        if (!subscribed) {
            if (QByteArrayView(m).indexOf(QByteArrayView("CONNECTED")) >= 0) {
                subscribed = true;
                send(encodeStompFrame("SUBSCRIBE", {{"id", "sub-0"}, {"destination", "/topic/ticks"}}));
            }
            return;
        }
        // Count the escaped NUL that ends each STOMP frame.
        const char *p = m.data();
        const char *end = p + m.size();
        while ((p = static_cast<const char *>(memmem(p, size_t(end - p), "\\u0000", 6)))) {
            ++frames;
            p += 6;
        }
    }
    void webSocketClosed(int, const QString &reason) override
    {
        std::fprintf(stderr, "discard client closed: %s\n", qPrintable(reason));
    }
    // Wraps the STOMP frame as a SockJS message, since the server's endpoint does not expect bare
    // STOMP text.
    void send(const QByteArray &frame) { m_socket.sendText(encodeSockJsMessage(frame)); }

    QByteArray m_token;
    WebSocketClient m_socket;
    // Keeps CONNECT from being sent twice, as m_socket may deliver more messages before the
    // CONNECTED reply.
    bool m_sentConnect = false;
};

Figures runCeiling(const QUrl &wsBase, const QString &token, int seconds)
{
    DiscardClient client(wsBase, token.toUtf8());
    // The wait ends when SUBSCRIBE has been sent, not when the first tick arrives; the warm-up in
    // measure() covers that gap.
    if (!spinUntil([&] { return client.subscribed; }, 15000))
        return {0, 0, 0, QStringLiteral("no connection")};
    return measure([&] { return client.frames; }, seconds);
}

Figures runTerminal(const QString &apiUrl, const QString &token, SockJsTransportKind kind, int seconds)
{
    LiveChannelOptions options;
    // Lists just the transport under test, so that the figures belong to it.
    options.sockJs.transports = {kind};
    LiveChannel ws([apiUrl] { return apiUrl; }, [] { return QStringLiteral("Quorvex Demo"); },
                   [token] { return token; }, options);
    // The terminal's path: the quote book reads each quote once and keeps the latest of every instrument.
    QNetworkAccessManager network;
    RestClient rest(
        network, [apiUrl] { return apiUrl; }, [token] { return token; }, [] {});
    // Built on rest and ws, so it is declared after them and destroyed before them.
    QuoteBook book(rest, ws);
    quint64 count = 0;
    QObject listener;
    book.addListener([&](const QuoteBook::Quote &) { ++count; }, &listener);
    bool up = false;
    // Connected before ws.connect(), so the signal cannot be missed.
    QObject::connect(&ws, &LiveChannel::wsConnected, &ws, [&] { up = true; });
    ws.connect();
    if (!spinUntil([&] { return up; }, 15000))
        return {0, 0, 0, QStringLiteral("no connection")};
    // The count comes from the book's listener, so a quote counts once it has passed through the
    // channel and the book.
    Figures f = measure([&] { return count; }, seconds);
    f.note = QStringLiteral("%1 instruments").arg(book.size());
    ws.disconnect();
    // Gives the event loop time to carry out the disconnect before the channel and the network
    // manager are destroyed.
    spin(200);
    return f;
}

/// sockjs-client's name of a transport.
QString javaScriptTransport(const QString &transport)
{
    // The command line's "xhr" means polling, which sockjs-client calls "xhr-polling". Names
    // without a mapping, here "websocket", pass through unchanged.
    if (transport == QLatin1String("xhr_streaming"))
        return QStringLiteral("xhr-streaming");
    if (transport == QLatin1String("xhr"))
        return QStringLiteral("xhr-polling");
    return transport;
}

Figures runJavaScript(const QString &script, const QString &wsBase, const QString &token, const QString &transport,
                      int seconds)
{
    QProcess node;
    node.start(QStandardPaths::findExecutable(QStringLiteral("node")),
               {script, QStringLiteral("--endpoint"), wsBase, QStringLiteral("--token"), token,
                QStringLiteral("--seconds"), QString::number(seconds), QStringLiteral("--transport"),
                javaScriptTransport(transport)});
    // Blocks without running this process's event loop. The limit leaves a minute for start-up and
    // shutdown: a 5 s run may take 65 s. A killed script that printed no result ends in the
    // failure branch below.
    if (!node.waitForFinished((seconds + 60) * 1000))
        node.kill();
    // Output that is not valid JSON gives an empty object, which lacks "quotes". A crash, a kill
    // and a reported error are therefore all caught by the same test.
    const QJsonObject r = QJsonDocument::fromJson(node.readAllStandardOutput().trimmed()).object();
    if (r.contains(QStringLiteral("error")) || !r.contains(QStringLiteral("quotes")))
        return {0, 0, 0,
                QStringLiteral("failed: %1 %2")
                    .arg(r.value(QStringLiteral("error")).toString(),
                         QString::fromUtf8(node.readAllStandardError().left(300)))};
    Figures f;
    const double quotes = r.value(QStringLiteral("quotes")).toDouble();
    // Uses the duration reported by the script, so Node's start-up time does not lower the rate.
    f.quotesPerSecond = quotes / r.value(QStringLiteral("seconds")).toDouble();
    f.cpuMicrosPerQuote = quotes > 0 ? r.value(QStringLiteral("cpuMicros")).toDouble() / quotes : 0;
    f.peakRssMb = r.value(QStringLiteral("maxRssKb")).toDouble() / 1024.0;
    f.note = QStringLiteral("%1 instruments").arg(r.value(QStringLiteral("instruments")).toInt());
    return f;
}

void printRow(int round, const char *client, const Figures &f)
{
    std::printf("%-6d %-48s %12.0f %14.2f %12.1f  %s\n", round, client, f.quotesPerSecond, f.cpuMicrosPerQuote,
                f.peakRssMb, qPrintable(f.note));
    // Shows the row at once even when the output goes to a pipe or file, as a full run can take
    // minutes.
    std::fflush(stdout);
}

// Sorts each figure on its own, so the rate and the CPU cost in a result may come from different
// rounds. With an even number of rounds it takes the upper of the two middle values: for 4 rounds,
// index 2, the third smallest. An empty list gives zeros, as when the JavaScript client is
// skipped.
Figures median(QList<Figures> list)
{
    if (list.isEmpty())
        return {};
    auto mid = [&](auto member) {
        QList<double> v;
        for (const Figures &f : list)
            v.append(f.*member);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    return {mid(&Figures::quotesPerSecond), mid(&Figures::cpuMicrosPerQuote), mid(&Figures::peakRssMb), {}};
}

// Returns the token found under data.token of the reply. A missing key or unreadable JSON yields
// an empty value at each step of the lookup, so a failed login comes back as an empty string,
// which the caller must test for.
QString login(const QString &apiUrl)
{
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(apiUrl + QStringLiteral("/auth/login")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = nam.post(request, QByteArrayLiteral(R"({"username":"client1","password":"Client@123"})"));
    spinUntil([&] { return reply->isFinished(); }, 15000);
    const QJsonObject envelope = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return envelope.value(QStringLiteral("data")).toObject().value(QStringLiteral("token")).toString();
}

} // namespace

// Starts the broker, signs in, runs the rounds and then prints medians and targets. Exit status 2
// means an unknown transport; 1 means that the broker did not start, the login failed or a client
// received nothing. A missed target is printed but leaves the status at 0.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("WS.info=false\nWS.warning=false"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Seconds per measurement."),
                                           QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Alternating rounds."),
                                          QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption transportOption(QStringLiteral("transport"),
                                             QStringLiteral("all, websocket, xhr_streaming or xhr."),
                                             QStringLiteral("name"), QStringLiteral("all"));
    const QCommandLineOption noJsOption(QStringLiteral("no-js"), QStringLiteral("Skip the JavaScript reference."));
    parser.addOptions({secondsOption, roundsOption, transportOption, noJsOption});
    parser.process(app);
    // toInt() gives 0 for text that is not a number, so "abc", 0 and negative values all run as 1.
    const int seconds = qMax(1, parser.value(secondsOption).toInt());
    const int rounds = qMax(1, parser.value(roundsOption).toInt());
    const QString chosen = parser.value(transportOption);
    const QStringList known{QStringLiteral("websocket"), QStringLiteral("xhr_streaming"), QStringLiteral("xhr")};
    // The list is never empty: it holds either all known names or the single name given. Checking
    // its first entry is therefore enough to reject a bad name.
    const QStringList transports = chosen == QLatin1String("all") ? known : QStringList{chosen};
    if (!known.contains(transports.first())) {
        std::fprintf(stderr, "live_ingest: unknown transport %s (all, websocket, xhr_streaming or xhr)\n",
                     qPrintable(chosen));
        return 2;
    }
    // The names have been checked by now, so the last branch stands for "websocket" alone.
    auto kindOf = [](const QString &name) {
        return name == QLatin1String("xhr_streaming") ? SockJsTransportKind::XhrStreaming
            : name == QLatin1String("xhr")            ? SockJsTransportKind::XhrPolling
                                                      : SockJsTransportKind::WebSocket;
    };

    // The broker, in firehose mode, on a free loopback port.
    QProcess broker;
    broker.start(QStringLiteral(DEMO_BROKER_EXE),
                 {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                  QStringLiteral(DEMO_BROKER_SEED), QStringLiteral("--firehose")});
    QByteArray out;
    // Output can arrive in pieces, so it is collected until the line is complete. Without the test
    // for a newline, "READY port=48" followed by "123" would be read as port 48.
    spinUntil(
        [&] {
            broker.waitForReadyRead(50);
            out += broker.readAllStandardOutput();
            return out.contains("READY port=") && out.indexOf('\n', out.indexOf("READY port=")) > 0;
        },
        30000);
    const qsizetype at = out.indexOf("READY port=");
    if (at < 0) {
        std::fprintf(stderr, "live_ingest: the demo broker did not start (%s)\n", DEMO_BROKER_EXE);
        return 1;
    }
    // The marker is 11 characters long. With it at 0 and the newline at 16, mid(11, 5) picks out
    // "48123".
    const int port = out.mid(at + 11, out.indexOf('\n', at) - at - 11).trimmed().toInt();
    const QString apiUrl = QStringLiteral("http://127.0.0.1:%1/demo1/api").arg(port);
    const QUrl wsBase = LiveChannel::endpointFor(apiUrl);
    const QString token = login(apiUrl);
    if (token.isEmpty()) {
        std::fprintf(stderr, "live_ingest: login failed\n");
        return 1;
    }

    QString script = QFileInfo(QStringLiteral(DEMO_BROKER_SEED))
                         .dir()
                         .filePath(QStringLiteral("../../bench/live_ingest_js/ingest.mjs"));
    // canonicalFilePath() returns an empty string for a file that does not exist, which is what
    // the isEmpty() test below relies on.
    script = QFileInfo(script).canonicalFilePath();
    const bool haveJs = !parser.isSet(noJsOption) && !script.isEmpty() &&
        QFileInfo::exists(QFileInfo(script).dir().filePath(QStringLiteral("node_modules/@stomp/stompjs"))) &&
        !QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty();

    std::printf("live_ingest: demo broker firehose on 127.0.0.1:%d, /topic/ticks, %d s per run, %d rounds, "
                "transports %s\n",
                port, seconds, rounds, qPrintable(transports.join(QStringLiteral(", "))));
    std::printf("%-6s %-48s %12s %14s %12s\n", "round", "client", "quotes/s", "CPU us/quote", "peak RSS MB");
    QList<Figures> ceilings;
    // Keyed by transport name, with one entry per round; scripts stays empty when the JavaScript
    // client is skipped.
    QHash<QString, QList<Figures>> terminals, scripts;
    for (int r = 1; r <= rounds; ++r) {
        // Ceiling, terminal and script take turns within a round, so a slow change in the
        // machine's load touches all of them instead of just one.
        ceilings.append(runCeiling(wsBase, token, seconds));
        printRow(r, "feed ceiling (WebSocket frames, not parsed)", ceilings.last());
        for (const QString &transport : transports) {
            terminals[transport].append(runTerminal(apiUrl, token, kindOf(transport), seconds));
            printRow(r, qPrintable(QStringLiteral("terminal (Qt, %1)").arg(transport)), terminals[transport].last());
            if (haveJs) {
                scripts[transport].append(runJavaScript(script, wsBase.toString(), token, transport, seconds));
                printRow(r, qPrintable(QStringLiteral("reference JS (sockjs-client + stompjs, %1)").arg(transport)),
                         scripts[transport].last());
            }
        }
    }

    QStringList silent;
    const Figures c = median(ceilings);
    std::printf("\nmedians: feed ceiling (WebSocket) %.0f quotes/s\n", c.quotesPerSecond);
    std::printf("%-14s %14s %14s %12s %14s %14s %12s\n", "transport", "terminal q/s", "terminal us/q", "RSS MB",
                "JS q/s", "JS us/q", "RSS MB");
    for (const QString &transport : transports) {
        const Figures t = median(terminals.value(transport));
        const Figures j = median(scripts.value(transport));
        std::printf("%-14s %14.0f %14.2f %12.1f", qPrintable(transport), t.quotesPerSecond, t.cpuMicrosPerQuote,
                    t.peakRssMb);
        if (haveJs)
            std::printf(" %14.0f %14.2f %12.1f\n", j.quotesPerSecond, j.cpuMicrosPerQuote, j.peakRssMb);
        else
            std::printf(" %14s %14s %12s\n", "-", "-", "-");
        // Any round in which a side received nothing: that transport did not work, whatever the median says.
        for (const Figures &f : terminals.value(transport)) {
            // The median can hide a dead round: 0, 150000 and 160000 give 150000. The loop stops
            // at the first such round, so a client is listed once per transport, with that round's
            // note.
            if (f.quotesPerSecond <= 0) {
                silent.append(QStringLiteral("terminal over %1 (%2)").arg(transport, f.note));
                break;
            }
        }
        for (const Figures &f : scripts.value(transport)) {
            if (f.quotesPerSecond <= 0) {
                silent.append(QStringLiteral("reference JS over %1 (%2)").arg(transport, f.note));
                break;
            }
        }
        // Both divisors are checked first. The CPU ratio is turned round so that bigger is better
        // in both: 6 us for JS against 1.5 us for the terminal prints 4.0x.
        if (haveJs && j.quotesPerSecond > 0 && t.cpuMicrosPerQuote > 0)
            std::printf("  ratio terminal/JS over %s: %.1fx quotes/s, %.1fx less CPU per quote\n",
                        qPrintable(transport), t.quotesPerSecond / j.quotesPerSecond,
                        j.cpuMicrosPerQuote / t.cpuMicrosPerQuote);
    }
    if (!haveJs)
        std::printf("reference JS skipped (needs node and 'npm ci' in bench/live_ingest_js)\n");
    if (transports.contains(QStringLiteral("websocket"))) {
        const Figures t = median(terminals.value(QStringLiteral("websocket")));
        // A CPU figure of 0 means that no quotes came in, so it must not pass as "met". The feed
        // remark appears when the terminal misses 150000 but reaches over 90% of the ceiling:
        // 110000 against a ceiling of 120000 does, since the limit is 108000.
        std::printf("targets (websocket): CPU/quote <= 1.5 us: %s; quotes/s >= 150000: %s%s\n",
                    t.cpuMicrosPerQuote > 0 && t.cpuMicrosPerQuote <= 1.5 ? "met" : "NOT met",
                    t.quotesPerSecond >= 150000 ? "met" : "NOT met",
                    t.quotesPerSecond < 150000 && t.quotesPerSecond > 0.9 * c.quotesPerSecond ? " (bounded by the feed)"
                                                                                              : "");
    }

    broker.kill();
    broker.waitForFinished(5000);
    if (!silent.isEmpty()) {
        std::fprintf(stderr, "live_ingest: ERROR: no quote received by %s\n",
                     qPrintable(silent.join(QStringLiteral("; "))));
        return 1;
    }
    return 0;
}
