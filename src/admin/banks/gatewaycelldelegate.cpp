/*
 * Paints four columns of the gateway table and handles the mouse on the action buttons. Both
 * painting and hit testing take the state from the row's payload map and the button places from
 * buttonRects(), so what is drawn is what can be clicked. A press is remembered in m_pressed and
 * m_pressedAction, and a release on the same button sends actionTriggered with the gateway's id.
 * The spinner and the pulse read m_angle and m_phase, which one advance() call moves for the whole
 * table; the caller must then repaint the cells.
 */
#include "admin/banks/gatewaycelldelegate.h"

#include "app/table/kittablemodel.h"
#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace {

// Animation steps in one full pulse of the status dot; m_phase runs from 0 to 23.
constexpr int kPulseSteps = 24;
// Opacity of a busy row's contents.
constexpr qreal kDimmed = 0.45;

QColor upiColor()
{
    return Theme::Badge::indigo();
}

QColor bankColor()
{
    return Theme::Badge::sky();
}

struct ButtonLook
{
    Icons::Name icon;
    QColor color;
};

// The toggle's colour tells what a click would do: warning for switching an active gateway off,
// profit for switching an inactive one on. Delete and None share the last return, but
// buttonRects() never yields None.
ButtonLook lookOf(GatewayCellDelegate::Action action, bool active)
{
    switch (action) {
    case GatewayCellDelegate::Action::Edit:
        return {Icons::Name::Edit, Theme::accent()};
    case GatewayCellDelegate::Action::Toggle:
        return {Icons::Name::Power, active ? Theme::warning() : Theme::profit()};
    case GatewayCellDelegate::Action::Delete:
    case GatewayCellDelegate::Action::None:
        break;
    }
    return {Icons::Name::Trash, Theme::danger()};
}

} // namespace

GatewayCellDelegate::GatewayCellDelegate(DataTable *table, int beneficiaryColumn, int typeColumn, int statusColumn,
                                         int actionsColumn)
    : KitTableDelegate(table)
    , m_beneficiaryColumn(beneficiaryColumn)
    , m_typeColumn(typeColumn)
    , m_statusColumn(statusColumn)
    , m_actionsColumn(actionsColumn)
{
}

// Centres the three buttons as one block. They take 3 * 20 + 2 * 4 = 68 pixels, so in a cell 100
// wide starting at 0 they begin at x 16, 40 and 64. In a cell narrower than 68 they stick out
// evenly on both sides.
QList<QPair<GatewayCellDelegate::Action, QRect>> GatewayCellDelegate::buttonRects(const QRect &cell)
{
    const QList<Action> order{Action::Edit, Action::Toggle, Action::Delete};
    const int total = int(order.size()) * buttonSize + (int(order.size()) - 1) * buttonGap;
    int x = cell.left() + (cell.width() - total) / 2;
    // The 1 taken off leaves out the row's bottom line: in a cell 30 high the buttons start (30 -
    // 1 - 20) / 2 = 4 pixels down.
    const int y = cell.top() + (cell.height() - 1 - buttonSize) / 2;
    QList<QPair<Action, QRect>> out;
    for (Action a : order) {
        out.append({a, QRect(x, y, buttonSize, buttonSize)});
        x += buttonSize + buttonGap;
    }
    return out;
}

// Names the result of the click, so an active gateway's toggle reads Disable. None gives an empty
// string.
QString GatewayCellDelegate::hoverTitle(Action action, bool active)
{
    switch (action) {
    case Action::Edit:
        return QStringLiteral("Edit");
    case Action::Toggle:
        return active ? QStringLiteral("Disable") : QStringLiteral("Enable");
    case Action::Delete:
        return QStringLiteral("Delete");
    case Action::None:
        break;
    }
    return QString();
}

// Both counters wrap without a jump: the angle goes from 330 back to 0 after 12 steps, and the
// phase from 23 back to 0.
void GatewayCellDelegate::advance()
{
    m_angle = (m_angle + 30) % 360;
    m_phase = (m_phase + 1) % kPulseSteps;
}

// A cosine scaled to the range 0.35 to 1, so the dot never vanishes. Phase 0 gives 1, phase 6
// gives 0.675 and phase 12 gives 0.35, after which it rises again.
qreal GatewayCellDelegate::pulse() const
{
    const qreal wave = 0.5 + 0.5 * std::cos(2 * M_PI * m_phase / kPulseSteps);
    return 0.35 + 0.65 * wave;
}

// Fills the background and draws the grid lines. QRect's right() and bottom() are the last pixels
// inside the cell, so the lines lie within it and do not touch its neighbours.
void GatewayCellDelegate::paintBase(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const QRect r = option.rect;
    painter->fillRect(r, rowBackground(index));
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Theme::borderLight());
    painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), Theme::columnLine());
}

void GatewayCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariantMap payload = index.data(KitTableModel::PayloadRole).toMap();
    const int column = index.column();
    // A row without a payload, or a column this class does not know, is left to the base delegate.
    if (payload.isEmpty() ||
        (column != m_beneficiaryColumn && column != m_typeColumn && column != m_statusColumn &&
         column != m_actionsColumn)) {
        KitTableDelegate::paint(painter, option, index);
        return;
    }
    const bool upi = payload.value(QStringLiteral("type")).toString() == QLatin1String("UPI");
    const bool active = payload.value(QStringLiteral("active")).toBool();
    const bool busy = payload.value(QStringLiteral("busy")).toBool();
    // Drawn before the opacity is lowered, so a busy row keeps its full background and lines and
    // only its contents fade.
    paintBase(painter, option, index);
    painter->save();
    // Keeps the contents off the one-pixel lines at the right and bottom that paintBase() has just
    // drawn.
    painter->setClipRect(option.rect.adjusted(0, 0, -1, -1));
    // The actions cell returns before the dimming, so the spinner shows at full strength on a busy
    // row.
    if (column == m_actionsColumn) {
        if (busy)
            paintSpinner(painter, option.rect);
        else
            paintActions(painter, option.rect, index, active);
        painter->restore();
        return;
    }
    if (busy)
        painter->setOpacity(kDimmed);
    if (column == m_beneficiaryColumn)
        paintBeneficiary(painter, option.rect, index, upi);
    else if (column == m_typeColumn)
        paintBadge(painter, option.rect, index.data().toString(), upi);
    else
        paintStatus(painter, option.rect, active);
    painter->restore();
}

void GatewayCellDelegate::paintBeneficiary(QPainter *painter, const QRect &r, const QModelIndex &index, bool upi) const
{
    const QColor color = upi ? upiColor() : bankColor();
    const QRectF tile(r.left() + 8, r.center().y() - 8 + 0.5, 16, 16);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Theme::alpha(color, 30));
    painter->drawRoundedRect(tile, 3, 3);
    Icons::paint(*painter, tile.adjusted(2, 2, -2, -2), upi ? Icons::Name::Phone : Icons::Name::Bank, color);
    const QFont font = Theme::font(Theme::fontPx, true);
    painter->setFont(font);
    painter->setPen(Theme::text());
    // The text starts 7 pixels after the tile and stops 7 before the cell's last pixel. In a cell
    // 200 wide from 0 the tile ends at 24, and the text runs from 31 over 199 - 24 - 14 = 161
    // pixels to 192. Longer names are shortened with an ellipsis.
    const QRect textRect(int(tile.right()) + 7, r.top(), r.right() - int(tile.right()) - 14, r.height() - 1);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, textRect.width()));
}

void GatewayCellDelegate::paintBadge(QPainter *painter, const QRect &r, const QString &text, bool upi) const
{
    const QColor color = upi ? upiColor() : bankColor();
    const QFont font = Theme::font(9, true);
    // The tag grows with its text, with 6 pixels free on each side. The width must be measured
    // with the font that draws it. Text too long for the column is cut by the clip set in paint().
    const qreal w = QFontMetrics(font).horizontalAdvance(text) + 12;
    const QRectF tag(r.left() + 8, r.center().y() - 8 + 0.5, w, 16);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Theme::alpha(color, 90), 1));
    painter->setBrush(Theme::alpha(color, 26));
    painter->drawRoundedRect(tag, 3, 3);
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(tag, Qt::AlignCenter, text);
}

void GatewayCellDelegate::paintStatus(QPainter *painter, const QRect &r, bool active) const
{
    const QFont font = Theme::font(Theme::smallFontPx, true);
    painter->setFont(font);
    int x = r.left() + 8;
    if (active) {
        painter->setRenderHint(QPainter::Antialiasing);
        const QPointF centre(x + 4, r.center().y() + 0.5);
        // The painter may already be dimmed for a busy row, so the dot's opacity multiplies the
        // current value instead of replacing it, and the value is put back before the text is
        // drawn.
        const qreal opacity = painter->opacity();
        painter->setPen(Qt::NoPen);
        painter->setBrush(Theme::alpha(Theme::online(), 60));
        // The halo runs against the dot: with the pulse at 1 its factor is 0.35, and with the
        // pulse at 0.35 it is 1. One fades while the other brightens.
        painter->setOpacity(opacity * (1.0 - pulse() + 0.35));
        painter->drawEllipse(centre, 5.5, 5.5);
        painter->setOpacity(opacity * pulse());
        painter->setBrush(Theme::online());
        painter->drawEllipse(centre, 3.5, 3.5);
        painter->setOpacity(opacity);
        // Moves the text past the dot. An inactive gateway has no dot, so its text starts at the
        // cell's left margin.
        x += 14;
    }
    painter->setPen(active ? Theme::profit() : Theme::textMuted());
    painter->drawText(QRect(x, r.top(), r.right() - x - 4, r.height() - 1), Qt::AlignLeft | Qt::AlignVCenter,
                      active ? QStringLiteral("ACTIVE") : QStringLiteral("OFF"));
}

