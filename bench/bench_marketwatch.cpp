// marketwatch: the quote board under a heavy live feed.
//
// For each board size (100, 500 and 2,000 instruments by default) it starts the demo broker in paced firehose
// mode (--firehose --firehose-rate N: quotes of every catalogue instrument, cycled, at N a second) with a
// catalogue of exactly that many instruments, signs in as client1, fills the board with all of them and shows it
// (offscreen is fine). Then it measures, on the UI thread: its CPU share of one core, the event-loop delay (a
// 1 ms probe timer measuring how late it fires, p50/p99/max), the quotes taken in and the repaints drawn.
//
//   bench_marketwatch [--rate 20000] [--seconds 5] [--rows 100,500,2000]
#include "app/marketwatch/marketwatchmodel.h"
#include "app/marketwatch/marketwatchtablemodel.h"
#include "app/trading/quotebook.h"
#include "app/workspace/workspacewindows.h"
#include "core/preferencesstorage.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"
#include "trading/marketwatch/marketwatchtable.h"
#include "trading/marketwatch/marketwatchview.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

// Counts the CPU time of the calling thread alone, so work done on other threads is left out. Both
// readings of a measurement must be taken on the UI thread, as run() does.
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Runs a nested event loop rather than sleeping: painting, network traffic and the delay probe all
// happen inside this call.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Tests the condition between slices of about 10 ms and once more after the limit, so done() must
// bear repeated calls.
template <typename F>
bool spinUntil(F done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        spin(10);
    return done();
}

/// A seed whose catalogue holds exactly `count` instruments: the shipped ones first, then made-up equities.
bool writeSeed(const QString &dir, int count, QJsonArray *instruments)
{
    QFile seedFile(QStringLiteral(DEMO_BROKER_SEED));
    if (!seedFile.open(QIODevice::ReadOnly))
        return false;
    QJsonObject seed = QJsonDocument::fromJson(seedFile.readAll()).object();
    // The catalogue's path is relative to the seed file, with instruments.json as the name when
    // the seed gives none.
    const QString shippedPath = QFileInfo(seedFile).dir().filePath(
        seed.value(QStringLiteral("instrumentsFile")).toString(QStringLiteral("instruments.json")));
    QFile shippedFile(shippedPath);
    if (!shippedFile.open(QIODevice::ReadOnly))
        return false;
    const QJsonArray shipped = QJsonDocument::fromJson(shippedFile.readAll()).array();
    QJsonArray list;
    // With 60 shipped instruments and a count of 100, entries 0 to 59 are copied and 60 to 99 are
    // made up. A count below the shipped number cuts the list short.
    for (int i = 0; i < count; ++i) {
        if (i < shipped.size()) {
            list.append(shipped.at(i));
            continue;
        }
        // Ids, tokens and symbols derive from i, so made-up entries never clash with each other.
        // Entry 60 gets id 100060, token 7000060, symbol BENCH0060 and a base price of 100 + (60 *
        // 37) % 4900 = 2320; prices stay between 100 and 4999.
        list.append(
            QJsonObject{{QStringLiteral("id"), 100000 + i},
                        {QStringLiteral("instrumentToken"), 7000000 + i},
                        {QStringLiteral("tradingsymbol"), QStringLiteral("BENCH%1").arg(i, 4, 10, QLatin1Char('0'))},
                        {QStringLiteral("name"), QStringLiteral("Bench Instrument %1").arg(i)},
                        {QStringLiteral("exchange"), QStringLiteral("NSE")},
                        {QStringLiteral("segment"), QStringLiteral("NSE")},
                        {QStringLiteral("instrumentType"), QStringLiteral("EQ")},
                        {QStringLiteral("expiry"), QString()},
                        {QStringLiteral("strike"), 0},
                        {QStringLiteral("lotSize"), 1},
                        {QStringLiteral("tickSize"), 0.05},
                        {QStringLiteral("basePrice"), 100.0 + (i * 37) % 4900},
                        {QStringLiteral("minLot"), 1},
                        {QStringLiteral("maxLot"), 10000},
                        {QStringLiteral("active"), true}});
    }
    QFile out(QDir(dir).filePath(QStringLiteral("instruments.json")));
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(list).toJson(QJsonDocument::Compact)) < 0)
        return false;
    // Closing flushes the catalogue to disk before the broker is started on it.
    out.close();
    // The rest of the seed is kept as it was; just this entry is pointed at the new catalogue
    // beside it.
    seed.insert(QStringLiteral("instrumentsFile"), QStringLiteral("instruments.json"));
    QFile seedOut(QDir(dir).filePath(QStringLiteral("seed.json")));
    if (!seedOut.open(QIODevice::WriteOnly) || seedOut.write(QJsonDocument(seed).toJson()) < 0)
        return false;
    *instruments = list;
    return true;
}

// Returns an empty string when the reply holds no data.token, whether through a timeout, an error
// or unreadable JSON; run() turns that into a note.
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

