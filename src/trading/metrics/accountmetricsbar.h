#pragma once

// The account metrics bar is the status line at the very foot of the workspace, created with it:
//
//     auto *metrics = new AccountMetricsBar(tradingStore, clock, workspaceWidget);   // above the news ticker
//
// It follows the active client of the trading data store by itself.

#include "trading/metrics/accountmetricsmodel.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QWidget>

class Clock;
class QVariantAnimation;
class TradingStore;

/// Balance, floating P&L, credit, margins, equity and margin level of the active client, live, with a clock and a
/// strip along the top that is green while equity is not negative and red below.
class AccountMetricsBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kStrip = 3;
    static constexpr int kHeight = 26;

    AccountMetricsBar(TradingStore &store, const Clock &clock, QWidget *parent = nullptr,
                      int clockIntervalMs = AccountMetricsModel::kClockIntervalMs);
    ~AccountMetricsBar() override;

    AccountMetricsModel &model() { return m_model; }
    /// The colour the strip is heading to (green while equity ≥ 0, red below).
    QColor stripTarget() const;
    QColor stripColour() const { return m_strip; }
    /// The colour of an item's value as drawn.
    QColor valueColour(AccountMetricsModel::Figure figure) const;
    /// Everything written on the bar, left to right, separators included (for tests and accessibility).
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Piece
    {
        enum Kind { Label, Value, Separator, Clock, Loading } kind;
        QString text;
        QRect rect;
        AccountMetricsModel::Figure figure = AccountMetricsModel::Figure::Balance;
    };

    void rebuild();
    void onFigures();
    void onLoading(bool loading);
    void onClock();
    QRect clockRect() const;

    AccountMetricsModel m_model;
    QList<Piece> m_pieces;
    QColor m_strip;
    QVariantAnimation *m_stripAnim = nullptr;
    QVariantAnimation *m_pulse = nullptr;
    qreal m_pulseOpacity = 1.0;
};
