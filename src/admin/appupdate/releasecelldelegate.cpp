/*
 * Paints the registry cells and turns mouse events on them into actionTriggered signals; it
 * changes no record itself. Painting, hit testing and tooltips share statusRect and actionRects,
 * so a button is hit exactly where it is drawn. A row describes itself through its payload map,
 * and a cell with an empty map is painted by the base class and offers no action. A click needs
 * press and release on the same button of the same cell; m_pressed and m_pressedAction carry it
 * from one event to the other and also select the pressed look.
 */
#include "admin/appupdate/releasecelldelegate.h"

#include "app/appupdate/appupdatemodel.h"
#include "app/table/kittablemodel.h"
#include "ui/kit/datatable.h"
#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr qreal kDimmed = 0.45;
constexpr int kStatusHeight = 18;

// One source for the font, because statusRect measures the text with it and paintStatus draws with
// it; two different fonts would make the button too narrow or too wide.
QFont statusFont()
{
    return Theme::font(9, true);
}

QVariantMap payloadOf(const QModelIndex &index)
{
    return index.data(KitTableModel::PayloadRole).toMap();
}

// A missing key, or a row without a payload, reads as false.
bool flag(const QModelIndex &index, const char *key)
{
    return payloadOf(index).value(QLatin1String(key)).toBool();
}

} // namespace

ReleaseCellDelegate::ReleaseCellDelegate(DataTable *table, bool canManage)
    : KitTableDelegate(table)
    , m_table(table)
    , m_canManage(canManage)
{
}

// Centres the button in the cell, with 18 pixels of width added to the text and the cell's bottom
// line left out of the height. For a text 40 wide in a cell of 100 by 30 at the origin: width 58,
// x = (100 - 58) / 2 = 21, y = (30 - 1 - 18) / 2 = 5.
QRect ReleaseCellDelegate::statusRect(const QRect &cell, const QString &text)
{
    const int w = QFontMetrics(statusFont()).horizontalAdvance(text) + 18;
    return QRect(cell.left() + (cell.width() - w) / 2, cell.top() + (cell.height() - 1 - kStatusHeight) / 2, w,
                 kStatusHeight);
}

// Centres the offered buttons as a group, so positions depend on how many there are. In a cell 100
// wide starting at 0, two buttons take 2 * 20 + 4 = 44 and start at 28 and 52; a single one starts
// at 40.
QList<QPair<ReleaseCellDelegate::Action, QRect>> ReleaseCellDelegate::actionRects(const QRect &cell,
                                                                                  const QModelIndex &index) const
{
    QList<Action> offered;
    if (flag(index, "payload"))
        offered.append(Action::ViewPayload);
    if (m_canManage)
        offered.append(Action::Delete);
    // With no buttons the gap count would be -1; max() holds it at 0. The list then comes back
    // empty.
    const int total = int(offered.size()) * buttonSize + std::max(0, int(offered.size()) - 1) * buttonGap;
    int x = cell.left() + (cell.width() - total) / 2;
    const int y = cell.top() + (cell.height() - 1 - buttonSize) / 2;
    QList<QPair<Action, QRect>> out;
    for (Action a : offered) {
        out.append({a, QRect(x, y, buttonSize, buttonSize)});
        x += buttonSize + buttonGap;
    }
    return out;
}

// The status button and None have no title; helpEvent does not ask for theirs.
QString ReleaseCellDelegate::hoverTitle(Action action)
{
    switch (action) {
    case Action::ViewPayload:
        return AppUpdateModel::viewPayloadTitle();
    case Action::Delete:
        return AppUpdateModel::deleteRecordTitle();
    case Action::Toggle:
    case Action::None:
        break;
    }
    return QString();
}

// The tint of an active row replaces the base class background, so its hover shade has to be
// applied here as well, or active rows would not react to the pointer.
QColor ReleaseCellDelegate::background(const QModelIndex &index, bool active) const
{
    if (!active)
        return rowBackground(index);
    const bool hover = m_table && m_table->hoveredRow() == index.row();
    return hover ? Theme::infoSoft().darker(105) : Theme::infoSoft();
}

void ReleaseCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariantMap payload = payloadOf(index);
    if (payload.isEmpty()) {
        KitTableDelegate::paint(painter, option, index);
        return;
    }
    const QRect r = option.rect;
    const bool active = payload.value(QStringLiteral("active")).toBool();
    const bool busy = payload.value(QStringLiteral("busy")).toBool();
    painter->fillRect(r, background(index, active));
    // The grid lines take the cell's last pixel row and column. The clip set below excludes both,
    // so cell contents cannot paint over them.
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Theme::borderLight());
    painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), Theme::columnLine());
    // Clip, opacity and render hints set from here on must not leak into the next cell, which is
    // painted with the same painter.
    painter->save();
    painter->setClipRect(r.adjusted(0, 0, -1, -1));
    // Set after the background and grid lines are drawn, so only the contents of a busy row fade.
    if (busy)
        painter->setOpacity(kDimmed);
    switch (index.column()) {
    case AppUpdateModel::StatusColumn:
        paintStatus(painter, r, index, active);
        break;
    case AppUpdateModel::PolicyColumn:
        paintPolicy(painter, r, index, payload.value(QStringLiteral("forceUpdate")).toBool());
        break;
    case AppUpdateModel::ActionsColumn:
        // The buttons show only in the hovered row, and not while it is busy, in line with
        // actionAt, which reports no action for a busy row.
        if (!busy && m_table && m_table->hoveredRow() == index.row())
            paintActions(painter, r, index);
        break;
    default:
        paintText(painter, r, index, index.column() == AppUpdateModel::VersionColumn);
        break;
    }
    painter->restore();
}

void ReleaseCellDelegate::paintText(QPainter *painter, const QRect &r, const QModelIndex &index, bool bold) const
{
    const QFont font = Theme::font(Theme::fontPx, bold);
    painter->setFont(font);
    painter->setPen(Theme::toneColor(KitTone(index.data(KitTableModel::ToneRole).toInt())));
    // Keeps 8 pixels free on both sides, so a cell 100 wide leaves 84 for the text; longer text
    // ends in an ellipsis.
    const QRect textRect = r.adjusted(8, 0, -8, -1);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, textRect.width()));
}

void ReleaseCellDelegate::paintStatus(QPainter *painter, const QRect &r, const QModelIndex &index, bool active) const
{
    const QString text = index.data().toString();
    const QRect pill = statusRect(r, text);
    const QColor color = active ? Theme::profit() : Theme::textMuted();
    // The index covers both row and column, so only the cell that took the press looks pressed.
    const bool pressed = m_pressed == index && m_pressedAction == Action::Toggle;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(active ? Theme::alpha(color, 130) : Theme::border(), 1));
    QColor fill = active ? Theme::alpha(color, 34) : Theme::face();
    if (pressed)
        fill = active ? Theme::alpha(color, 80) : Theme::pressed().darker(106);
    painter->setBrush(fill);
    // The half pixel inset centres the one pixel outline on whole pixels and keeps it sharp. A
    // radius of half the height makes the ends round.
    painter->drawRoundedRect(QRectF(pill).adjusted(0.5, 0.5, -0.5, -0.5), kStatusHeight / 2.0, kStatusHeight / 2.0);
    painter->setFont(statusFont());
    painter->setPen(color);
    painter->drawText(pill, Qt::AlignCenter, text);
}

void ReleaseCellDelegate::paintPolicy(QPainter *painter, const QRect &r, const QModelIndex &index, bool forced) const
{
    const QColor color = forced ? Theme::danger() : Theme::profit();
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal s = 12;
    const QRectF icon(r.left() + 8, r.center().y() - s / 2 + 0.5, s, s);
    Icons::paint(*painter, icon, forced ? Icons::Name::Lock : Icons::Name::Shield, color);
    const QFont font = Theme::font(Theme::smallFontPx, true);
    painter->setFont(font);
    painter->setPen(color);
    // The text starts 5 pixels after the icon. In a cell spanning 0 to 99 the icon covers 8 to 20
    // and the text gets 99 - 20 - 10 = 69 pixels from 25 on.
    const QRect textRect(int(icon.right()) + 5, r.top(), r.right() - int(icon.right()) - 10, r.height() - 1);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, textRect.width()));
}

