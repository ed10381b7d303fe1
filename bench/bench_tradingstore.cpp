// Trading data store under a quote storm: 2,000 open positions, quotes for all their instruments fed at
// 50,000 per second through the quote path of the live channel (the quote book reads each body's bytes and hands
// the quote to the store), batched every 150 ms. Prints the cost of one batch (timer, revaluation of every position
// and the account, signals) beside the revaluation alone on a prepared batch, the same batch with the positions
// table's model following the store, and the store's CPU share of one core. Costs are CPU time of the thread, so
// a busy machine stretches the wall time but not the figures.
//
//   bench_tradingstore [seconds=5] [quotes-per-second=50000]

#include "app/positions/positionsmodel.h"
#include "app/trading/accountlist.h"
#include "app/trading/quotebook.h"
#include "app/trading/tradingstore.h"
#include "core/clock.h"
#include "core/filestoreprovider.h"
#include "core/memorycredentialstore.h"
#include "core/preferencesstorage.h"
#include "core/settingsstorage.h"
#include "net/auth/authstore.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPositions = 2000;
constexpr int kVariants = 8;
constexpr qint64 kFirstToken = 500000;

struct Stats
{
    double median = 0;
    double p99 = 0;
    double max = 0;
    size_t n = 0;
};

Stats stats(std::vector<double> v)
{
    Stats s;
    s.n = v.size();
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.p99 = v[std::min(v.size() - 1, size_t(double(v.size()) * 0.99))];
    s.max = v.back();
    return s;
}

/// CPU time of this thread, in ns: what an operation costs, whatever else the machine runs meanwhile.
class CpuTimer
{
public:
    void start() { m_start = now(); }
    double nsecsElapsed() const { return double(now() - m_start); }

private:
    static qint64 now()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    qint64 m_start = 0;
};

double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

