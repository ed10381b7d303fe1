/*
 * Draws a popup menu as a child widget of the host's window and runs the chosen entry. popup()
 * keeps the visible entries, sizes and places the menu, then puts an event filter on the whole
 * application; closeMenu() takes it off again. While open, that filter handles keys and notices
 * clicks elsewhere, and the menu's own mouse handlers follow the pointer. Both ways share the
 * hovered index and end in trigger(), which runs the action, emits triggered() and closes.
 * Painting and hit testing both take their geometry from entryRect().
 */
#include "ui/kit/contextmenu.h"

#include "ui/kit/hosttie.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kPad = 4;    // space above the first and below the last entry
constexpr int kShadow = 3; // room for the drop shadow at the right and bottom
constexpr int kIconX = 10;
constexpr int kTextX = 31;
} // namespace

ContextMenu::ContextMenu(QWidget *host)
    : QWidget(host->window())
    , m_window(host->window())
{
    setObjectName(QStringLiteral("contextMenu"));
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    // The menu takes no keyboard focus, so the view keeps it; keys reach the menu through the
    // application's event filter.
    setFocusPolicy(Qt::NoFocus);
    hide();
    m_tie = new HostTie(this, host);
    connect(m_tie, &HostTie::hostHidden, this, &ContextMenu::closeMenu);
}

ContextMenu::~ContextMenu()
{
    if (m_filtering)
        qApp->removeEventFilter(this);
}

QRect ContextMenu::box() const
{
    return rect().adjusted(0, 0, -kShadow, -kShadow);
}

void ContextMenu::followHostWindow()
{
    // A view built before it was placed in its window made its menu there: move to the real window.
    QWidget *window = m_tie->hostWindow();
    // With no window from the tie, the last known one stays in use; popup() checks that it still
    // exists.
    if (!window || window == m_window)
        return;
    m_window = window;
    // Changing the parent hides a widget, so this has to come before popup() calls show().
    setParent(window);
}

bool ContextMenu::popup(const QPoint &windowPos, const QList<ContextMenuEntry> &entries)
{
    // Reopening closes the former menu first, so its closed() is emitted before the new entries
    // are stored.
    if (isOpen())
        closeMenu();
    followHostWindow();
    m_entries.clear();
    for (const ContextMenuEntry &e : entries)
        if (e.visible)
            m_entries.append(e);
    // A list holding nothing but separators counts as empty.
    bool any = false;
    for (const ContextMenuEntry &e : m_entries)
        any = any || !e.separator;
    if (!any || !m_window) {
        m_entries.clear();
        return false;
    }
    m_hover = -1;
    m_pressed = -1;

    const QFontMetrics fm(Theme::font());
    int w = minimumWidth;
    int h = 2 * kPad;
    for (const ContextMenuEntry &e : m_entries) {
        h += e.separator ? separatorHeight : entryHeight;
        // A label 200 px wide gives 31 + 200 + 18 = 249, and 252 once the shadow is added; short
        // labels stay at minimumWidth.
        if (!e.separator)
            w = qMax(w, kTextX + fm.horizontalAdvance(e.label) + 18);
    }
    w += kShadow;
    h += kShadow;
    const QSize area = m_window->size();
    int x = windowPos.x();
    int y = windowPos.y();
    // A menu that would pass the right edge opens to the left of the point. In a window 800 wide,
    // a menu 252 wide asked for at x = 700 goes to min(448, 548) = 448. If neither side has room
    // it starts at 0. The vertical case works the same way.
    if (x + w > area.width())
        x = qMax(0, qMin(windowPos.x() - w, area.width() - w));
    if (y + h > area.height())
        y = qMax(0, qMin(windowPos.y() - h, area.height() - h));
    setGeometry(x, y, w, h);
    show();
    raise();
    if (!m_filtering) {
        qApp->installEventFilter(this);
        m_filtering = true;
    }
    return true;
}

void ContextMenu::closeMenu()
{
    // The filter goes even if the menu is already invisible, for example with its window; closed()
    // is emitted only when a visible menu was hidden.
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    if (!isVisible())
        return;
    hide();
    m_hover = -1;
    Q_EMIT closed();
}

QRect ContextMenu::entryRect(int index) const
{
    // Heights are summed from the top: an entry at y = 4, a separator at 30, the next entry at 39.
    // An index outside the list gives a null rectangle.
    int y = kPad;
    for (int i = 0; i < m_entries.size(); ++i) {
        const int h = m_entries[i].separator ? separatorHeight : entryHeight;
        if (i == index)
            return QRect(1, y, box().width() - 2, h);
        y += h;
    }
    return QRect();
}

int ContextMenu::indexOfLabel(const QString &label) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (!m_entries[i].separator && m_entries[i].label == label)
            return i;
    return -1;
}

