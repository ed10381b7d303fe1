// workspace: the busiest signed-in screen, as the program builds it, under the demo broker's firehose.
//
// It writes a seed with 1,000 instruments, 5,000 more clients and 2,000 open positions for client1, starts the demo
// broker on it in paced firehose mode (--firehose --firehose-rate N) with its trading crowd on, and starts the whole
// terminal (Application, its window and runs) offscreen with a 500-row market watch. Then it signs in as admin,
// makes client1 the active client, opens Positions in the bottom panel and Live Transactions (the broker-wide
// activity stream) in a window of its own, and after a warm-up measures for a fixed time, on the UI thread: the
// event-loop delay (a 1 ms probe timer: how late each expiry is handled, p50/p99/max), the lag meter's own figures
// and the events it logged as blocking, the UI thread's CPU share of one core, the quotes taken in and the process's
// resident memory.
//
//   bench_workspace [--rate 20000] [--seconds 30] [--rows 500] [--clients 5000] [--positions 2000]
#include "app/diagnostics/lagmeter.h"
#include "app/trading/tradingstore.h"
#include "app/workspace/workspacenavigation.h"
#include "core/applicationroot.h"
#include "core/brokerstore.h"
#include "core/memorycredentialstore.h"
#include "net/auth/authstore.h"
#include "net/live/livechannel.h"
#include "screens/startup/rootview.h"
#include "shell/application.h"
#include "shell/desktopservices.h"
#include "shell/mainwindow.h"
#include "shell/runcontext.h"
#include "shell/terminalapplication.h"
#include "ui/kit/theme.h"
#include "workspace/workspace.h"
#include "workspace/workspaceviewfactory.h"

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
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

// Reads the CPU clock of the calling thread, so a difference means something only between two
// calls on the same thread. Time spent asleep or waiting for a core does not count.
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

/// VmRSS or VmHWM of this process, in MB.
double memoryMb(const char *field)
{
    // A status that cannot be read, or a field that is not in it, gives 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // `field` must include its colon, since what follows it is taken as the number: "VmRSS:
    // 153600 kB" leaves "153600 kB" after trimming, the first word is 153600, and dividing by 1024
    // gives 150.0 MB.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Runs a nested event loop, so timers, sockets and painting go on during the wait; the measured
// run itself is one such call. The quit timer may be handled late when the thread is busy, so
// callers that need the true duration time it themselves.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Checks `done` about every 20 ms while events are delivered. `done` is called once more at the
// end, so a condition met in the last slice still counts; it must therefore bear repeated calls,
// also after it has returned true. The limit is checked between slices only.
template <typename F>
bool spinUntil(F done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        spin(20);
    return done();
}

// A file that cannot be opened, invalid JSON and a root that is not an array all give an empty
// array.
QJsonArray readJsonArray(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).array() : QJsonArray();
}

// What writeSeed hands to main: the instruments in the order written, from which writePreferences
// takes the first rows, and the path the broker is started with. Complete only when writeSeed
// returned true.
struct Seeded
{
    QJsonArray instruments;
    QString seedPath;
};