QJsonObject quoteMessage(qint64 token, double price)
{
    return QJsonObject{{"token", double(token)},
                       {"symbol", QStringLiteral("SYM%1").arg(token)},
                       {"ltp", price},
                       {"bid", price - 0.05},
                       {"ask", price + 0.05},
                       {"open", 100.0},
                       {"close", 99.5},
                       {"high", price + 1},
                       {"low", price - 1},
                       {"change", 0.4},
                       {"timestamp", "2026-01-05T10:15:00"}};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\nBalanceStore.warning=false"));
    const double seconds = argc > 1 ? std::max(1.0, QByteArray(argv[1]).toDouble()) : 5.0;
    const double rate = argc > 2 ? std::max(1000.0, QByteArray(argv[2]).toDouble()) : 50000.0;

    QTemporaryDir dir;
    FileStoreProvider files(dir.path(), 0);
    PreferencesStorage preferences(nullptr);
    MemoryCredentialStore credentials;
    SettingsStorage settings(files, preferences, credentials);
    Clock clock;
    QNetworkAccessManager network;
    // No broker: REST calls fail locally, the live channel never connects; quotes go straight into the store.
    RestClient rest(
        network, [] { return QString(); }, [] { return QString(); }, [] {});
    LiveChannel live([] { return QString(); }, [] { return QString(); }, [] { return QString(); });
    User client;
    client.id = QJsonValue(101);
    client.username = QStringLiteral("client1");
    client.role = QStringLiteral("ROLE_CLIENT");
    QuoteBook book(rest, live);
    AccountList accounts(rest);
    TradingStore store(rest, live, book, accounts, settings, clock, [client] { return std::optional<User>(client); });

    // 2,000 open positions, half long and half short, one instrument each, and the account's risk figures.
    QJsonArray positions;
    for (int i = 0; i < kPositions; ++i) {
        positions.append(QJsonObject{{"id", i + 1},
                                     {"symbol", QStringLiteral("SYM%1").arg(kFirstToken + i)},
                                     {"instrumentToken", double(kFirstToken + i)},
                                     {"exchange", "NSE"},
                                     {"productType", "NRML"},
                                     {"netQuantity", i % 2 ? -25 : 50},
                                     {"averagePrice", 100.0 + i % 50},
                                     {"ltp", 100.0}});
    }
    store.handlePositionsMessage(positions);
    store.handleRiskMessage(
        QJsonObject{{"balance", 2500000}, {"creditBalance", 100000}, {"usedMargin", 900000}, {"blockedMargin", 25000}});
    if (store.positions().size() != kPositions || !store.balance()) {
        std::fprintf(stderr, "setup failed: %lld positions\n", qlonglong(store.positions().size()));
        return 1;
    }

    // The messages as the live channel hands them over (the bodies' bytes), made before the clock starts.
    std::vector<QJsonValue> messages;
    std::vector<QByteArray> bodies;
    messages.reserve(kPositions * kVariants);
    bodies.reserve(kPositions * kVariants);
    for (int v = 0; v < kVariants; ++v) {
        for (int i = 0; i < kPositions; ++i) {
            messages.emplace_back(quoteMessage(kFirstToken + i, 100.0 + i % 50 + (v - kVariants / 2) * 0.35));
            bodies.push_back(QJsonDocument(messages.back().toObject()).toJson(QJsonDocument::Compact));
        }
    }

    int batches = 0;
    QObject::connect(&store, &TradingStore::ticksChanged, &store, [&batches] { ++batches; });

    // Feed at the target rate for `seconds`; time every call into the store.
    std::vector<double> batchMicros;
    double queueNs = 0;
    double batchNs = 0;
    qint64 fed = 0;
    QElapsedTimer wall;
    CpuTimer part;
    const double cpuStart = processCpuSeconds();
    wall.start();
    const qint64 endNs = qint64(seconds * 1e9);
    while (wall.nsecsElapsed() < endNs) {
        const qint64 due = qint64(double(wall.nsecsElapsed()) * rate / 1e9);
        if (fed < due) {
            part.start();
            for (; fed < due; ++fed)
                book.ingest(bodies[size_t(fed % qint64(bodies.size()))]);
            queueNs += double(part.nsecsElapsed());
        }
        const int before = batches;
        part.start();
        QCoreApplication::processEvents();
        const double ns = double(part.nsecsElapsed());
        if (batches != before) {
            batchNs += ns;
            batchMicros.push_back(ns / 1000.0);
        }
        QThread::usleep(200);
    }
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpuSeconds = processCpuSeconds() - cpuStart;
    const int fedBatches = batches;

    // The revaluation alone: a prepared batch with a quote for every instrument, applied directly.
    std::vector<double> applyMicros;
    std::vector<QHash<qint64, Tick>> prepared(kVariants);
    for (int v = 0; v < kVariants; ++v) {
        for (int i = 0; i < kPositions; ++i) {
            Tick t = Tick::fromJson(messages[size_t(v * kPositions + i)].toObject());
            prepared[size_t(v)].insert(t.token, t);
        }
    }
    for (int r = 0; r < 400; ++r) {
        part.start();
        store.updateTicks(prepared[size_t(r % kVariants)]);
        applyMicros.push_back(double(part.nsecsElapsed()) / 1000.0);
    }
    // Reading a batch's quotes from their JSON (the part of a batch before the revaluation).
    std::vector<double> decodeMicros;
    for (int r = 0; r < 100; ++r) {
        part.start();
        QHash<qint64, Tick> decoded;
        decoded.reserve(kPositions);
        for (int i = 0; i < kPositions; ++i) {
            Tick t = Tick::fromJson(messages[size_t((r % kVariants) * kPositions + i)].toObject());
            decoded.insert(t.token, std::move(t));
        }
        decodeMicros.push_back(double(part.nsecsElapsed()) / 1000.0);
    }
    // One pass over the positions, as the account metrics bar makes on every change.
    std::vector<double> pnlMicros;
    double sink = 0;
    for (int r = 0; r < 400; ++r) {
        part.start();
        sink += store.positionsPnl();
        pnlMicros.push_back(double(part.nsecsElapsed()) / 1000.0);
    }

    // The same batches with the positions table's model following the store, as the open Positions tab does.
    std::vector<double> tableMicros;
    {
        AuthStore auth(rest, settings);
        PositionsModel table(rest, store, auth);
        for (int r = 0; r < 200; ++r) {
            QHash<qint64, Tick> batch;
            for (int i = 0; i < kPositions; ++i) {
                Tick t;
                t.token = kFirstToken + i;
                t.ltp = 100.0 + i % 50 + (r % kVariants - kVariants / 2) * 0.35;
                batch.insert(t.token, t);
            }
            CpuTimer cpu;
            cpu.start();
            store.updateTicks(batch);
            tableMicros.push_back(cpu.nsecsElapsed() / 1000.0);
        }
    }
    const Stats table = stats(tableMicros);
    const Stats batch = stats(batchMicros);
    const Stats apply = stats(applyMicros);
    const Stats pnl = stats(pnlMicros);
    const Stats decode = stats(decodeMicros);
    const double storeShare = (queueNs + batchNs) / (wallSeconds * 1e9) * 100.0;
    std::printf("trading store: %d positions, %.0f quotes/s offered for %.1f s\n", kPositions, rate, wallSeconds);
    std::printf("  quotes fed              %lld (%.0f/s), batches %d (every %.0f ms)\n", qlonglong(fed),
                double(fed) / wallSeconds, fedBatches, fedBatches ? wallSeconds * 1000.0 / fedBatches : 0.0);
    std::printf("  quote book read + queue %.2f us per quote\n", fed ? queueNs / double(fed) / 1000.0 : 0.0);
    std::printf("  batch event (timer, %d quotes revalued, signals): median %.0f us, p99 %.0f us, max %.0f us\n",
                kPositions, batch.median, batch.p99, batch.max);
    std::printf("  revaluation alone beside it (updateTicks):         median %.0f us, p99 %.0f us\n", apply.median,
                apply.p99);
    std::printf("  reading %d quotes from JSON (Tick::fromJson): median %.0f us, p99 %.0f us\n", kPositions,
                decode.median, decode.p99);
    std::printf("  batch of %d quotes with the positions table following (CPU): median %.0f us, p99 %.0f us\n",
                kPositions, table.median, table.p99);
    std::printf("  positions P&L pass (metrics bar): median %.1f us, p99 %.1f us\n", pnl.median, pnl.p99);
    std::printf("  store CPU share of one core: %.2f %% (reading %.2f %%, batches %.2f %%)\n", storeShare,
                queueNs / (wallSeconds * 1e9) * 100.0, batchNs / (wallSeconds * 1e9) * 100.0);
    std::printf("  whole process CPU (incl. the feeder loop): %.2f %% of one core\n", cpuSeconds / wallSeconds * 100.0);
    std::printf("  targets: batch median under 1000 us -> %s (p99 %s); store share under 10 %% -> %s\n",
                batch.median < 1000.0 ? "met" : "MISSED", batch.p99 < 1000.0 ? "under" : "over",
                storeShare < 10.0 ? "met" : "MISSED");
    return sink == 42.4242 ? 2 : 0;
}