int ContextMenu::entryAt(const QPoint &pos) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (!m_entries[i].separator && entryRect(i).contains(pos))
            return i;
    return -1;
}

void ContextMenu::trigger(int index)
{
    if (index < 0 || index >= m_entries.size() || m_entries[index].separator)
        return;
    // The action may fill the menu anew or delete it. The copy keeps the label and the running
    // function alive, and the guarded pointer tells whether members may still be touched.
    const ContextMenuEntry entry = m_entries[index];
    QPointer<ContextMenu> self(this);
    if (entry.action)
        entry.action();
    if (!self)
        return;
    Q_EMIT triggered(entry.label);
    if (self)
        closeMenu();
}

void ContextMenu::moveHover(int step)
{
    const int n = m_entries.size();
    int i = m_hover;
    for (int k = 0; k < n; ++k) {
        // Steps wrap around. With four entries, down from 3 gives (3 + 1 + 4) % 4 = 0. Up from no
        // hover (-1) needs its own case, as the formula would give 2 and not the last index, 3.
        i = (i < 0 && step < 0) ? n - 1 : (i + step + n) % n;
        if (!m_entries[i].separator) {
            m_hover = i;
            update();
            return;
        }
    }
}

bool ContextMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_filtering)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The application filter also sees events sent to window objects that are not widgets;
        // those are passed over. A press elsewhere closes the menu and still reaches the widget
        // under it.
        if (watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w != this && !isAncestorOf(w))
                closeMenu();
        }
        break;
    case QEvent::Wheel:
        closeMenu();
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape) {
            closeMenu();
            return true;
        }
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            moveHover(key == Qt::Key_Down ? 1 : -1);
            return true;
        }
        // Without a hovered entry, Enter goes on to the focused widget.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_hover >= 0) {
            trigger(m_hover);
            return true;
        }
        break;
    }
    case QEvent::ShortcutOverride:
        // Accepting the override makes Escape arrive as a normal key press, handled above, instead
        // of setting off a shortcut bound to it.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        break;
    case QEvent::WindowDeactivate:
    case QEvent::Resize:
    case QEvent::Move:
        // Every widget's moves and resizes pass through here, the menu's own included; only the
        // window's count.
        if (watched == m_window)
            closeMenu();
        break;
    default:
        break;
    }
    return false;
}

void ContextMenu::mouseMoveEvent(QMouseEvent *event)
{
    const int i = entryAt(event->position().toPoint());
    if (i != m_hover) {
        m_hover = i;
        update();
    }
    setCursor(i >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ContextMenu::mousePressEvent(QMouseEvent *event)
{
    m_pressed = entryAt(event->position().toPoint());
    event->accept();
}

void ContextMenu::mouseReleaseEvent(QMouseEvent *event)
{
    const int i = entryAt(event->position().toPoint());
    const int pressed = m_pressed;
    m_pressed = -1;
    event->accept();
    // Press and release must hit the same entry, so sliding off cancels. The release of the click
    // that opened the menu finds m_pressed at -1 and chooses nothing.
    if (i >= 0 && i == pressed && event->button() == Qt::LeftButton)
        trigger(i);
}

void ContextMenu::leaveEvent(QEvent *)
{
    if (m_hover != -1) {
        m_hover = -1;
        update();
    }
}

void ContextMenu::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect b = box();
    // shadow
    p.fillRect(b.translated(2, 2), Theme::alpha(Qt::black, 18));
    p.fillRect(b.translated(1, 1), Theme::alpha(Qt::black, 22));
    p.fillRect(b, Theme::surface());
    p.setPen(Theme::menuBorder());
    p.drawRect(b.adjusted(0, 0, -1, -1));

    p.setFont(Theme::font());
    for (int i = 0; i < m_entries.size(); ++i) {
        const ContextMenuEntry &e = m_entries[i];
        const QRect r = entryRect(i);
        if (e.separator) {
            p.fillRect(QRect(r.left() + 6, r.center().y(), r.width() - 12, 1), Theme::borderLight());
            continue;
        }
        if (i == m_hover)
            p.fillRect(r.adjusted(2, 1, -2, -1), e.danger ? Theme::dangerSoft() : Theme::hover());
        const QColor fg = e.danger ? Theme::danger() : Theme::text();
        if (e.icon) {
            const int s = Theme::iconPx;
            Icons::paint(p, QRectF(r.left() + kIconX, r.top() + (r.height() - s) / 2.0, s, s), *e.icon,
                         e.danger ? Theme::danger() : Theme::textMuted());
        }
        p.setPen(fg);
        p.drawText(r.adjusted(kTextX, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, e.label);
    }
}
