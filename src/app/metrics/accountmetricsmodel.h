#pragma once

#include "app/metrics/accountfigures.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class Clock;
class TradingStore;

/// What the account metrics bar shows: the active client's figures, recomputed on every change of the trading
/// data store, and the clock, refreshed every second.
class AccountMetricsModel : public QObject
{
    Q_OBJECT
public:
    enum class Figure { Balance, FloatingPnl, Credit, UsedMargin, BlockedMargin, FreeMargin, Equity, MarginLevel };

    /// One label and value of the bar.
    struct Item
    {
        Figure figure;
        QString label; ///< "Balance", "Floating P&L", … (the bar writes it in upper case)
        QString value; ///< "1,234.50", "120.25%"
        double number = 0.0;
    };

    static constexpr int kClockIntervalMs = 1000;

    AccountMetricsModel(TradingStore &store, const Clock &clock, int clockIntervalMs = kClockIntervalMs,
                        QObject *parent = nullptr);

    const AccountFigures &figures() const { return m_figures; }
    /// The bar shows only "Updating account metrics..." while this is true.
    bool loading() const { return m_loading; }
    /// The items in the order shown.
    QList<Item> items() const;
    /// While the live channel is down every figure only looks live: the bar draws them dimmed.
    bool figuresDimmed() const { return m_dimmed; }
    /// Local date and time, "YYYY-MM-DD HH:MM:SS".
    QString clockText() const { return m_clockText; }

    static QString loadingText() { return QStringLiteral("Updating account metrics..."); }
    static QString labelOf(Figure figure);
    /// The shorter label the bar falls back to when the figures do not fit in one row.
    static QString shortLabelOf(Figure figure);

Q_SIGNALS:
    void figuresChanged();
    void loadingChanged(bool loading);
    void dimmedChanged(bool dimmed);
    void clockChanged(const QString &text);

private:
    void recompute();
    void tickClock();

    TradingStore &m_store;
    const Clock &m_clock;
    int m_clockIntervalMs;
    AccountFigures m_figures;
    bool m_loading = false;
    bool m_dimmed = false;
    QString m_clockText;
    QTimer m_clockTimer;
};
