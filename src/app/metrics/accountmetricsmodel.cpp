/*
 * Caches the figures, the loading and dimmed flags and the clock text, and signals a change when a
 * new value differs from the cached one. Store changes run through recompute(), feed changes
 * through a handler set up in the constructor, and the clock through a timer that tickClock()
 * restarts itself. The constructor fills the cache before anyone can listen, so a view reads the
 * getters once and then follows the signals.
 */
#include "app/metrics/accountmetricsmodel.h"

#include "app/trading/feedstate.h"
#include "app/trading/tradingstore.h"
#include "core/clock.h"
#include "model/format.h"

// The store and the clock are held by reference and must outlive the model. A clock interval below
// 1 ms is raised to 1, so the timer never runs with a zero delay.
AccountMetricsModel::AccountMetricsModel(TradingStore &store, const Clock &clock, int clockIntervalMs, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_clock(clock)
    , m_clockIntervalMs(std::max(1, clockIntervalMs))
{
    // Single shot, since tickClock() picks a fresh delay and restarts the timer at the end of each
    // run.
    m_clockTimer.setSingleShot(true);
    connect(&m_clockTimer, &QTimer::timeout, this, &AccountMetricsModel::tickClock);
    connect(&m_store, &TradingStore::changed, this, &AccountMetricsModel::recompute);
    const FeedState &feed = m_store.feedState();
    connect(&feed, &FeedState::changed, this, [this] {
        const bool dimmed = m_store.feedState().isOffline();
        // The feed can report a change that leaves the offline state as it was; comparing first
        // keeps the signal for real flips.
        if (dimmed != m_dimmed) {
            m_dimmed = dimmed;
            Q_EMIT dimmedChanged(dimmed);
        }
    });
    m_dimmed = feed.isOffline();
    m_loading = m_store.loading();
    m_figures = AccountFigures::compute(m_store.balance(), !m_store.positions().isEmpty(), m_store.positionsPnl());
    tickClock();
}

QString AccountMetricsModel::labelOf(Figure figure)
{
    switch (figure) {
    case Figure::Balance:
        return QStringLiteral("Balance");
    case Figure::FloatingPnl:
        return QStringLiteral("Floating P&L");
    case Figure::Credit:
        return QStringLiteral("Credit");
    case Figure::UsedMargin:
        return QStringLiteral("Used Margin");
    case Figure::BlockedMargin:
        return QStringLiteral("Blocked Margin");
    case Figure::FreeMargin:
        return QStringLiteral("Free Margin");
    case Figure::Equity:
        return QStringLiteral("Equity");
    case Figure::MarginLevel:
        return QStringLiteral("Margin LVL%");
    }
    // Reached only by a value outside the enum. With no default case, the compiler can warn when a
    // new figure has no label.
    return {};
}

QString AccountMetricsModel::shortLabelOf(Figure figure)
{
    switch (figure) {
    case Figure::Balance:
        return QStringLiteral("Bal");
    case Figure::FloatingPnl:
        return QStringLiteral("P&L");
    case Figure::Credit:
        return QStringLiteral("Credit");
    case Figure::UsedMargin:
        return QStringLiteral("Used Mgn");
    case Figure::BlockedMargin:
        return QStringLiteral("Blocked");
    case Figure::FreeMargin:
        return QStringLiteral("Free Mgn");
    case Figure::Equity:
        return QStringLiteral("Equity");
    case Figure::MarginLevel:
        return QStringLiteral("Mgn LVL%");
    }
    return {};
}

QList<AccountMetricsModel::Item> AccountMetricsModel::items() const
{
    const AccountFigures &f = m_figures;
    const auto amount = [](Figure figure, double v) {
        return Item{figure, labelOf(figure), AccountFigures::amountText(v), v};
    };
    return {
        amount(Figure::Balance, f.balance),
        amount(Figure::FloatingPnl, f.floatingPnl),
        amount(Figure::Credit, f.credit),
        amount(Figure::UsedMargin, f.usedMargin),
        amount(Figure::BlockedMargin, f.blockedMargin),
        amount(Figure::FreeMargin, f.freeMargin),
        amount(Figure::Equity, f.equity),
        Item{Figure::MarginLevel, labelOf(Figure::MarginLevel), AccountFigures::marginLevelText(f.marginLevel),
             f.marginLevel},
    };
}

void AccountMetricsModel::recompute()
{
    const bool loading = m_store.loading();
    const AccountFigures figures =
        AccountFigures::compute(m_store.balance(), !m_store.positions().isEmpty(), m_store.positionsPnl());
    // Loading goes out first, so a slot on loadingChanged() still reads the previous figures().
    if (loading != m_loading) {
        m_loading = loading;
        Q_EMIT loadingChanged(loading);
    }
    // Compares all the doubles exactly, so a store change that leaves them equal causes no redraw.
    if (!(figures == m_figures)) {
        m_figures = figures;
        Q_EMIT figuresChanged();
    }
}

void AccountMetricsModel::tickClock()
{
    const QDateTime now = m_clock.now().toLocalTime();
    const QString text = Format::isoDateTime24(now);
    if (text != m_clockText) {
        m_clockText = text;
        Q_EMIT clockChanged(text);
    }
    // Next tick just after the next whole second, so the clock never lags a second behind.
    int next = m_clockIntervalMs;
    // At 300 ms into a second the delay is 1000 - 300 + 5 = 705 ms. Any other interval is used as
    // it stands, without aligning to the second.
    if (m_clockIntervalMs == kClockIntervalMs)
        next = kClockIntervalMs - now.time().msec() + 5;
    m_clockTimer.start(next);
}
