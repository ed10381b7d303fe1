/*
 * Draws the action column's button by hand and turns a click on it into a signal with the row's
 * id. Painting and hit-testing share buttonRect(), so the clickable area is the drawn one. A press
 * stores the cell in m_pressed, and only a left release on the same button fires. Cells without a
 * button go to the base class.
 */
#include "admin/risk/riskcelldelegate.h"

#include "app/table/kittablemodel.h"
#include "ui/kit/datatable.h"
#include "ui/kit/theme.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kButtonWidth = 84;
} // namespace

RiskCellDelegate::RiskCellDelegate(DataTable *table, int actionColumn)
    : KitTableDelegate(table)
    , m_actionColumn(actionColumn)
{
}

QRect RiskCellDelegate::buttonRect(const QRect &cell)
{
    // Narrow cells shrink the button to keep 8 pixels free: a 60-pixel cell gives 52, and one
    // under 8 gives 0. The height leaves out the bottom line, so in a 34-pixel cell the button
    // starts (34 - 1 - 20) / 2 = 6 pixels down.
    const int w = qMin(kButtonWidth, qMax(0, cell.width() - 8));
    return QRect(cell.left() + (cell.width() - w) / 2, cell.top() + (cell.height() - 1 - buttonHeight) / 2, w,
                 buttonHeight);
}

// Rows of another kind have no button, even in the action column.
bool RiskCellDelegate::isButtonCell(const QModelIndex &index) const
{
    return m_actionColumn >= 0 && index.column() == m_actionColumn &&
        KitTableModel::RowKind(index.data(KitTableModel::RowKindRole).toInt()) == KitTableModel::RowKind::Row;
}

void RiskCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!isButtonCell(index)) {
        KitTableDelegate::paint(painter, option, index);
        return;
    }
    const QRect r = option.rect;
    painter->save();
    // The base painting is skipped for this cell, so its background and its bottom and right lines
    // are drawn here.
    painter->fillRect(r, rowBackground(index));
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Theme::borderLight());
    painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), Theme::columnLine());
    const QRect button = buttonRect(r);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_pressed == index ? Theme::dangerHover() : Theme::danger());
    painter->drawRoundedRect(QRectF(button), Theme::radius, Theme::radius);
    const QFont font = Theme::font(Theme::smallFontPx, true);
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(
        button, Qt::AlignCenter,
        QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, button.width() - 4));
    painter->restore();
}

bool RiskCellDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (!isButtonCell(index))
        return KitTableDelegate::editorEvent(event, model, option, index);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends a double-click in place of the second press, so it must arm the button too, or the
    // second of two quick clicks would be lost.
    case QEvent::MouseButtonDblClick: {
        auto *me = static_cast<QMouseEvent *>(event);
        const bool onButton =
            me->button() == Qt::LeftButton && buttonRect(option.rect).contains(me->position().toPoint());
        // A persistent index follows its row when the model moves it and turns invalid when the
        // row goes, so a table update between press and release cannot make another row fire.
        m_pressed = onButton ? QPersistentModelIndex(index) : QPersistentModelIndex();
        return true; // the action cell keeps its clicks from the row
    }
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        const bool fire = me->button() == Qt::LeftButton && m_pressed == index &&
            buttonRect(option.rect).contains(me->position().toPoint());
        // Disarmed before the signal is sent and also when the release misses, so no press is left
        // over.
        m_pressed = QPersistentModelIndex();
        if (fire)
            Q_EMIT forceCloseClicked(index.data(KitTableModel::IdRole).toString());
        return true;
    }
    default:
        break;
    }
    return KitTableDelegate::editorEvent(event, model, option, index);
}
