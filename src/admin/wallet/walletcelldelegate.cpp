/*
 * Paints the special cells of the wallet queue tables and turns mouse events on the drawn buttons
 * into actionClicked. The buttons are not widgets: buttons() computes their rectangles from the
 * cell, and painting, clicking and hover titles all call it, so they agree on where a button is.
 * What a row shows (busy, copied, expanded) is read from its payload each time. The delegate
 * itself remembers only the button being pressed and whether the last press fell in an actions
 * cell.
 */
#include "admin/wallet/walletcelldelegate.h"

#include "app/table/kittablemodel.h"
#include "app/wallet/walletqueuemodel.h"
#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <utility>

namespace {
constexpr int kButtonHeight = 20;
constexpr int kGap = 6;
constexpr int kIconButton = 22;

QVariantMap payloadOf(const QModelIndex &index)
{
    return index.data(KitTableModel::PayloadRole).toMap();
}

// A missing key, or a row without a payload, reads as false.
bool flag(const QVariantMap &payload, const char *key)
{
    return payload.value(QLatin1String(key)).toBool();
}

} // namespace

// The setup is fixed from here on: no method changes m_setup, so other labels or rights need a new
// delegate.
WalletCellDelegate::WalletCellDelegate(DataTable *table, Setup setup)
    : KitTableDelegate(table)
    , m_setup(std::move(setup))
{
}

// The test for >= 0 is needed because an invalid index has column -1, which would otherwise match
// the -1 that stands for no actions column.
bool WalletCellDelegate::isActionsCell(const QModelIndex &index) const
{
    return m_setup.actionsColumn >= 0 && index.column() == m_setup.actionsColumn &&
        KitTableModel::RowKind(index.data(KitTableModel::RowKindRole).toInt()) == KitTableModel::RowKind::Row;
}

// Lays the buttons out from left to right, starting 8 pixels in. For a cell at left 100 with an
// approve label 48 wide, Approve takes x 108 with width 78 and Reject starts at 108 + 78 + 6 =
// 192. The cell's width is not looked at. Callers must pass the row's current copied flag, since
// the wider copied label moves the chevron to the right.
QList<QPair<WalletCellDelegate::Action, QRect>> WalletCellDelegate::buttons(const QRect &cell, bool copied) const
{
    const QFontMetrics fm(Theme::font(Theme::smallFontPx, true));
    // One pixel of the height belongs to the bottom grid line: in a cell 34 high the button starts
    // (34 - 1 - 20) / 2 = 6 below the top.
    const int top = cell.top() + (cell.height() - 1 - kButtonHeight) / 2;
    int x = cell.left() + 8;
    QList<QPair<Action, QRect>> out;
    auto add = [&](Action action, int width) {
        out.append({action, QRect(x, top, width, kButtonHeight)});
        x += width + kGap;
    };
    if (m_setup.canDecide) {
        // The extra 30 holds the icon and the margins that paintActions() uses, so the two have to
        // change together.
        add(Action::Approve, fm.horizontalAdvance(m_setup.approveLabel) + 30);
        add(Action::Reject, fm.horizontalAdvance(m_setup.rejectLabel) + 30);
    }
    if (m_setup.withdrawals) {
        add(Action::Copy, copied ? fm.horizontalAdvance(WalletQueueModel::copiedLabel()) + 14 : kIconButton);
        add(Action::Chevron, kIconButton);
    }
    return out;
}

// Draws the row background and the grid lines for cells that bypass the base paint; it has to come
// before the cell's own content, which it would otherwise cover.
void WalletCellDelegate::paintBase(QPainter *painter, const QRect &r, const QModelIndex &index) const
{
    painter->fillRect(r, rowBackground(index));
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Theme::borderLight());
    painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), Theme::columnLine());
}

// Tries the special cells in turn and falls back to the base delegate. Rows of another kind have
// to be sorted out first, because the column tests below assume an ordinary row. The fifth column
// has two meanings: wrapped details for withdrawals, a badge otherwise.
void WalletCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto kind = KitTableModel::RowKind(index.data(KitTableModel::RowKindRole).toInt());
    const QString span = index.data(KitTableModel::SpanTextRole).toString();
    if (kind == KitTableModel::RowKind::SubRow && !span.isEmpty()) {
        // The expanded line of a withdrawal wraps instead of cutting its details off.
        paintBase(painter, option.rect, index);
        paintWrapped(painter, option.rect.adjusted(22, 2, -8, -3), span, Theme::textMuted());
        return;
    }
    if (kind != KitTableModel::RowKind::Row) {
        KitTableDelegate::paint(painter, option, index);
        return;
    }
    const QRect r = option.rect;
    const QString text = index.data().toString();
    if (isActionsCell(index)) {
        paintBase(painter, r, index);
        paintActions(painter, r, index);
        return;
    }
    // A lone dash is left to the base delegate, so it does not get a badge.
    if (m_setup.withdrawals && index.column() == WalletQueueModel::FourthColumn && text != QStringLiteral("—")) {
        paintBase(painter, r, index);
        paintBadge(painter, r, text, flag(payloadOf(index), "upi") ? Theme::Badge::indigo() : Theme::Badge::sky());
        return;
    }
    if (m_setup.withdrawals && index.column() == WalletQueueModel::FifthColumn) {
        paintBase(painter, r, index);
        const bool muted = KitRowStyle(index.data(KitTableModel::RowStyleRole).toInt()) == KitRowStyle::Muted;
        paintWrapped(painter, r.adjusted(8, 2, -8, -3), text, muted ? Theme::textMuted() : Theme::text());
        return;
    }
    // An empty text would still give a small empty badge, so it goes to the base delegate.
    if (!m_setup.withdrawals && index.column() == WalletQueueModel::FifthColumn && !text.isEmpty()) {
        paintBase(painter, r, index);
        paintBadge(painter, r, text, Theme::Badge::amber());
        return;
    }
    KitTableDelegate::paint(painter, option, index);
}

