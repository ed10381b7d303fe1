/*
 * Draws a row of tabs and turns mouse and keyboard input into calls on the navigation object,
 * which owns the order of tabs and which one is open. refresh() copies the shown ids into m_ids,
 * and layoutTabs() turns them into the parallel list m_rects that hit testing reads. A left press
 * starts a Drag record, moves may turn it into a sideways drag, and the release decides between
 * reorder, close and toggle. During a drag m_ids stays as it is, and only painting uses the
 * provisional order. Since widths depend on the open tab, refresh() has to run after that changes.
 */
#include "workspace/bottomtabbar.h"

#include "app/workspace/workspacenavigation.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/icons.h"
#include "ui/kit/theme.h"
#include "workspace/workspacestyle.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int kLeft = 6;
constexpr int kPadX = 14;
constexpr int kCloseSize = 16;
constexpr int kCloseGap = 6;

QFont tabFont()
{
    return Theme::font(Theme::fontPx, true);
}

} // namespace

BottomTabBar::BottomTabBar(WorkspaceNavigation &navigation, QWidget *parent)
    : QWidget(parent)
    , m_nav(navigation)
{
    setObjectName(QStringLiteral("bottomTabBar"));
    setFixedHeight(WorkspaceStyle::bottomBarHeight);
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    // With this attribute Qt does not clear the background, so paintEvent() has to cover the whole
    // widget; its first fillRect() does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    refresh();
}

// m_menu is a QPointer, so if the menu has already been destroyed it reads null and the delete
// does nothing.
BottomTabBar::~BottomTabBar()
{
    // The menu lives on the window, which outlives the workspace.
    delete m_menu;
}

void BottomTabBar::setPositionsCount(int count)
{
    if (count == m_positions)
        return;
    // The count is part of the positions tab's text, so a change from 9 to 10 can widen that tab
    // and shift the ones after it.
    m_positions = count;
    layoutTabs();
}

// The ids are replaced first because the later steps rely on them. A drag whose tab has gone is
// dropped, and the focus index is clamped to the new list. For an empty list the upper bound
// becomes 0 instead of -1, so m_focus stays a valid bound and readers must still check that m_ids
// has entries.
void BottomTabBar::refresh()
{
    m_ids = m_nav.shownBottomTabs();
    if (m_drag && !m_ids.contains(m_drag->id))
        m_drag.reset();
    m_focus = qBound(0, m_focus, qMax(0, int(m_ids.size()) - 1));
    layoutTabs();
}

QString BottomTabBar::tabText(const QString &id) const
{
    const QString label = WorkspaceNavigation::bottomLabel(id);
    if (id == QLatin1String("positions"))
        return QStringLiteral("%1 (%2)").arg(label).arg(m_positions);
    return label;
}

int BottomTabBar::tabWidth(const QString &id) const
{
    const QFontMetrics fm(tabFont());
    int w = fm.horizontalAdvance(tabText(id)) + 2 * kPadX;
    // Only the open tab has a close mark, which adds 6 + 16 - 6 = 16 pixels. paintEvent() takes
    // the same amount off the text area, so the two expressions must change together.
    if (id == m_nav.openBottomTab())
        w += kCloseGap + kCloseSize - 6;
    return w;
}

// Rebuilds m_rects in the order of m_ids, leaving one pixel between tabs for the divider. With a
// first tab 78 wide, it covers x 6 to 83 and the next starts at 85.
void BottomTabBar::layoutTabs()
{
    m_rects.clear();
    int x = kLeft;
    for (const QString &id : m_ids) {
        const int w = tabWidth(id);
        m_rects.append(QRect(x, 0, w, height()));
        x += w + 1;
    }
    updateGeometry();
    update();
}

QRect BottomTabBar::tabRect(const QString &id) const
{
    const int i = m_ids.indexOf(id);
    return i < 0 ? QRect() : m_rects.value(i);
}

QRect BottomTabBar::closeRect(const QString &id) const
{
    if (id.isEmpty() || id != m_nav.openBottomTab())
        return QRect();
    const QRect r = tabRect(id);
    if (r.isEmpty())
        return QRect();
    // For a tab from x 6 to 99 the mark starts at 99 - 14 - 16 + 8 = 77 and ends at 92, seven
    // pixels inside the edge. paintEvent() repeats this formula because a lifted tab is drawn away
    // from its stored rectangle.
    return QRect(r.right() - kPadX - kCloseSize + 8, r.center().y() - kCloseSize / 2 + 1, kCloseSize, kCloseSize);
}

QSize BottomTabBar::sizeHint() const
{
    const int w = m_rects.isEmpty() ? 0 : m_rects.last().right();
    return {w + kLeft, WorkspaceStyle::bottomBarHeight};
}

// A zero minimum width lets the surrounding layout make the bar narrower than its tabs.
QSize BottomTabBar::minimumSizeHint() const
{
    return {0, WorkspaceStyle::bottomBarHeight};
}

int BottomTabBar::indexAt(const QPoint &pos) const
{
    for (int i = 0; i < m_rects.size(); ++i) {
        if (m_rects[i].contains(pos))
            return i;
    }
    return -1;
}

