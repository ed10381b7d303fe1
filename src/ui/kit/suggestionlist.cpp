/*
 * Paints a scrolling list of rows and reports the chosen one by index. Keyboard input arrives
 * through an event filter on the field, mouse input through the widget's own handlers. Three row
 * numbers are kept apart: m_current for the keyboard, m_hover for the mouse and m_first for the
 * scroll position. The owner fills the list with setItems, then calls setShown; choosing a row
 * only emits a signal, so hiding the list afterwards is up to the owner.
 */
#include "ui/kit/suggestionlist.h"

#include "ui/kit/theme.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

SuggestionList::SuggestionList(QLineEdit *field, QWidget *parent)
    : QWidget(parent)
    , m_field(field)
{
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, move events would arrive only while a button is held, and the hover row
    // would not follow the pointer.
    setMouseTracking(true);
    // Keeps mouse events on the list from travelling on to the parent it floats over.
    setAttribute(Qt::WA_NoMousePropagation);
    hide();
    field->installEventFilter(this);
}

void SuggestionList::setItems(const QList<Item> &items)
{
    // Rows count as the same when title and subtitle match in order; trailing and leading are left
    // out, so a changed value at the right does not reset the selection or the scroll position.
    auto sameRows = [&] {
        if (items.size() != m_items.size())
            return false;
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items[i].title != m_items[i].title || items[i].subtitle != m_items[i].subtitle)
                return false;
        }
        return true;
    };
    const bool same = sameRows();
    m_items = items;
    if (!same) {
        // A new list starts at its first row; the same rows (new prices) keep the keyboard position.
        m_current = items.isEmpty() ? -1 : 0;
        m_hover = -1;
        m_first = 0;
    }
    // A visible list is resized for its new row count, or hidden when nothing is left. A hidden
    // one stays hidden, since showing it is the job of setShown.
    if (isVisible()) {
        if (items.isEmpty())
            hide();
        else
            place();
    }
    update();
}

void SuggestionList::setCurrentRow(int row)
{
    if (m_items.isEmpty())
        return;
    // Clamping makes Up on the first row and Down on the last stay put instead of wrapping round.
    m_current = qBound(0, row, int(m_items.size()) - 1);
    ensureVisible(m_current);
    update();
}

void SuggestionList::setShown(bool shown)
{
    if (shown && !m_items.isEmpty() && m_field) {
        // Placed before it is shown, since the field may have moved or items may have changed
        // while the list was hidden; raise then puts it above its sibling widgets.
        place();
        show();
        raise();
    } else {
        hide();
    }
}

void SuggestionList::place()
{
    if (!m_field || !parentWidget())
        return;
    // Geometry is relative to the parent, so the field's lower edge is mapped into the parent's
    // coordinates, with 1 px of space.
    const QPoint below = m_field->mapTo(parentWidget(), QPoint(0, m_field->height() + 1));
    const int rows = qMin(int(m_items.size()), maxVisibleRows);
    // The 2 extra pixels are the top and bottom border. Ten items show as 6 rows, making 6 * 34 +
    // 2 = 206 px.
    setGeometry(below.x(), below.y(), m_field->width(), rows * rowHeight + 2);
}

void SuggestionList::ensureVisible(int row)
{
    // Scrolls by the least amount that brings the row into view. With m_first at 0, row 6 gives 6
    // - 6 + 1 = 1, so rows 1 to 6 are shown.
    if (row < m_first)
        m_first = row;
    else if (row >= m_first + maxVisibleRows)
        m_first = row - maxVisibleRows + 1;
}

int SuggestionList::rowAt(int y) const
{
    if (y < 1)
        return -1;
    // Skips the 1 px border and adds the scroll position. With m_first at 2, y = 75 gives 2 + 74 /
    // 34 = 4. Positions past the last item yield -1.
    const int row = m_first + (y - 1) / rowHeight;
    return row < m_items.size() ? row : -1;
}