// Result for one board size. Delays are in milliseconds and cpuShare is in percent of one core. A
// note is set when the run stopped early, and main() then counts the targets as missed.
struct Figures
{
    int rows = 0;
    double quotesPerSecond = 0;
    double cpuShare = 0;
    double p50 = 0, p99 = 0, max = 0;
    double paintsPerSecond = 0;
    QString note;
};

// Counts the paint events of the widget it is installed on. It returns false so that the events
// still reach the widget; returning true would stop the board from drawing.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// One complete run with its own seed directory, broker, login and board, so sizes share no server
// state. An early return needs no explicit clean-up: the QProcess destructor kills the broker and
// QTemporaryDir removes its files.
Figures run(int rows, int rate, int seconds)
{
    Figures f;
    f.rows = rows;
    QTemporaryDir dir;
    QJsonArray instruments;
    if (!writeSeed(dir.path(), rows, &instruments)) {
        f.note = QStringLiteral("cannot write the seed");
        return f;
    }

    QProcess broker;
    broker.setProcessChannelMode(QProcess::SeparateChannels);
    broker.start(QStringLiteral(DEMO_BROKER_EXE),
                 {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                  QDir(dir.path()).filePath(QStringLiteral("seed.json")), QStringLiteral("--firehose"),
                  QStringLiteral("--firehose-rate"), QString::number(rate)});
    QByteArray out;
    // Waits for the whole line, newline included, so that a port number split over two reads is
    // not taken half-read.
    spinUntil(
        [&] {
            broker.waitForReadyRead(20);
            out += broker.readAllStandardOutput();
            return out.contains("READY port=") && out.indexOf('\n', out.indexOf("READY port=")) > 0;
        },
        30000);
    const qsizetype at = out.indexOf("READY port=");
    if (at < 0) {
        f.note = QStringLiteral("the demo broker did not start");
        return f;
    }
    // Skips the 11 characters of the marker and reads up to the newline: "READY port=48123" gives
    // 48123.
    const int port = out.mid(at + 11, out.indexOf('\n', at) - at - 11).trimmed().toInt();
    const QString apiUrl = QStringLiteral("http://127.0.0.1:%1/demo1/api").arg(port);
    const QString token = login(apiUrl);
    if (token.isEmpty()) {
        f.note = QStringLiteral("login failed");
        return f;
    }

    // Every instrument on the board: through the local list (the server list holds at most 500).
    QJsonArray local;
    for (const QJsonValue &v : instruments) {
        const QJsonObject o = v.toObject();
        local.append(QJsonObject{{QStringLiteral("instrumentToken"),
                                  QString::number(o.value(QStringLiteral("instrumentToken")).toInteger())},
                                 {QStringLiteral("symbol"), o.value(QStringLiteral("tradingsymbol")).toString()},
                                 {QStringLiteral("exchange"), o.value(QStringLiteral("exchange")).toString()},
                                 {QStringLiteral("expiry"), o.value(QStringLiteral("expiry")).toString()}});
    }
    // The list is stored before the view is created, because the view is handed this storage to
    // work from.
    PreferencesStorage prefs(nullptr);
    prefs.setValue(QStringLiteral("mw_local_watchlist"),
                   QString::fromUtf8(QJsonDocument(local).toJson(QJsonDocument::Compact)));

    QNetworkAccessManager network;
    RestClient rest(
        network, [apiUrl] { return apiUrl; }, [token] { return token; }, [] {});
    LiveChannel live([apiUrl] { return apiUrl; }, [] { return QStringLiteral("Quorvex Demo"); },
                     [token] { return token; });
    WorkspaceWindows windows;
    quint64 quotes = 0;
    // A subscription separate from the quote book's, so the count shows what the channel
    // delivered, whether or not the board drew it.
    LiveSubscription counter = live.subscribe(QStringLiteral("/topic/ticks"), [&](const QJsonValue &) { ++quotes; });
    QuoteBook book(rest, live);
    // Held by pointer so that the view can be destroyed at a chosen point of the shutdown, before
    // the channel disconnects.
    auto view = std::make_unique<MarketWatchView>(rest, live, book, prefs, windows);
    view->resize(1300, 700);
    view->show();
    bool up = false;
    QObject::connect(&live, &LiveChannel::wsConnected, &live, [&] { up = true; });
    live.connect();
    // Needs the connection as well as the full watchlist; measuring a partly filled board would
    // make the figures look better than they are.
    if (!spinUntil([&] { return up && view->model()->watchlist().size() >= rows; }, 30000)) {
        f.note = QStringLiteral("no connection or no watchlist (%1 rows)").arg(view->model()->watchlist().size());
        return f;
    }
    PaintCounter paints;
    view->table()->viewport()->installEventFilter(&paints);
    spin(2000); // warm-up

    // The probe: a 1 ms timer; how late each expiry is handled.
    QList<double> lateness;
    lateness.reserve(seconds * 1000);
    QElapsedTimer probeClock;
    QTimer probe;
    // Single-shot and re-armed by hand, so a stall of the event loop yields one large sample
    // instead of several expiries.
    probe.setSingleShot(true);
    probe.setTimerType(Qt::PreciseTimer);
    // The clock runs from the moment the timer was armed, so whatever exceeds 1 ms is delay: an
    // expiry handled after 6.5 ms records 5.5. The value is held at zero in case the timer fires a
    // little early. Clock and timer are restarted together, which keeps the time spent in this
    // handler's first line out of the next sample.
    QObject::connect(&probe, &QTimer::timeout, &probe, [&] {
        lateness.append(std::max(0.0, double(probeClock.nsecsElapsed()) / 1e6 - 1.0));
        probeClock.restart();
        probe.start(1);
    });

    // Starting values for the running totals, read after the warm-up so that filling and first
    // drawing are left out.
    const quint64 q0 = quotes;
    const int p0 = paints.paints;
    const double cpu0 = threadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    probeClock.start();
    probe.start(1);
    spin(seconds * 1000);
    // Stops the probe so that the event loop run during shutdown adds no samples.
    probe.stop();
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = threadCpuSeconds() - cpu0;

    f.quotesPerSecond = double(quotes - q0) / elapsed;
    // 1.2 s of CPU within 5 s of wall time gives 24 percent.
    f.cpuShare = cpu / elapsed * 100.0;
    f.paintsPerSecond = double(paints.paints - p0) / elapsed;
    std::sort(lateness.begin(), lateness.end());
    // The percentiles index into the sorted samples: with 4,000 of them p50 is entry 2000 and p99
    // entry 3960. The index is capped at the last entry, and without samples the delays stay 0.
    if (!lateness.isEmpty()) {
        f.p50 = lateness.at(lateness.size() / 2);
        f.p99 = lateness.at(std::min<qsizetype>(lateness.size() - 1, qsizetype(double(lateness.size()) * 0.99)));
        f.max = lateness.last();
    }
    view->table()->viewport()->removeEventFilter(&paints);
    // Shutdown goes from the consumers to the source: subscription, view, channel, then the
    // broker. The short spin lets the disconnect go through while the broker is still running.
    counter.cancel();
    view.reset();
    live.disconnect();
    spin(100);
    broker.kill();
    broker.waitForFinished(5000);
    return f;
}

} // namespace

