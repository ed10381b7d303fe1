/*
 * Paints one row of the navigator tree, taking nearly everything it shows from the model's roles.
 * Two positions drive the layout: x moves right past the chevron and type icon, and right moves
 * left past the child count, and the label gets the space between. The online dot is placed last,
 * directly after the text as it was drawn.
 */
#include "clients/navigator/navigatordelegate.h"

#include "app/navigator/navigatortreemodel.h"
#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QTreeView>

NavigatorDelegate::NavigatorDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// Ignores the index, so all rows are equally high; the label is cut to fit the row and never asks
// for more width.
QSize NavigatorDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(120, Theme::rowHeight);
}

// Draws on a grid of 13 units scaled to the width of r, so r should be square. At 26 px one unit
// is 2 px, and at(6.5, 1.2) lies 13 px from the left and 2.4 px from the top. Painter state is
// saved and restored, so callers keep their pen and brush.
void NavigatorDelegate::paintTypeIcon(QPainter &p, const QRectF &r, const QString &type)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = r.width() / 13.0;
    const auto at = [&](qreal x, qreal y) { return QPointF(r.left() + x * s, r.top() + y * s); };
    if (type == QLatin1String("client")) {
        Icons::paint(p, r, Icons::Name::User, Theme::profit());
    } else if (type == QLatin1String("dealer")) {
        // A briefcase.
        const QColor c = Theme::warning();
        p.setPen(QPen(c, 1.3 * s));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(at(1.5, 4), at(11.5, 11.5)), 1.5 * s, 1.5 * s);
        p.drawRoundedRect(QRectF(at(4.5, 1.8), at(8.5, 4)), 0.8 * s, 0.8 * s);
        p.drawLine(at(1.5, 7.5), at(11.5, 7.5));
        // The brush is set only now, so the case and handle stay outlines and just the clasp is
        // filled.
        p.setBrush(c);
        p.drawRect(QRectF(at(5.8, 6.6), at(7.2, 8.4)));
    } else if (type == QLatin1String("admin")) {
        // A shield.
        const QColor c = Theme::textMuted();
        QPainterPath shield;
        shield.moveTo(at(6.5, 1.2));
        shield.lineTo(at(11.2, 3));
        shield.cubicTo(at(11.2, 7.5), at(9.5, 10.4), at(6.5, 11.8));
        // Mirrors the right side around x = 6.5: each pair of x values adds up to 13, as 11.2 and
        // 1.8 do. Change both sides together.
        shield.cubicTo(at(3.5, 10.4), at(1.8, 7.5), at(1.8, 3));
        shield.closeSubpath();
        p.setPen(QPen(c, 1.3 * s));
        p.setBrush(Theme::alpha(c, 50));
        p.drawPath(shield);
    } else {
        // A small hierarchy: one box above two, joined.
        const QColor c = Theme::accent();
        // Any type not named above ends here, "root" and unknown ones included. The connecting
        // lines run from the bottom of the upper box at 4.6 to the tops of the lower ones at 8.4.
        p.setPen(QPen(c, 1.1 * s));
        p.drawLine(at(6.5, 4.6), at(6.5, 6.6));
        p.drawLine(at(3, 6.6), at(10, 6.6));
        p.drawLine(at(3, 6.6), at(3, 8.4));
        p.drawLine(at(10, 6.6), at(10, 8.4));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(at(4.3, 0.8), at(8.7, 4.6)), 0.8 * s, 0.8 * s);
        p.drawRoundedRect(QRectF(at(0.8, 8.4), at(5.2, 12.2)), 0.8 * s, 0.8 * s);
        p.drawRoundedRect(QRectF(at(7.8, 8.4), at(12.2, 12.2)), 0.8 * s, 0.8 * s);
    }
    p.restore();
}

void NavigatorDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QPainter &p = *painter;
    const QRect row = option.rect;
    // Selection comes from the model's role and not from the view's own selection state in option.
    const bool selected = index.data(NavigatorTreeModel::SelectedRole).toBool();
    const bool active = index.data(NavigatorTreeModel::ActiveClientRole).toBool();
    const bool hover = option.state & QStyle::State_MouseOver;
    const QString type = index.data(NavigatorTreeModel::TypeRole).toString();
    const bool root = type == QLatin1String("root");

    p.save();
    // Selected or active wins over hover, and hover only picks the shade within that. The plain
    // surface colour is the fallback, so the row is always filled.
    QColor background = Theme::surface();
    if (selected || active)
        background = hover ? Theme::selectedHover() : Theme::accentSoft();
    else if (hover)
        background = Theme::hover();
    p.fillRect(row, background);
    if (active)
        p.fillRect(QRect(row.left(), row.top(), 3, row.height()), Theme::accent());

    const int level = index.data(NavigatorTreeModel::LevelRole).toInt();
    const int childCount = index.model()->rowCount(index);
    // The chevron shows what the view shows: while a search runs that can differ from the node's `expanded`.
    const auto *tree = qobject_cast<const QTreeView *>(option.widget);
    const bool expanded = tree ? tree->isExpanded(index) : index.data(NavigatorTreeModel::ExpandedRole).toBool();
    int x = row.left() + contentLeft(level);
    const qreal midY = row.top() + row.height() / 2.0;

    if (childCount > 0) {
        Icons::paint(p, QRectF(x, midY - chevronPx / 2.0, chevronPx, chevronPx),
                     expanded ? Icons::Name::ChevronDown : Icons::Name::ChevronRight, Theme::textMuted());
    }
    // The chevron's space is skipped even when there are no children, which keeps the icons of one
    // level aligned.
    x += chevronPx + 3;
    paintTypeIcon(p, QRectF(x, midY - iconPx / 2.0, iconPx, iconPx), type);
    x += iconPx + 5;

    // The child count sits at the right edge as a small pill; the label takes what is left of it.
    int right = row.right() - 6;
    QFont small = Theme::font(Theme::smallFontPx, true);
    if (childCount > 0) {
        const QString count = QString::number(childCount);
        const QFontMetrics sfm(small);
        // At least 18 px wide, with 5 px on each side of longer numbers: a 6 px digit still gets
        // 18, a 20 px number gets 30.
        const int w = qMax(18, sfm.horizontalAdvance(count) + 10);
        const QRectF pill(right - w, midY - 7, w, 14);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // On a highlighted row the pill takes the plain surface colour so it stands out from the
        // background.
        p.setBrush(selected || active ? Theme::surface() : Theme::headerFace());
        p.drawRoundedRect(pill, 7, 7);
        p.setFont(small);
        p.setPen(Theme::textMuted());
        p.drawText(pill, Qt::AlignCenter, count);
        right = int(pill.left()) - 6;
    }

    const bool online = index.data(NavigatorTreeModel::OnlineRole).toBool();
    const QFont font = Theme::font(Theme::fontPx, root || active);
    const QFontMetrics fm(font);
    // Space for the dot is reserved before the label is shortened, so a long name can't push it
    // into the pill. In a very narrow row the difference turns negative and is held at 0.
    const int room = qMax(0, right - x - (online ? dotPx + 6 : 0));
    const QString label = fm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, room);
    p.setFont(font);
    p.setPen(active ? Theme::accent() : (root ? Theme::textMuted() : Theme::text()));
    // Measured after shortening, because the dot follows the visible text and not the full name.
    const int labelW = fm.horizontalAdvance(label);
    p.drawText(QRect(x, row.top(), labelW + 2, row.height()), Qt::AlignLeft | Qt::AlignVCenter, label);

    if (online) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::surface(), 1));
        p.setBrush(Theme::online());
        // Starts 5 px after the label; with the 6 px reserved above, 1 px stays free to its right
        // even when the label fills its room.
        p.drawEllipse(QRectF(x + labelW + 5, midY - dotPx / 2.0, dotPx, dotPx));
    }
    p.restore();
}
