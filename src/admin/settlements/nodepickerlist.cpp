/*
 * Paints the rows of a NodePicker by hand and turns mouse positions back into rows. The picker
 * owns the rows and their ticks; the widget itself keeps only the hovered row. A click calls into
 * the picker, whose changed signal then resizes and repaints the list. Painting and hit testing
 * share rowHeight and boxRect(), so a change to the geometry must keep both in step.
 */
#include "admin/settlements/nodepickerlist.h"

#include "app/settlements/nodepicker.h"
#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QMouseEvent>
#include <QPainter>

NodePickerList::NodePickerList(NodePicker &picker, QWidget *parent)
    : QWidget(parent)
    , m_picker(picker)
{
    // Without tracking, move events arrive only while a button is held, and the hover would not
    // follow the pointer.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    connect(&m_picker, &NodePicker::changed, this, [this] {
        updateGeometry();
        adjustSize();
        update();
    });
}

QSize NodePickerList::sizeHint() const
{
    // An empty picker still asks for one row's height, 24 pixels, so the widget never collapses to
    // nothing.
    return QSize(300, qMax(1, int(m_picker.rows().size())) * rowHeight);
}

int NodePickerList::rowAt(const QPoint &pos) const
{
    const int row = pos.y() / rowHeight;
    // The sign test is needed because integer division rounds towards zero: y = -5 gives row 0,
    // not a negative row.
    return pos.y() >= 0 && row < m_picker.rows().size() ? row : -1;
}

QRect NodePickerList::boxRect(int row) const
{
    const int level = m_picker.rows().at(row).level;
    // Level 1, row 2 gives x = 10 + 6 + 14 = 30 and y = 48 + 5 = 53. The 14 leaves room for the 10
    // pixel fold arrow, which paintEvent() draws at the same indent.
    return QRect(10 * level + 6 + 14, row * rowHeight + (rowHeight - 13) / 2, 13, 13);
}

void NodePickerList::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QList<NodePicker::Row> rows = m_picker.rows();
    const QFont font = Theme::font();
    for (int i = 0; i < rows.size(); ++i) {
        const NodePicker::Row &row = rows.at(i);
        const QRect r(0, i * rowHeight, width(), rowHeight);
        const NodePicker::Check check = m_picker.check(row.node);
        // A full or partial tick takes precedence over the hover colour.
        if (check != NodePicker::Check::None)
            p.fillRect(r, Theme::accentSoft());
        else if (i == m_hover)
            p.fillRect(r, Theme::hover());
        const int x = 10 * row.level + 6;
        if (row.expandable)
            Icons::paint(p, QRectF(x, r.center().y() - 5, 10, 10),
                         row.expanded ? Icons::Name::ChevronDown : Icons::Name::ChevronRight, Theme::textMuted());
        const Qt::CheckState state = check == NodePicker::Check::All ? Qt::Checked
            : check == NodePicker::Check::Partial                    ? Qt::PartiallyChecked
                                                                     : Qt::Unchecked;
        Theme::paintTickBox(p, boxRect(i), state, !NodePicker::clientIds(row.node).isEmpty());
        const bool person = row.node.type == NavigatorNode::Type::Client;
        Icons::paint(p, QRectF(x + 34, r.center().y() - 6, 12, 12),
                     person ? Icons::Name::User : Icons::Name::Properties,
                     person ? Theme::textMuted() : Theme::accent());
        // The font is set before the label is elided, since fontMetrics() must measure the bold
        // face used for ticked rows.
        p.setFont(check != NodePicker::Check::None ? Theme::font(Theme::fontPx, true) : font);
        p.setPen(Theme::text());
        const QRect text(x + 52, r.top(), width() - x - 58, r.height());
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(row.node.label, Qt::ElideRight, text.width()));
    }
}

void NodePickerList::mouseMoveEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint());
    if (row != m_hover) {
        m_hover = row;
        update();
    }
}

void NodePickerList::leaveEvent(QEvent *)
{
    m_hover = -1;
    update();
}

void NodePickerList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int row = rowAt(event->position().toPoint());
    if (row < 0)
        return;
    const QString id = m_picker.rows().at(row).node.id;
    // The box accepts clicks 3 pixels beyond each edge, making a 19 pixel target out of 13.
    if (boxRect(row).adjusted(-3, -3, 3, 3).contains(event->position().toPoint()))
        m_picker.toggleCheck(id);
    else
        m_picker.clickRow(id);
}
