/*
 * Paints table cells from a state map that each row carries under KitTableModel::PayloadRole.
 * paint() chooses by column: the three columns given to the constructor get drawing of their own,
 * and the rest go to KitTableDelegate. The select and type cells first call paintBase() for the
 * background and grid lines, then draw their content on top. The spinner's angle is the one piece
 * of state that changes between paints; after advanceSpinner() the owner has to repaint the table
 * for the step to show.
 */
#include "admin/sessions/sessioncelldelegate.h"

#include "app/table/kittablemodel.h"
#include "ui/kit/theme.h"

#include <QPainter>
#include <QPainterPath>

SessionCellDelegate::SessionCellDelegate(DataTable *table, int selectColumn, int typeColumn, int deviceColumn)
    : KitTableDelegate(table)
    , m_selectColumn(selectColumn)
    , m_typeColumn(typeColumn)
    , m_deviceColumn(deviceColumn)
{
}

void SessionCellDelegate::paintBase(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const QRect r = option.rect;
    painter->fillRect(r, rowBackground(index));
    // QRect::bottom() and right() are the last pixels inside the cell, so both grid lines lie
    // within it: a cell 30 high with its top at 0 has its bottom line at 29.
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Theme::borderLight());
    painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), Theme::columnLine());
}

void SessionCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariantMap payload = index.data(KitTableModel::PayloadRole).toMap();
    // A row without a payload is painted the ordinary way, even in the three special columns.
    if (payload.isEmpty()) {
        KitTableDelegate::paint(painter, option, index);
        return;
    }
    if (index.column() == m_selectColumn) {
        paintBase(painter, option, index);
        paintSelect(painter, option.rect, payload);
        return;
    }
    if (index.column() == m_typeColumn) {
        paintBase(painter, option, index);
        paintType(painter, option.rect, index.data().toString(), payload.value(QStringLiteral("client")).toBool());
        return;
    }
    if (index.column() == m_deviceColumn) {
        const QRect r = option.rect;
        QStyleOptionViewItem shifted(option);
        // The base class draws the cell 18 pixels further right; the strip left free is then
        // filled by hand with the row's background and bottom line, so the mark stands on the same
        // ground as the text.
        shifted.rect = r.adjusted(18, 0, 0, 0);
        KitTableDelegate::paint(painter, shifted, index);
        painter->fillRect(QRect(r.left(), r.top(), 18, r.height() - 1), rowBackground(index));
        painter->fillRect(QRect(r.left(), r.bottom(), 18, 1), Theme::borderLight());
        // The mark is 12 wide and starts 6 pixels in, so it ends where the shifted cell begins: 6
        // + 12 = 18.
        const QRectF mark(r.left() + 6, r.center().y() - 6, 12, 12);
        if (payload.value(QStringLiteral("phone")).toBool())
            paintPhone(painter, mark, Theme::textMuted());
        else
            paintDesktop(painter, mark, Theme::textMuted());
        return;
    }
    KitTableDelegate::paint(painter, option, index);
}

void SessionCellDelegate::paintSelect(QPainter *painter, const QRect &r, const QVariantMap &payload) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box(r.center().x() - 6.5, r.center().y() - 6.5, 13, 13);
    // Busy is tested first and returns, so a selected row whose logout is under way shows the
    // spinner and no tick.
    if (payload.value(QStringLiteral("busy")).toBool()) {
        QPen track(Theme::borderLight(), 2);
        painter->setPen(track);
        painter->drawEllipse(box.adjusted(1, 1, -1, -1));
        QPen arc(Theme::danger(), 2);
        arc.setCapStyle(Qt::RoundCap);
        painter->setPen(arc);
        // Qt counts arc angles in sixteenths of a degree, counterclockwise; the minus sign makes
        // the arc turn clockwise. At m_angle 30 it starts at -480 and spans 1600, which is 100
        // degrees.
        painter->drawArc(box.adjusted(1, 1, -1, -1), -m_angle * 16, 100 * 16);
        painter->restore();
        return;
    }
    const bool selected = payload.value(QStringLiteral("selected")).toBool();
    painter->setPen(QPen(selected ? Theme::accent() : Theme::border(), 1));
    painter->setBrush(selected ? Theme::accent() : Theme::surface());
    painter->drawRoundedRect(box, 2.5, 2.5);
    if (selected) {
        QPen tick(Qt::white, 1.6);
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        painter->setPen(tick);
        QPainterPath path;
        path.moveTo(box.left() + 3.2, box.center().y() + 0.2);
        path.lineTo(box.left() + 5.6, box.bottom() - 3.4);
        path.lineTo(box.right() - 3, box.top() + 3.6);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
    }
    painter->restore();
}

void SessionCellDelegate::paintType(QPainter *painter, const QRect &r, const QString &text, bool client) const
{
    const QColor color = client ? Theme::profit() : Theme::accent();
    const QFont font = Theme::font(9, true);
    const QFontMetrics fm(font);
    const QString &shown = text;
    // Six pixels of room on each side of the text: a text 40 wide gives a tag 52 wide.
    const qreal w = fm.horizontalAdvance(shown) + 12;
    const qreal h = 16;
    const QRectF tag(r.left() + 8, r.center().y() - h / 2 + 0.5, w, h);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // A tag wider than its column is cut one pixel short of the right and bottom edges, so the
    // grid lines from paintBase() stay whole.
    painter->setClipRect(r.adjusted(0, 0, -1, -1));
    QColor fill = color;
    fill.setAlpha(26);
    QColor edge = color;
    edge.setAlpha(90);
    painter->setPen(QPen(edge, 1));
    painter->setBrush(fill);
    painter->drawRoundedRect(tag, 3, 3);
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(tag, Qt::AlignCenter, shown);
    painter->restore();
}

void SessionCellDelegate::paintPhone(QPainter *painter, const QRectF &r, const QColor &color)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Proportions follow the given square: at 12 by 12 the body is 7.2 wide and 11 high, centred
    // across.
    const QRectF body(r.center().x() - r.width() * 0.3, r.top() + 0.5, r.width() * 0.6, r.height() - 1);
    painter->setPen(QPen(color, 1.2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(body, 1.8, 1.8);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawEllipse(QPointF(body.center().x(), body.bottom() - 1.8), 0.9, 0.9);
    painter->restore();
}

void SessionCellDelegate::paintDesktop(QPainter *painter, const QRectF &r, const QColor &color)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // At 12 by 12 the screen ends 8.44 below the top, which leaves room for the stand and the foot
    // beneath it.
    const QRectF screen(r.left() + 0.5, r.top() + 1, r.width() - 1, r.height() * 0.62);
    painter->setPen(QPen(color, 1.2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(screen, 1.2, 1.2);
    const qreal cx = r.center().x();
    painter->drawLine(QPointF(cx, screen.bottom()), QPointF(cx, r.bottom() - 1.2));
    painter->drawLine(QPointF(cx - r.width() * 0.25, r.bottom() - 1), QPointF(cx + r.width() * 0.25, r.bottom() - 1));
    painter->restore();
}