void ReleaseCellDelegate::paintActions(QPainter *painter, const QRect &r, const QModelIndex &index) const
{
    painter->setRenderHint(QPainter::Antialiasing);
    for (const auto &[action, rect] : actionRects(r, index)) {
        const QColor color = action == Action::Delete ? Theme::danger() : Theme::accent();
        const bool pressed = m_pressed == index && m_pressedAction == action;
        painter->setPen(QPen(Theme::alpha(color, pressed ? 200 : 80), 1));
        painter->setBrush(pressed ? color.lighter(170) : Theme::surface());
        painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius, Theme::radius);
        const qreal s = 12;
        Icons::paint(*painter, QRectF(rect.center().x() - s / 2 + 0.5, rect.center().y() - s / 2 + 0.5, s, s),
                     action == Action::Delete ? Icons::Name::Trash : Icons::Name::External, color);
    }
}

// Finds the button under a position given in the same coordinates as option.rect. Busy rows, the
// gap between two buttons and, for a reader, the status cell all give None. Clicks and tooltips
// both rely on this, so a rule added here holds for both.
ReleaseCellDelegate::Action ReleaseCellDelegate::actionAt(const QStyleOptionViewItem &option, const QModelIndex &index,
                                                          const QPoint &pos) const
{
    const QVariantMap payload = payloadOf(index);
    if (payload.isEmpty() || payload.value(QStringLiteral("busy")).toBool())
        return Action::None;
    if (index.column() == AppUpdateModel::StatusColumn)
        return m_canManage && statusRect(option.rect, index.data().toString()).contains(pos) ? Action::Toggle
                                                                                             : Action::None;
    if (index.column() != AppUpdateModel::ActionsColumn)
        return Action::None;
    for (const auto &[action, rect] : actionRects(option.rect, index)) {
        if (rect.contains(pos))
            return action;
    }
    return Action::None;
}

bool ReleaseCellDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    // For a reader the status cell is ordinary text, and its clicks go to the base class like
    // those of other columns.
    const bool buttons = index.column() == AppUpdateModel::ActionsColumn ||
        (m_canManage && index.column() == AppUpdateModel::StatusColumn);
    if (!buttons)
        return KitTableDelegate::editorEvent(event, model, option, index);
    switch (event->type()) {
    // Qt sends a double click in place of the second press of a quick pair. Treating it as a press
    // lets fast repeated clicks count one by one.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton)
            break;
        // The index is stored as a persistent one: it follows its row if rows move before the
        // release, and turns invalid if the row is removed, so the release then matches nothing.
        m_pressed = index;
        m_pressedAction = actionAt(option, index, me->position().toPoint());
        return true; // the button cells keep their clicks from the row
    }
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton)
            break;
        // The button is looked up again on release, so sliding off it or a row turning busy in
        // between cancels the click. A press that missed the buttons stored None and cannot fire
        // either.
        const Action action = actionAt(option, index, me->position().toPoint());
        const bool fire = action != Action::None && m_pressed == index && m_pressedAction == action;
        // The press is forgotten before the signal goes out, since a slot may open a dialog or
        // repaint the table and should not find the button still pressed.
        m_pressed = QPersistentModelIndex();
        m_pressedAction = Action::None;
        if (fire)
            Q_EMIT actionTriggered(payloadOf(index).value(QStringLiteral("id")).toLongLong(), action);
        return true;
    }
    default:
        break;
    }
    return KitTableDelegate::editorEvent(event, model, option, index);
}

// Only the two icon buttons have a tooltip here; elsewhere, the status button included, the base
// class decides.
bool ReleaseCellDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (event && event->type() == QEvent::ToolTip) {
        const Action action = actionAt(option, index, event->pos());
        if (action == Action::ViewPayload || action == Action::Delete) {
            QToolTip::showText(event->globalPos(), hoverTitle(action), view);
            return true;
        }
    }
    return KitTableDelegate::helpEvent(event, view, option, index);
}