/// The shipped seed with `instrumentCount` instruments (the shipped ones first, then made-up equities), `clients`
/// more clients under the dealers and `positions` open positions of client1; no invented history, so that the
/// broker starts quickly.
bool writeSeed(const QString &dir, int instrumentCount, int clients, int positions, Seeded *out)
{
    QFile seedFile(QStringLiteral(DEMO_BROKER_SEED));
    if (!seedFile.open(QIODevice::ReadOnly))
        return false;
    QJsonObject seed = QJsonDocument::fromJson(seedFile.readAll()).object();
    // The instruments' file name is resolved against the directory of the shipped seed, not the
    // working directory, and falls back to instruments.json when the seed names none.
    const QJsonArray shipped = readJsonArray(QFileInfo(seedFile).dir().filePath(
        seed.value(QStringLiteral("instrumentsFile")).toString(QStringLiteral("instruments.json"))));
    QJsonArray list;
    // With more shipped instruments than asked for, the list is cut at `instrumentCount`.
    for (int i = 0; i < instrumentCount; ++i) {
        if (i < shipped.size()) {
            list.append(shipped.at(i));
            continue;
        }
        // Everything derives from the index, so runs are repeatable: i = 250 gives id 100250,
        // token 7000250, symbol BENCH0250 and base price 100 + 9250 % 4900 = 4450. Prices stay
        // within 100 to 4999.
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
    QFile instrumentsOut(QDir(dir).filePath(QStringLiteral("instruments.json")));
    if (!instrumentsOut.open(QIODevice::WriteOnly) ||
        instrumentsOut.write(QJsonDocument(list).toJson(QJsonDocument::Compact)) < 0)
        return false;
    instrumentsOut.close();
    // A bare name, because seed.json is written to the same directory below; it replaces whatever
    // name the shipped seed carried.
    seed.insert(QStringLiteral("instrumentsFile"), QStringLiteral("instruments.json"));

    QJsonArray clientList = seed.value(QStringLiteral("clients")).toArray();
    static const int dealers[] = {3, 4, 5, 6};
    // Parents rotate through the four dealers. The mobile number is 97 plus the index padded to
    // eight digits, so i = 42 gives 9700000042; wallets run from 100000 to 196000, with i = 100
    // getting 103000.
    for (int i = 0; i < clients; ++i) {
        clientList.append(
            QJsonObject{{QStringLiteral("id"), 200000 + i},
                        {QStringLiteral("username"), QStringLiteral("bench%1").arg(i)},
                        {QStringLiteral("mobile"), QStringLiteral("97%1").arg(i, 8, 10, QLatin1Char('0'))},
                        {QStringLiteral("parentId"), dealers[i % 4]},
                        {QStringLiteral("tradingPolicyId"), 1},
                        {QStringLiteral("walletBalance"), 100000 + (i % 97) * 1000},
                        {QStringLiteral("creditBalance"), 0},
                        {QStringLiteral("withdrawalAllowed"), true},
                        {QStringLiteral("depositAllowed"), true},
                        {QStringLiteral("enabled"), true},
                        {QStringLiteral("createdAt"), QStringLiteral("2025-06-02T10:15:00")}});
    }
    // toArray() returned a separate array, so the extended list has to be put back into the seed;
    // the same goes for the history objects below.
    seed.insert(QStringLiteral("clients"), clientList);

    // client1's positions: one per instrument and product, over the equities (whole shares, any quantity).
    QJsonObject history = seed.value(QStringLiteral("history")).toObject();
    QJsonArray open;
    static const QString products[] = {QStringLiteral("NRML"), QStringLiteral("MIS")};
    // Goes over the instruments at most twice, first for NRML and then for MIS, so no pair of
    // instrument and product repeats. With 1,300 instruments, i = 1305 is instrument 5 with
    // product 1305 / 1300 = 1, MIS. The bound keeps that index at 0 or 1, and an empty list never
    // reaches the division. Too few equities give fewer positions than asked for, without an
    // error.
    for (int i = 0; open.size() < positions && i < 2 * list.size(); ++i) {
        const QJsonObject instrument = list.at(i % list.size()).toObject();
        if (instrument.value(QStringLiteral("instrumentType")).toString() != u"EQ")
            continue;
        // The index also sets side and size: every third i is a SELL, the others are BUY, and
        // quantities run from 10 to 49. The price is the instrument's own base price.
        open.append(QJsonObject{{QStringLiteral("clientId"), 101},
                                {QStringLiteral("symbol"), instrument.value(QStringLiteral("tradingsymbol"))},
                                {QStringLiteral("exchange"), instrument.value(QStringLiteral("exchange"))},
                                {QStringLiteral("side"), i % 3 ? QStringLiteral("BUY") : QStringLiteral("SELL")},
                                {QStringLiteral("quantity"), 10 + i % 40},
                                {QStringLiteral("price"), instrument.value(QStringLiteral("basePrice")).toDouble()},
                                {QStringLiteral("productType"), products[i / list.size()]},
                                {QStringLiteral("openedAt"), QStringLiteral("today-1T10:05:00")}});
    }
    history.insert(QStringLiteral("openPositions"), open);
    history.insert(QStringLiteral("orders"), QJsonArray());
    seed.insert(QStringLiteral("history"), history);
    // Only `days` is overridden; other settings of the generated history stay as shipped.
    QJsonObject generated = seed.value(QStringLiteral("generatedHistory")).toObject();
    generated.insert(QStringLiteral("days"), 0);
    seed.insert(QStringLiteral("generatedHistory"), generated);

    out->seedPath = QDir(dir).filePath(QStringLiteral("seed.json"));
    QFile seedOut(out->seedPath);
    // The file is flushed and closed when `seedOut` goes out of scope, which is before main starts
    // the broker on it.
    if (!seedOut.open(QIODevice::WriteOnly) || seedOut.write(QJsonDocument(seed).toJson(QJsonDocument::Compact)) < 0)
        return false;
    out->instruments = list;
    return true;
}

/// The terminal's preferences with the first `rows` instruments on the market watch's local list.
bool writePreferences(const QString &dataDir, const QJsonArray &instruments, int rows)
{
    QJsonArray local;
    for (int i = 0; i < rows && i < instruments.size(); ++i) {
        const QJsonObject o = instruments.at(i).toObject();
        // The token is stored as text. It is read as an integer first, because formatting a double
        // such as 7000300 with the default precision would give 7.0003e+06.
        local.append(QJsonObject{{QStringLiteral("instrumentToken"),
                                  QString::number(o.value(QStringLiteral("instrumentToken")).toInteger())},
                                 {QStringLiteral("symbol"), o.value(QStringLiteral("tradingsymbol")).toString()},
                                 {QStringLiteral("exchange"), o.value(QStringLiteral("exchange")).toString()},
                                 {QStringLiteral("expiry"), o.value(QStringLiteral("expiry")).toString()}});
    }
    // main passes a subdirectory that does not exist yet, and opening a file does not create its
    // directory.
    QDir().mkpath(dataDir);
    QFile file(QDir(dataDir).filePath(QStringLiteral("preferences.json")));
    // The watchlist is JSON inside JSON: the array is serialized to a string, and that string is
    // the value of the preference.
    const QJsonObject prefs{
        {QStringLiteral("mw_local_watchlist"), QString::fromUtf8(QJsonDocument(local).toJson(QJsonDocument::Compact))}};
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(prefs).toJson()) > 0;
}

