#pragma once

#include "app/livetransactions/liveactivityevent.h"
#include "ui/kit/kittabledelegate.h"

/// Draws the Live Transactions table: the type as a badge in its colour, the symbol with a BUY/SELL badge, and
/// the comment cut at 200 px. Other cells are drawn as in every table.
class ActivityCellDelegate : public KitTableDelegate
{
    Q_OBJECT
public:
    static constexpr int commentWidthPx = 200;

    explicit ActivityCellDelegate(DataTable *table);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    /// The badge colours of a hue: the text (and frame) colour and the face.
    struct Colors
    {
        QColor text;
        QColor face;
    };
    static Colors colorsOf(ActivityHue hue);

private:
    void paintFrame(QPainter *painter, const QRect &r, const QModelIndex &index) const;
    void paintBadge(QPainter *painter, const QRectF &box, const QString &text, const Colors &colors) const;
    void paintType(QPainter *painter, const QRect &r, const QModelIndex &index) const;
    void paintSide(QPainter *painter, const QRect &r, const QString &side) const;
    void paintComment(QPainter *painter, const QRect &r, const QModelIndex &index) const;
};
