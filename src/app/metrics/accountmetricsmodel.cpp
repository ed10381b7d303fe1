#include "app/metrics/accountmetricsmodel.h"

#include "app/trading/tradingstore.h"
#include "core/clock.h"
#include "model/format.h"

using namespace Qt::Literals::StringLiterals;

AccountMetricsModel::AccountMetricsModel(TradingStore &store, const Clock &clock, int clockIntervalMs, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_clock(clock)
    , m_clockIntervalMs(std::max(1, clockIntervalMs))
{
    m_clockTimer.setSingleShot(true);
    connect(&m_clockTimer, &QTimer::timeout, this, &AccountMetricsModel::tickClock);
    connect(&m_store, &TradingStore::changed, this, &AccountMetricsModel::recompute);
    m_loading = m_store.loading();
    m_figures = AccountFigures::compute(m_store.balance(), !m_store.positions().isEmpty(), m_store.positionsPnl());
    tickClock();
}

QString AccountMetricsModel::labelOf(Figure figure)
{
    switch (figure) {
    case Figure::Balance:
        return u"Balance"_s;
    case Figure::FloatingPnl:
        return u"Floating P&L"_s;
    case Figure::Credit:
        return u"Credit"_s;
    case Figure::UsedMargin:
        return u"Used Margin"_s;
    case Figure::BlockedMargin:
        return u"Blocked Margin"_s;
    case Figure::FreeMargin:
        return u"Free Margin"_s;
    case Figure::Equity:
        return u"Equity"_s;
    case Figure::MarginLevel:
        return u"Margin LVL%"_s;
    }
    return {};
}

QString AccountMetricsModel::shortLabelOf(Figure figure)
{
    switch (figure) {
    case Figure::Balance:
        return u"Bal"_s;
    case Figure::FloatingPnl:
        return u"P&L"_s;
    case Figure::Credit:
        return u"Credit"_s;
    case Figure::UsedMargin:
        return u"Used Mgn"_s;
    case Figure::BlockedMargin:
        return u"Blocked"_s;
    case Figure::FreeMargin:
        return u"Free Mgn"_s;
    case Figure::Equity:
        return u"Equity"_s;
    case Figure::MarginLevel:
        return u"Mgn LVL%"_s;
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
    if (loading != m_loading) {
        m_loading = loading;
        Q_EMIT loadingChanged(loading);
    }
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
    if (m_clockIntervalMs == kClockIntervalMs)
        next = kClockIntervalMs - now.time().msec() + 5;
    m_clockTimer.start(next);
}