void WalletCellDelegate::paintBadge(QPainter *painter, const QRect &r, const QString &text, const QColor &color) const
{
    const QFont font = Theme::font(9, true);
    const QFontMetrics fm(font);
    // A text 40 wide in a cell 100 wide gives min(52, 84) = 52; longer texts stop 8 pixels short
    // of either side and are elided.
    const qreal w = qMin<qreal>(fm.horizontalAdvance(text) + 12, r.width() - 16);
    // The half pixel puts the one-pixel outline of the top and bottom edges onto whole pixel rows.
    const QRectF tag(r.left() + 8, r.center().y() - 8 + 0.5, w, 16);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipRect(r.adjusted(0, 0, -1, -1));
    painter->setPen(QPen(Theme::alpha(color, 90), 1));
    painter->setBrush(Theme::alpha(color, 26));
    painter->drawRoundedRect(tag, 3, 3);
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(tag, Qt::AlignCenter, fm.elidedText(text, Qt::ElideRight, int(tag.width()) - 6));
    painter->restore();
}

void WalletCellDelegate::paintWrapped(QPainter *painter, const QRect &box, const QString &text,
                                      const QColor &color) const
{
    const QFont font = Theme::font(Theme::smallFontPx);
    const QFontMetrics fm(font);
    // As many lines as the row holds; the last ends with an ellipsis when the text goes on.
    QString shown = text;
    if (fm.boundingRect(box, Qt::TextWordWrap, text).height() > box.height()) {
        int cut = int(text.size());
        // Shortens by about a twelfth per pass instead of one character, to measure less often:
        // 120 characters become 110, 101, 93 and so on. The step is at least 1, so the loop ends,
        // at worst with the ellipsis alone. The result can be a little shorter than what would
        // just fit. The ellipsis is measured too, since it can itself start a new line.
        while (cut > 0 &&
               fm.boundingRect(box, Qt::TextWordWrap, text.left(cut) + QStringLiteral("…")).height() > box.height())
            cut -= qMax(1, cut / 12);
        shown = text.left(qMax(0, cut)).trimmed() + QStringLiteral("…");
    }
    painter->save();
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, shown);
    painter->restore();
}

// Draws every button that buttons() returns, in the state given by the payload and the current
// press. The clip cuts off buttons that run past a narrow cell and keeps the grid lines free.
void WalletCellDelegate::paintActions(QPainter *painter, const QRect &r, const QModelIndex &index) const
{
    const QVariantMap payload = payloadOf(index);
    const bool busy = flag(payload, "busy");
    const bool copied = flag(payload, "copied");
    const QFont font = Theme::font(Theme::smallFontPx, true);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipRect(r.adjusted(0, 0, -1, -1));
    painter->setFont(font);
    for (const auto &[action, rect] : buttons(r, copied)) {
        const QRectF box = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
        // Both parts count: m_pressedAction keeps its old value after a release, so it means
        // something only while m_pressed is valid.
        const bool pressed = m_pressed == index && m_pressedAction == action;
        switch (action) {
        case Action::Approve:
        case Action::Reject: {
            const bool approve = action == Action::Approve;
            // Busy wins over pressed, matching editorEvent(), which ignores these two buttons
            // while the row is busy. Copy and the chevron stay usable and are not dimmed.
            QColor face = approve ? Theme::profit() : Theme::danger();
            if (busy)
                face = Theme::alpha(face, 110);
            else if (pressed)
                face = approve ? Theme::profitDeep() : Theme::dangerHover();
            painter->setPen(Qt::NoPen);
            painter->setBrush(face);
            painter->drawRoundedRect(box, Theme::radius, Theme::radius);
            const QRectF icon(box.left() + 6, box.center().y() - 5, 10, 10);
            Icons::paint(*painter, icon, approve ? Icons::Name::Check : Icons::Name::Close, Qt::white);
            painter->setPen(Qt::white);
            // The icon ends 16 from the left. With a label 48 wide the button is 78, the box 77
            // and the text area 59, so the centred label starts at 14 + 5.5 = 19.5 and clears the
            // icon.
            painter->drawText(box.adjusted(14, 0, -4, 0), Qt::AlignCenter,
                              approve ? m_setup.approveLabel : m_setup.rejectLabel);
            break;
        }
        case Action::Copy:
        case Action::Chevron: {
            painter->setPen(QPen(pressed ? Theme::borderHover() : Theme::border(), 1));
            painter->setBrush(pressed ? Theme::pressed() : Theme::surface());
            painter->drawRoundedRect(box, Theme::radius, Theme::radius);
            if (action == Action::Copy && copied) {
                painter->setPen(Theme::profit());
                painter->drawText(box, Qt::AlignCenter, WalletQueueModel::copiedLabel());
                break;
            }
            const QRectF icon(box.center().x() - 6, box.center().y() - 6, 12, 12);
            const Icons::Name name = action == Action::Copy ? Icons::Name::Copy
                : flag(payload, "expanded")                 ? Icons::Name::ChevronDown
                                                            : Icons::Name::ChevronRight;
            Icons::paint(*painter, icon, name, Theme::textMuted());
            break;
        }
        }
    }
    painter->restore();
}