/// The program's application, counting the events it delivers on the UI thread and, while `slowMs` is set, which
/// top-level events take longer than that (by receiver class and event type).
class CountingApplication : public TerminalApplication
{
public:
    using TerminalApplication::TerminalApplication;
    // Counts nested deliveries too and is never reset, so a rate needs the difference between two
    // readings.
    quint64 events = 0;
    // In ms; at 0 `notify` only counts. main sets it for the measured stretch alone, which keeps
    // start-up and teardown out of both maps.
    int slowMs = 0;
    QMap<QString, QPair<int, double>> slow; // count, longest ms
    QMap<QString, double> cpu;              // UI-thread CPU seconds by receiver class and event type
    // Wraps the normal delivery with a wall clock and a CPU clock. The two answer different
    // questions: `slow` judges by wall time, which includes waiting, while `cpu` adds up the work
    // of every top-level event, however short.
    bool notify(QObject *receiver, QEvent *event) override
    {
        ++events;
        // An event sent from inside a handler is already part of the time of the outer event;
        // recording it as well would count the same work twice.
        if (slowMs <= 0 || m_depth > 0)
            return TerminalApplication::notify(receiver, event);
        // The names are taken before delivery because the handler may delete the receiver or its
        // parent, after which neither may be touched.
        const char *className = receiver->metaObject()->className(); // static: outlives the receiver
        const int type = int(event->type());
        const QObject *parent = receiver->parent();
        const char *parentName = parent ? parent->metaObject()->className() : "";
        QElapsedTimer t;
        t.start();
        const double cpu0 = threadCpuSeconds();
        ++m_depth;
        const bool handled = TerminalApplication::notify(receiver, event);
        --m_depth;
        const double ms = double(t.nsecsElapsed()) / 1e6;
        cpu[QStringLiteral("%1 (in %2) %3").arg(QLatin1String(className), QLatin1String(parentName)).arg(type)] +=
            threadCpuSeconds() - cpu0;
        // `entry` starts as {0, 0.0} for a new key, so events of 20 ms and 35 ms under one key end
        // as count 2, longest 35.
        if (ms > slowMs) {
            auto &entry = slow
                [QStringLiteral("%1 (in %2) %3").arg(QLatin1String(className), QLatin1String(parentName)).arg(type)];
            ++entry.first;
            entry.second = std::max(entry.second, ms);
        }
        return handled;
    }

private:
    // Above 0 while a recorded event is being delivered. The event loops that main runs through
    // `spin` are not inside a `notify` call, so their events start at depth 0.
    int m_depth = 0;
};