// Runs the sizes one after another and prints a row for each as it finishes. The exit status is 0
// even when targets are missed or a run fails, so a calling script has to read the output.
int main(int argc, char **argv)
{
    // Has to precede QApplication, which picks its platform on construction; a value set by the
    // caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::apply(app);
    QLoggingCategory::setFilterRules(QStringLiteral("WS.info=false\nMarketWatch.info=false"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption rateOption(QStringLiteral("rate"), QStringLiteral("Quotes per second from the broker."),
                                        QStringLiteral("n"), QStringLiteral("20000"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Seconds per measurement."),
                                           QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption rowsOption(QStringLiteral("rows"), QStringLiteral("Board sizes, comma-separated."),
                                        QStringLiteral("list"), QStringLiteral("100,500,2000"));
    parser.addOptions({rateOption, secondsOption, rowsOption});
    parser.process(app);
    // Text that is not a number converts to 0 and is raised to 1, so the rate and the duration are
    // always positive.
    const int rate = std::max(1, parser.value(rateOption).toInt());
    const int seconds = std::max(1, parser.value(secondsOption).toInt());

    std::printf("marketwatch: demo broker firehose paced at %d quotes/s into the quote board (shown, platform %s), "
                "%d s per size\n",
                rate, qPrintable(QGuiApplication::platformName()), seconds);
    std::printf("%8s %12s %14s %12s %12s %12s %12s  %s\n", "rows", "quotes/s", "UI CPU %core", "delay p50", "delay p99",
                "delay max", "repaints/s", "");
    bool met = true;
    // Empty parts are dropped, so "100,,500" gives two sizes; spaces around a number are trimmed.
    for (const QString &part : parser.value(rowsOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const Figures f = run(part.trimmed().toInt(), rate, seconds);
        std::printf("%8d %12.0f %13.1f%% %10.2fms %10.2fms %10.2fms %12.1f  %s\n", f.rows, f.quotesPerSecond,
                    f.cpuShare, f.p50, f.p99, f.max, f.paintsPerSecond, qPrintable(f.note));
        std::fflush(stdout);
        // Once false, met stays false: a single size with a note, 50 percent CPU or more, or a p99
        // of 16 ms or more fails the whole run.
        met = met && f.note.isEmpty() && f.cpuShare < 50.0 && f.p99 < 16.0;
    }
    std::printf("targets (UI CPU < 50 %% of a core, loop delay p99 < 16 ms): %s\n", met ? "met" : "NOT met");
    return 0;
}