// A button fires on release, and only if the left button went down on the same button of the same
// row. In an actions cell, presses, releases and double-clicks are reported as handled; other
// events, and those of other cells, go to the base delegate.
bool WalletCellDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    if (!isActionsCell(index)) {
        if (event->type() == QEvent::MouseButtonPress)
            m_pressInActions = false; // a click that began elsewhere belongs to the row
        return KitTableDelegate::editorEvent(event, model, option, index);
    }
    // Uses the payload as it is at this event, so the areas follow a copy button that has just
    // changed its width.
    const auto hit = [&](const QPoint &pos) -> std::optional<Action> {
        for (const auto &[action, rect] : buttons(option.rect, flag(payloadOf(index), "copied"))) {
            if (rect.contains(pos))
                return action;
        }
        return std::nullopt;
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        m_pressInActions = true;
        auto *me = static_cast<QMouseEvent *>(event);
        const std::optional<Action> action =
            me->button() == Qt::LeftButton ? hit(me->position().toPoint()) : std::nullopt;
        // The persistent index follows its row when the model moves rows, and turns invalid if the
        // row is removed, so a release then matches nothing. A press beside the buttons or with
        // another mouse button clears it.
        m_pressed = action ? QPersistentModelIndex(index) : QPersistentModelIndex();
        if (action)
            m_pressedAction = *action;
        return true;
    }
    // The second press of a double-click arrives as this event and leaves m_pressed empty, so the
    // release after it fires nothing: two quick clicks on Approve send one action.
    case QEvent::MouseButtonDblClick:
        m_pressInActions = true;
        return true;
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        const std::optional<Action> action = hit(me->position().toPoint());
        // An empty action never equals m_pressedAction, so *action is read below only when it
        // holds a value.
        const bool fire = me->button() == Qt::LeftButton && m_pressed == index && action == m_pressedAction;
        // Cleared before the signal, so a slot that changes the model finds no press pending.
        m_pressed = QPersistentModelIndex();
        if (fire) {
            const bool busy = flag(payloadOf(index), "busy");
            // Checked on release and not on press, because the row can become busy in between.
            if (!(busy && (*action == Action::Approve || *action == Action::Reject)))
                Q_EMIT actionClicked(index.data(KitTableModel::IdRole).toString(), *action);
        }
        return true;
    }
    default:
        break;
    }
    return KitTableDelegate::editorEvent(event, model, option, index);
}

QString WalletCellDelegate::hoverTitle(Action action) const
{
    switch (action) {
    case Action::Approve:
        return m_setup.approveHoverTitle;
    case Action::Reject:
        return m_setup.rejectHoverTitle;
    case Action::Copy:
        return WalletQueueModel::copyHoverTitle();
    case Action::Chevron:
        break;
    }
    return QString();
}

// Answers tooltip requests for every cell itself; the base delegate gets only the other help
// events. Where there is no title, as over the chevron or between buttons, a tip still showing
// from a neighbour is hidden.
bool WalletCellDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip)
        return KitTableDelegate::helpEvent(event, view, option, index);
    QString title;
    if (isActionsCell(index)) {
        for (const auto &[action, rect] : buttons(option.rect, flag(payloadOf(index), "copied"))) {
            if (rect.contains(event->pos()))
                title = hoverTitle(action);
        }
    } else if (m_setup.withdrawals && index.column() == WalletQueueModel::UserColumn &&
               KitTableModel::RowKind(index.data(KitTableModel::RowKindRole).toInt()) == KitTableModel::RowKind::Row) {
        title = WalletQueueModel::userHoverTitle();
    }
    if (title.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), title, view);
    return true;
}