// Lays out the other tabs as if the dragged one were taken out and counts those whose middle lies
// left of its centre. With tabs A, B and C each 80 wide and A's left edge dragged to 60, the
// centre is 100; B's middle is 46 and C's is 127, so the result is 1 and the order B, A, C. The
// result is therefore an index into the list without the dragged tab.
int BottomTabBar::dropIndex() const
{
    if (!m_drag)
        return -1;
    const int w = tabWidth(m_drag->id);
    const int centre = m_drag->pointerX - m_drag->grabOffset + w / 2;
    int x = kLeft;
    int index = 0;
    for (const QString &id : m_ids) {
        if (id == m_drag->id)
            continue;
        const int tw = tabWidth(id);
        if (centre > x + tw / 2)
            ++index;
        x += tw + 1;
    }
    return index;
}

QStringList BottomTabBar::displayOrder() const
{
    if (!m_drag || !m_drag->moving)
        return m_ids;
    QStringList order = m_ids;
    order.removeAll(m_drag->id);
    // dropIndex() is at most the number of other tabs, so the insert position is valid even when
    // the tab goes to the end.
    order.insert(dropIndex(), m_drag->id);
    return order;
}

void BottomTabBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), WorkspaceStyle::header());
    p.setPen(WorkspaceStyle::rule());
    p.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
    p.setFont(tabFont());

    const QString open = m_nav.openBottomTab();
    auto paintTab = [&](const QString &id, const QRect &r, bool lifted) {
        const bool isOpen = id == open;
        const int index = m_ids.indexOf(id);
        const bool hovered = index == m_hover && !m_drag;
        if (lifted) {
            p.fillRect(r.adjusted(1, 2, 1, 1), Theme::alpha(Qt::black, 90));
            p.fillRect(r, WorkspaceStyle::raised());
            p.setPen(WorkspaceStyle::accent());
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
        } else if (isOpen) {
            p.fillRect(r, WorkspaceStyle::raised());
        } else if (hovered) {
            p.fillRect(r, WorkspaceStyle::strip());
        }
        if (isOpen)
            p.fillRect(QRect(r.left(), 0, r.width(), 2), WorkspaceStyle::accent());
        const QColor ink =
            isOpen || lifted ? QColor(Qt::white) : (hovered ? WorkspaceStyle::text() : WorkspaceStyle::textSoft());
        p.setPen(ink);
        QRect textRect = r.adjusted(kPadX, 1, -kPadX, 0);
        if (isOpen)
            textRect.setRight(textRect.right() - (kCloseGap + kCloseSize - 6));
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, tabText(id));
        if (isOpen) {
            const QRect c = r.isEmpty() ? QRect()
                                        : QRect(r.right() - kPadX - kCloseSize + 8, r.center().y() - kCloseSize / 2 + 1,
                                                kCloseSize, kCloseSize);
            // The pointer is read at paint time and not stored, which is why mouseMoveEvent()
            // repaints on each plain move, even within one tab.
            const bool overClose = c.contains(mapFromGlobal(QCursor::pos())) && underMouse() && !m_drag;
            if (overClose) {
                p.setPen(Qt::NoPen);
                p.setBrush(Theme::alpha(Theme::Chrome::red(), 60));
                p.drawRoundedRect(c, 3, 3);
            }
            Icons::paint(p, QRectF(c).adjusted(3, 3, -3, -3), Icons::Name::Close,
                         overClose ? Theme::Chrome::redText() : WorkspaceStyle::textSoft());
        }
        if (hasFocus() && index == m_focus && !lifted) {
            p.setPen(QPen(WorkspaceStyle::accentText(), 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(r).adjusted(2.5, 4.5, -2.5, -3.5));
        }
    };

    // Slots are measured afresh from the provisional order, so the other tabs make room while
    // m_rects keeps the settled layout. The dragged tab's slot stays empty, and the tab itself is
    // painted last to lie on top of its neighbours.
    const QStringList order = displayOrder();
    int x = kLeft;
    QRect liftedRect;
    for (const QString &id : order) {
        const int w = tabWidth(id);
        const QRect slot(x, 0, w, height());
        x += w + 1;
        if (m_drag && m_drag->moving && id == m_drag->id) {
            liftedRect = QRect(m_drag->pointerX - m_drag->grabOffset, 0, w, height());
            continue;
        }
        paintTab(id, slot, false);
        p.setPen(WorkspaceStyle::rule());
        // slot.right() is the tab's last pixel, so adding 1.5 hits the centre of the one-pixel gap
        // and gives a crisp line.
        p.drawLine(QPointF(slot.right() + 1.5, 7), QPointF(slot.right() + 1.5, height() - 7));
    }
    if (!liftedRect.isNull())
        paintTab(m_drag->id, liftedRect, true);
}