bool SuggestionList::eventFilter(QObject *watched, QEvent *event)
{
    // Keys are taken over only while the list is visible. Returning true keeps them from the
    // field, so Enter on a row does not also trigger the field's own return handling; other keys
    // reach the field as usual.
    if (watched == m_field && event->type() == QEvent::KeyPress && isVisible()) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Down:
            setCurrentRow(m_current + 1);
            return true;
        case Qt::Key_Up:
            setCurrentRow(m_current - 1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_current >= 0) {
                Q_EMIT chosen(m_current);
                return true;
            }
            break;
        case Qt::Key_Escape:
            hide();
            Q_EMIT dismissed();
            return true;
        default:
            break;
        }
    }
    // The event is not consumed here, so a click still places the cursor in the field while the
    // owner decides whether to open the list.
    if (watched == m_field && !isVisible()) {
        if (event->type() == QEvent::MouseButtonPress ||
            (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down))
            Q_EMIT openRequested();
    }
    // Keeps the open list attached to the field and equally wide when a layout moves or resizes
    // it.
    if (watched == m_field && (event->type() == QEvent::Resize || event->type() == QEvent::Move) && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

void SuggestionList::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!isEnabled())
        p.setOpacity(0.55);
    p.fillRect(rect(), Theme::surface());
    const int width = this->width();
    const int last = qMin(int(m_items.size()), m_first + maxVisibleRows);
    const QFont titleFont = Theme::font(Theme::fontPx, true);
    const QFont subFont = Theme::font(Theme::smallFontPx);
    for (int row = m_first; row < last; ++row) {
        const QRect r(1, 1 + (row - m_first) * rowHeight, width - 2, rowHeight);
        // The keyboard row's colour wins when the pointer is on the same row.
        if (row == m_current || row == m_hover)
            p.fillRect(r, row == m_current ? Theme::accentSoft() : Theme::hover());
        // The last visible row gets no divider because the outer border closes it.
        if (row + 1 < last) {
            p.setPen(Theme::borderLight());
            p.drawLine(r.left() + 8, r.bottom(), r.right() - 8, r.bottom());
        }
        const Item &item = m_items[row];
        const QRect text = r.adjusted(10, 3, -10, -3);
        int trailingWidth = 0;
        if (!item.trailing.isEmpty()) {
            p.setFont(titleFont);
            // The value at the right is measured first, with a 12 px gap, so that title and
            // subtitle are elided before they reach it.
            trailingWidth = p.fontMetrics().horizontalAdvance(item.trailing) + 12;
            p.setPen(Theme::text());
            p.drawText(text, Qt::AlignRight | Qt::AlignVCenter, item.trailing);
        }
        QRect left = text.adjusted(0, 0, -trailingWidth, 0);
        if (!item.leading.isEmpty()) {
            const QRectF mark(left.left(), r.center().y() - 10.5, 21, 21);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::accentSoft());
            p.drawEllipse(mark);
            p.setFont(titleFont);
            p.setPen(Theme::accent());
            p.drawText(mark, Qt::AlignCenter, item.leading.left(1).toUpper());
            // The 21 px mark plus an 8 px gap; rows without a leading letter start their text at
            // the edge.
            left.setLeft(left.left() + 29);
        }
        p.setFont(titleFont);
        p.setPen(Theme::text());
        // The title sits at the bottom of the upper half and the subtitle at the top of the lower
        // half, which keeps the pair close together around the row's middle.
        p.drawText(left.adjusted(0, 0, 0, -left.height() / 2), Qt::AlignLeft | Qt::AlignBottom,
                   p.fontMetrics().elidedText(item.title, Qt::ElideRight, left.width()));
        p.setFont(subFont);
        p.setPen(Theme::textMuted());
        p.drawText(left.adjusted(0, left.height() / 2 + 1, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                   p.fontMetrics().elidedText(item.subtitle, Qt::ElideRight, left.width()));
    }
    p.setPen(Theme::border());
    p.setBrush(Qt::NoBrush);
    // Drawn last so that row fills cannot cover the border.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void SuggestionList::mouseMoveEvent(QMouseEvent *event)
{
    const int row = rowAt(int(event->position().y()));
    if (row != m_hover) {
        m_hover = row;
        update();
    }
}

void SuggestionList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int row = rowAt(int(event->position().y()));
    if (row >= 0)
        Q_EMIT chosen(row);
}

void SuggestionList::wheelEvent(QWheelEvent *event)
{
    // A standard wheel notch is 120 units, so one notch scrolls one row, upwards for a positive
    // delta.
    const int steps = event->angleDelta().y() / 120;
    const int maxFirst = qMax(0, int(m_items.size()) - maxVisibleRows);
    // Only the view scrolls; the keyboard row stays where it is and may go out of sight until the
    // next arrow key brings it back.
    m_first = qBound(0, m_first - steps, maxFirst);
    update();
    event->accept();
}

void SuggestionList::leaveEvent(QEvent *)
{
    m_hover = -1;
    update();
}