// Filled by collectBlocked and printed by main; global because a Qt message handler is a plain
// function and cannot carry state.
QStringList g_blocked;
// Stays null until qInstallMessageHandler has returned, by which time collectBlocked is already
// active; hence the null check there.
QtMessageHandler g_previousHandler = nullptr;

// Keeps the LagMeter messages for the report and passes others on from warning level up. In Qt 5
// and 6 QtInfoMsg has a higher value than QtWarningMsg, so this test alone would let info messages
// through; the filter rules set in main are what silences them.
void collectBlocked(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && qstrcmp(context.category, "LagMeter") == 0) {
        g_blocked.append(message);
        return;
    }
    if (type >= QtWarningMsg && g_previousHandler)
        g_previousHandler(type, context, message);
}

/// Nanoseconds the event watch costs per event, measured on a plain object.
double watchCostNs(LagMeter &meter)
{
    // No event is delivered to this object: the loop runs only the start and finish calls, so the
    // result is the cost of the bookkeeping, averaged over 200,000 pairs with the loop itself
    // included.
    QObject target;
    target.setObjectName(QStringLiteral("target"));
    QEvent event(QEvent::MetaCall);
    constexpr int kRounds = 200000;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kRounds; ++i)
        meter.eventFinished(meter.eventStarted(&target, &event));
    return double(t.nsecsElapsed()) / kRounds;
}

// In the unit of the input, here ms; all zero when there were no samples.
struct Percentiles
{
    double p50 = 0, p99 = 0, max = 0;
};

// Takes the list by value because it sorts it, leaving the caller's samples in their order.
Percentiles percentiles(QList<double> values)
{
    Percentiles p;
    if (values.isEmpty())
        return p;
    std::sort(values.begin(), values.end());
    // For an even count this is the upper of the two middle values: four samples give index 2.
    p.p50 = values.at(values.size() / 2);
    // The index is rounded down: 30,000 samples give 29,700. For 100 samples or fewer it is the
    // last one, so p99 equals max.
    p.p99 = values.at(std::min<qsizetype>(values.size() - 1, qsizetype(double(values.size()) * 0.99)));
    p.max = values.last();
    return p;
}

} // namespace