void BottomTabBar::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int index = indexAt(pos);
    if (index < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QString id = m_ids[index];
    m_focus = index;
    if (event->button() == Qt::RightButton) {
        openMenu(id, mapTo(window(), pos));
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Even a plain click starts as a Drag. Whether the press hit the close mark is recorded now,
    // because that rules out a reorder and decides what the release does.
    Drag drag;
    drag.id = id;
    drag.pressPos = pos;
    drag.grabOffset = pos.x() - m_rects[index].left();
    drag.onClose = closeRect(id).contains(pos);
    drag.pointerX = pos.x();
    m_drag = drag;
    event->accept();
}

void BottomTabBar::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_drag && (event->buttons() & Qt::LeftButton)) {
        // A press on the close mark or a lone tab never becomes a move, and small jitter below the
        // platform's drag distance still counts as a click.
        if (!m_drag->moving && !m_drag->onClose && m_ids.size() > 1 &&
            qAbs(pos.x() - m_drag->pressPos.x()) >= QApplication::startDragDistance()) {
            m_drag->moving = true;
            setCursor(Qt::ClosedHandCursor);
        }
        if (m_drag->moving) {
            const int w = tabWidth(m_drag->id);
            // Clamps the pointer so that the tab stays inside the bar. With a grab offset of 20, a
            // tab 80 wide and a bar 400 wide, pointerX runs from 26 to 340 and the left edge from
            // 6 to 320. The qMax() keeps the upper bound from falling below the lower one in a
            // narrow bar.
            m_drag->pointerX = qBound(m_drag->grabOffset + kLeft, pos.x(),
                                      qMax(m_drag->grabOffset + kLeft, width() - w + m_drag->grabOffset));
            update();
        }
        return;
    }
    const int hover = indexAt(pos);
    if (hover != m_hover) {
        m_hover = hover;
        setCursor(hover >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    update();
}

void BottomTabBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_drag || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const Drag drag = *m_drag;
    // The drag is cleared before the navigation object is called, so any code that runs from there
    // finds no drag in progress.
    m_drag.reset();
    unsetCursor();
    const QPoint pos = event->position().toPoint();
    if (drag.moving) {
        // dropIndex() reads m_drag, so the record is put back just for that call.
        m_drag = drag;
        const int to = dropIndex();
        m_drag.reset();
        m_nav.moveShownTab(m_ids.indexOf(drag.id), to);
        refresh();
        return;
    }
    // Closing needs both press and release on the mark; sliding off it before letting go cancels.
    // The toggle below follows the same rule with the whole tab.
    if (drag.onClose) {
        if (closeRect(drag.id).contains(pos))
            m_nav.closeBottomPanel();
        update();
        return;
    }
    if (tabRect(drag.id).contains(pos))
        m_nav.toggleBottomTab(drag.id);
    update();
}

void BottomTabBar::leaveEvent(QEvent *event)
{
    m_hover = -1;
    update();
    QWidget::leaveEvent(event);
}

// The menu is created on first use and then reused with new entries. The action captures the id by
// value, so it still names the right tab if the order changes while the menu is open.
void BottomTabBar::openMenu(const QString &id, const QPoint &windowPos)
{
    if (!m_menu)
        m_menu = new ContextMenu(this);
    m_menu->popup(windowPos,
                  {ContextMenuEntry::item(
                      QStringLiteral("Unpin Tab"), Icons::Name::Trash, [this, id] { m_nav.unpin(id); }, true)});
}

void BottomTabBar::keyPressEvent(QKeyEvent *event)
{
    if (m_ids.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const QString id = m_ids.value(m_focus);
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = event->key() == Qt::Key_Left ? -1 : 1;
        // At either end the target equals m_focus, so Ctrl+arrow moves nothing there. Otherwise
        // the focus takes the target index and so follows the moved tab.
        const int target = qBound(0, m_focus + step, int(m_ids.size()) - 1);
        if (ctrl && target != m_focus)
            m_nav.moveShownTab(m_focus, target);
        m_focus = target;
        update();
        return;
    }
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_nav.toggleBottomTab(id);
        return;
    case Qt::Key_Delete:
        m_nav.unpin(id);
        return;
    case Qt::Key_Escape:
        // Escape is consumed only while a panel is open; otherwise it goes to the base class,
        // which lets a parent widget handle it.
        if (!m_nav.openBottomTab().isEmpty()) {
            m_nav.closeBottomPanel();
            return;
        }
        break;
    case Qt::Key_Menu: {
        const QRect r = tabRect(id);
        openMenu(id, mapTo(window(), QPoint(r.left() + 8, r.top() - 4)));
        return;
    }
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void BottomTabBar::focusInEvent(QFocusEvent *event)
{
    update();
    QWidget::focusInEvent(event);
}

void BottomTabBar::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

bool BottomTabBar::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // Only the close mark has a tooltip. Elsewhere a tooltip still on screen is hidden, and
        // the event counts as handled in both cases.
        const int index = indexAt(help->pos());
        if (index >= 0 && closeRect(m_ids[index]).contains(help->pos()))
            QToolTip::showText(help->globalPos(), QStringLiteral("Close"), this);
        else
            QToolTip::hideText();
        return true;
    }
    if (event->type() == QEvent::ContextMenu) {
        // Right clicks are handled on press; the menu key arrives here too when focus is elsewhere.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}