void GatewayCellDelegate::paintActions(QPainter *painter, const QRect &r, const QModelIndex &index, bool active) const
{
    painter->setRenderHint(QPainter::Antialiasing);
    for (const auto &[action, rect] : buttonRects(r)) {
        const ButtonLook look = lookOf(action, active);
        // Both the cell and the action must match, otherwise the same button would look pressed in
        // every row.
        const bool pressed = m_pressed == index && m_pressedAction == action;
        painter->setPen(QPen(Theme::alpha(look.color, pressed ? 200 : 80), 1));
        painter->setBrush(pressed ? look.color.lighter(170) : Theme::alpha(look.color, 22));
        // The half-pixel inset puts the one-pixel outline on whole pixels, which keeps it sharp
        // under antialiasing.
        painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius, Theme::radius);
        const qreal s = 12;
        Icons::paint(*painter, QRectF(rect.center().x() - s / 2 + 0.5, rect.center().y() - s / 2 + 0.5, s, s),
                     look.icon, look.color);
    }
}

void GatewayCellDelegate::paintSpinner(QPainter *painter, const QRect &r) const
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box(r.center().x() - 7, r.center().y() - 7 + 0.5, 14, 14);
    painter->setPen(QPen(Theme::borderLight(), 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(box.adjusted(1, 1, -1, -1));
    QPen arc(Theme::accent(), 2);
    arc.setCapStyle(Qt::RoundCap);
    painter->setPen(arc);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // minus sign therefore makes the growing angle turn the arc clockwise; at 30 degrees it starts
    // at -480 and spans 1600, which is 100 degrees.
    painter->drawArc(box.adjusted(1, 1, -1, -1), -m_angle * 16, 100 * 16);
}

// Gives the button under a point, for clicks and tooltips alike. Other columns, the gaps between
// buttons, rows without a payload and busy rows give None, so a row cannot start a second action
// while its spinner shows.
GatewayCellDelegate::Action GatewayCellDelegate::actionAt(const QStyleOptionViewItem &option, const QModelIndex &index,
                                                          const QPoint &pos) const
{
    if (index.column() != m_actionsColumn)
        return Action::None;
    const QVariantMap payload = index.data(KitTableModel::PayloadRole).toMap();
    if (payload.isEmpty() || payload.value(QStringLiteral("busy")).toBool())
        return Action::None;
    for (const auto &[action, rect] : buttonRects(option.rect)) {
        if (rect.contains(pos))
            return action;
    }
    return Action::None;
}

bool GatewayCellDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    if (index.column() != m_actionsColumn)
        return KitTableDelegate::editorEvent(event, model, option, index);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends a double-click event in place of the second press, so it has to count as a press or
    // the second of two quick clicks would be lost.
    case QEvent::MouseButtonDblClick: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton)
            break; // a right-click still opens the row's menu
        // The persistent index follows its row if others are inserted or removed before the
        // release, and turns invalid if the row itself goes. A press beside the buttons stores
        // None, so sliding onto a button afterwards does not trigger it.
        m_pressed = index;
        m_pressedAction = actionAt(option, index, me->position().toPoint());
        return true; // the actions cell keeps its clicks from the row
    }
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton)
            break;
        const Action action = actionAt(option, index, me->position().toPoint());
        // Pressing one button and letting go on another, or on another row, triggers nothing. The
        // same holds if the row became busy in between, since actionAt() then gives None.
        const bool fire = action != Action::None && m_pressed == index && m_pressedAction == action;
        // Cleared before the signal goes out, so a slot that opens a dialog or repaints the table
        // finds no button still held down.
        m_pressed = QPersistentModelIndex();
        m_pressedAction = Action::None;
        if (fire) {
            const QVariantMap payload = index.data(KitTableModel::PayloadRole).toMap();
            // The index is not used after this point, because a slot may change the model and make
            // it stale.
            Q_EMIT actionTriggered(payload.value(QStringLiteral("id")).toLongLong(), action);
        }
        return true;
    }
    default:
        break;
    }
    return KitTableDelegate::editorEvent(event, model, option, index);
}

// Shows the button's title for the point under the mouse. Wherever actionAt() finds no button,
// including a busy row's spinner, the base class decides on the tooltip.
bool GatewayCellDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (event && event->type() == QEvent::ToolTip) {
        const Action action = actionAt(option, index, event->pos());
        if (action != Action::None) {
            const bool active = index.data(KitTableModel::PayloadRole).toMap().value(QStringLiteral("active")).toBool();
            QToolTip::showText(event->globalPos(), hoverTitle(action, active), view);
            return true;
        }
    }
    return KitTableDelegate::helpEvent(event, view, option, index);
}