// Each set-up step relies on the one before: seed, broker, login screen, workspace, live data. A
// step that cannot be completed ends the run with 1, except that missing positions or a channel
// that is down are only reported. Once measured, the result is 0 even when the goals are not met.
int main(int argc, char **argv)
{
    // The platform plugin is chosen while the application object is constructed, so this has to
    // come first. A value already set in the environment wins, which allows a run on a real
    // screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    CountingApplication app(argc, argv);
    Theme::apply(app);
    // LagMeter warnings are enabled by name because they are the input of collectBlocked.
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\nLagMeter.warning=true"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption rateOption(QStringLiteral("rate"), QStringLiteral("Quotes per second from the broker."),
                                        QStringLiteral("n"), QStringLiteral("20000"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Seconds measured."),
                                           QStringLiteral("n"), QStringLiteral("30"));
    const QCommandLineOption rowsOption(QStringLiteral("rows"), QStringLiteral("Market watch rows."),
                                        QStringLiteral("n"), QStringLiteral("500"));
    const QCommandLineOption clientsOption(QStringLiteral("clients"), QStringLiteral("Clients added to the seed."),
                                           QStringLiteral("n"), QStringLiteral("5000"));
    const QCommandLineOption positionsOption(QStringLiteral("positions"),
                                             QStringLiteral("Open positions of the active client."),
                                             QStringLiteral("n"), QStringLiteral("2000"));
    parser.addOptions({rateOption, secondsOption, rowsOption, clientsOption, positionsOption});
    parser.process(app);
    // toInt() gives 0 for text that is not a number, so a mistyped rate, seconds or rows becomes
    // 1, not the default; clients and positions become 0.
    const int rate = std::max(1, parser.value(rateOption).toInt());
    const int seconds = std::max(1, parser.value(secondsOption).toInt());
    const int rows = std::max(1, parser.value(rowsOption).toInt());
    const int clients = std::max(0, parser.value(clientsOption).toInt());
    const int positions = std::max(0, parser.value(positionsOption).toInt());

    auto fail = [](const char *why) {
        std::printf("workspace: %s\n", why);
        return 1;
    };

    // Declared before the broker and the program, hence destroyed after them: the directory is
    // removed once both users of its files are gone, also on an early return.
    QTemporaryDir dir;
    Seeded seeded;
    const QString dataDir = QDir(dir.path()).filePath(QStringLiteral("data"));
    // An equity can carry two positions, one per product, so half as many instruments are enough;
    // the extra 300 make up for those that are not equities and are skipped. The defaults give
    // max(500, 1000 + 300) = 1300.
    if (!writeSeed(dir.path(), std::max(rows, positions / 2 + 300), clients, positions, &seeded) ||
        !writePreferences(dataDir, seeded.instruments, rows))
        return fail("cannot write the seed");

    QProcess broker;
    // Unread error output would otherwise pile up in this process, whose memory is being measured.
    broker.setStandardErrorFile(QProcess::nullDevice());
    broker.start(QStringLiteral(DEMO_BROKER_EXE),
                 {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"), seeded.seedPath,
                  QStringLiteral("--firehose"), QStringLiteral("--firehose-rate"), QString::number(rate),
                  QStringLiteral("--crowd"), QStringLiteral("--crowd-all-hours"), QStringLiteral("--crowd-gap-ms"),
                  QStringLiteral("250")});
    QByteArray out;
    spinUntil(
        [&] {
            broker.waitForReadyRead(20);
            out += broker.readAllStandardOutput();
            // Waits for the line end after the marker as well, since output arrives in pieces and
            // a port cut in the middle would still parse as a number.
            return out.contains("READY port=") && out.indexOf('\n', out.indexOf("READY port=")) > 0;
        },
        180000);
    const qsizetype at = out.indexOf("READY port=");
    if (at < 0)
        return fail("the demo broker did not start");
    // 11 is the length of "READY port=". For "READY port=40123" and a line end at index 16,
    // mid(11, 5) gives 40123.
    const int port = out.mid(at + 11, out.indexOf('\n', at) - at - 11).trimmed().toInt();

    // The options hold plain pointers to these two objects, so both must outlive the program. The
    // URL handler reports success without opening anything.
    MemoryCredentialStore credentials;
    DesktopServices desktop([](const QUrl &) { return true; });
    Application::Options options;
    options.dataDir = dataDir;
    options.directoryUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/companies/companies.json").arg(port));
    options.readyDelayMs = 50;
    options.credentials = &credentials;
    options.desktop = &desktop;
    auto program = std::make_unique<Application>(options);
    program->window().resize(1600, 1000);
    program->show();

    // A reference into the program, valid until program.reset() at the end.
    RunContext &run = program->run();
    // Both conditions are needed: the login below dereferences the selected broker for its id.
    if (!spinUntil(
            [&] { return run.root().screen() == ApplicationRoot::Screen::Login && run.brokers().selectedBroker(); },
            30000))
        return fail("no login screen");
    std::optional<bool> signedIn;
    run.auth().login(QStringLiteral("admin"), QStringLiteral("Admin@123"), run.brokers().selectedBroker()->id, false,
                     [&](bool ok) { signedIn = ok; });
    Workspace *workspace = nullptr;
    if (!spinUntil(
            [&] {
                // The cast gives null as long as another screen is shown, so the workspace
                // appearing is what counts as a completed sign-in.
                workspace = qobject_cast<Workspace *>(run.view()->currentScreen());
                return workspace != nullptr;
            },
            30000))
        return fail("sign-in failed");
    // The channel may already be up, in which case the signal has passed; the current state covers
    // that and the connection covers a later one. The flag is never cleared, so it means connected
    // at least once.
    bool live = run.live().isConnected();
    QObject::connect(&run.live(), &LiveChannel::wsConnected, &run.live(), [&] { live = true; });
    // 101 is the client id writeSeed gave to the open positions.
    run.trading().setSelectedClient(QJsonValue(101), QStringLiteral("client1"));
    workspace->navigation().toggleBottomTab(QStringLiteral("positions"));
    // Created without a parent, so it is a window of its own and this pointer owns it. If the
    // factory returns null, the run goes on without it.
    std::unique_ptr<QWidget> activity(
        workspace->factory().createBottomView(QStringLiteral("live-transactions"), nullptr));
    if (activity) {
        activity->resize(1200, 500);
        activity->show();
    }
    // Counts deliveries on the topic without looking into the bytes, so counting adds next to
    // nothing to the load.
    quint64 quotes = 0;
    LiveSubscription counter =
        run.live().subscribeRaw(QStringLiteral("/topic/ticks"), [&](QByteArrayView) { ++quotes; });
    if (!spinUntil([&] { return live && int(run.trading().positions().size()) >= positions; }, 60000))
        std::printf("workspace: only %d positions loaded, live channel %s\n", int(run.trading().positions().size()),
                    live ? "up" : "down");
    spin(3000); // warm-up

    // The probe: a 1 ms timer; how late each expiry is handled.
    QList<double> lateness;
    // Room for one sample per millisecond, the most to expect, so that the list does not grow
    // during the measurement.
    lateness.reserve(seconds * 1000);
    QElapsedTimer probeClock;
    QTimer probe;
    // Re-armed by hand after each expiry, so a stall shows up once at its full length: a 50 ms
    // block gives one sample of about 49 ms.
    probe.setSingleShot(true);
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, &probe, [&] {
        // An expiry handled 4.2 ms after arming is 3.2 ms late; one that comes slightly early
        // counts as 0.
        lateness.append(std::max(0.0, double(probeClock.nsecsElapsed()) / 1e6 - 1.0));
        probeClock.restart();
        probe.start(1);
    });

    // Installed after the warm-up, so blocking events during start-up and loading are not listed.
    g_previousHandler = qInstallMessageHandler(collectBlocked);
    // Both counters have been running since before the warm-up; the starting values are subtracted
    // later.
    const quint64 q0 = quotes;
    const quint64 e0 = app.events;
    app.slowMs = 16;
    const double cpu0 = threadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    probeClock.start();
    probe.start(1);
    spin(seconds * 1000);
    probe.stop();
    // The real duration, which may differ from the seconds asked for; all rates below divide by
    // it.
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = threadCpuSeconds() - cpu0;
    const quint64 events = app.events - e0;
    app.slowMs = 0;
    // Put back before the report, so later LagMeter messages are no longer added to the list.
    qInstallMessageHandler(g_previousHandler);

    const Percentiles delay = percentiles(lateness);
    const LagWindow::Figures meter = program->lagMeter().figures();
    // Read before the cost measurement and the teardown, so neither affects the memory figures.
    const double rss = memoryMb("VmRSS:");
    const double peak = memoryMb("VmHWM:");
    // A meter of its own, so the artificial events do not enter the figures of the program's
    // meter.
    LagMeter scratch;
    const double costNs = watchCostNs(scratch);
    const double eventsPerSecond = double(events) / elapsed;

    std::printf("workspace: demo broker firehose paced at %d quotes/s, crowd on; %d market-watch rows, %d positions "
                "of the active client, %d clients in the navigator, Live Transactions open; platform %s; %d s\n",
                rate, rows, int(run.trading().positions().size()), clients + 32,
                qPrintable(QGuiApplication::platformName()), seconds);
    std::printf("  quotes taken in        %10.0f /s\n", double(quotes - q0) / elapsed);
    std::printf("  loop delay (1 ms probe) p50 %.2f ms  p99 %.2f ms  max %.2f ms\n", delay.p50, delay.p99, delay.max);
    std::printf("  lag meter (%d samples) p50 %.2f ms  p99 %.2f ms  max %.2f ms\n", meter.samples, meter.p50Ms,
                meter.p99Ms, meter.maxMs);
    std::printf("  UI thread CPU          %10.1f %% of a core\n", cpu / elapsed * 100.0);
    std::printf("  RSS                    %10.1f MB (peak %.1f MB)\n", rss, peak);
    // Share of a core from rate times cost: 5,000 events/s at 200 ns are 1,000,000 ns per second,
    // or 0.1 %.
    std::printf("  events on the UI thread %9.0f /s; the event watch costs %.0f ns each = %.3f %% of a core\n",
                eventsPerSecond, costNs, eventsPerSecond * costNs / 1e9 * 100.0);
    std::printf("  events blocking > 100 ms: %d\n", int(g_blocked.size()));
    // Lists the first 20 messages only; the count above covers them all.
    for (const QString &line : std::as_const(g_blocked).mid(0, 20))
        std::printf("    %s\n", qPrintable(line));
    std::printf("  top-level events over 16 ms (receiver, event type: count, longest):\n");
    for (auto it = app.slow.cbegin(); it != app.slow.cend(); ++it)
        std::printf("    %-48s %5d %8.1f ms\n", qPrintable(it.key()), it.value().first, it.value().second);
    std::printf("  UI-thread CPU by top-level event (receiver, event type), over 0.5 %% of a core:\n");
    for (auto it = app.cpu.cbegin(); it != app.cpu.cend(); ++it) {
        // Over 30 s this keeps entries with more than 0.15 CPU seconds.
        if (it.value() / elapsed > 0.005)
            std::printf("    %-48s %6.1f %%\n", qPrintable(it.key()), it.value() / elapsed * 100.0);
    }
    const bool met = delay.p99 < 16.0 && delay.max < 100.0 && rss < 150.0;
    std::printf("goals (loop delay p99 < 16 ms, max < 100 ms, RSS < 150 MB): %s\n", met ? "met" : "NOT met");
    // Output to a pipe or file is buffered, so the report is pushed out before the teardown
    // starts.
    std::fflush(stdout);

    // The subscription and the window both depend on objects inside the program, so they go first.
    // The broker is stopped last, so the terminal does not lose its connection while it shuts
    // down.
    counter.cancel();
    activity.reset();
    program.reset();
    broker.kill();
    broker.waitForFinished(5000);
    return 0;
}
