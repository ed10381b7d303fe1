#pragma once

// The account metrics bar is the status line at the very foot of the workspace, created with it:
//
//     auto *metrics = new AccountMetricsBar(tradingStore, clock, workspaceWidget);   // above the news ticker
//
// It follows the active client of the trading data store by itself.

#include "app/metrics/accountmetricsmodel.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QWidget>

class Clock;
class QVariantAnimation;
class TradingStore;

/// Balance, floating P&L, credit, margins, equity and margin level of the active client, live, with a clock and a
/// strip along the top that is green while equity is not negative and red below.
///
/// Nothing on it is ever cut: when the bar is too narrow for everything on one row it first draws the separators
/// closer, then shortens the labels (the full label shows as the tooltip), then shows the clock's time without the
/// date (the tooltip has it), and then wraps onto further rows, growing taller.
class AccountMetricsBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kStrip = 3;
    /// The height of one row of figures, strip included.
    static constexpr int kHeight = 26;

    /// What is drawn where, for tests: each label, value, separator and the clock with its text, rectangle and font.
    struct Shown
    {
        QString text;
        QRect rect;
        QFont font;
    };

    AccountMetricsBar(TradingStore &store, const Clock &clock, QWidget *parent = nullptr,
                      int clockIntervalMs = AccountMetricsModel::kClockIntervalMs);
    ~AccountMetricsBar() override;

    AccountMetricsModel &model() { return m_model; }
    /// The colour the strip is heading to (green while equity ≥ 0, red below).
    QColor stripTarget() const;
    QColor stripColour() const { return m_strip; }
    /// The colour of an item's value as drawn.
    QColor valueColour(AccountMetricsModel::Figure figure) const;
    /// Everything the bar tells, left to right, as on one row with the full labels and the separators (for tests
    /// and accessibility).
    QString text() const;
    QList<Shown> shown() const;
    /// The number of rows the figures take at the current width.
    int rows() const { return m_rows; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Piece
    {
        enum Kind { Label, Value, Separator, Clock, Loading } kind;
        QString text;
        QRect rect;
        AccountMetricsModel::Figure figure = AccountMetricsModel::Figure::Balance;
    };
    /// How tightly the pieces are set.
    struct Style
    {
        bool shortLabels = false;
        int separatorPad = 8;
        bool timeOnly = false; ///< the clock without its date (the tooltip has it)
    };
    /// A label and its value, or the clock: what stays together on a row.
    struct Unit
    {
        QList<Piece> pieces; ///< with rectangles relative to the unit's left edge and the row's top
        int width = 0;
    };

    QList<Unit> units(const Style &style) const;
    /// Places the units on `rows` rows at most; false when they do not fit the width.
    bool place(const QList<Unit> &units, const Style &style, int rows, QList<Piece> &out, int &usedRows) const;
    static QFont fontOf(Piece::Kind kind);
    void rebuild();
    void onFigures();
    void onLoading(bool loading);
    void onClock();
    QRect clockRect() const;
    QString clockShown(bool timeOnly) const;

    AccountMetricsModel m_model;
    QList<Piece> m_pieces;
    int m_rows = 1;
    bool m_timeOnly = false;
    QColor m_strip;
    QVariantAnimation *m_stripAnim = nullptr;
    QVariantAnimation *m_pulse = nullptr;
    qreal m_pulseOpacity = 1.0;
};
