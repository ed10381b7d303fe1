#include "screens/alerts/alertstack.h"

#include "app/alerts/alertstore.h"
#include "screens/alerts/alertcard.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/hosttie.h"

#include <QChildEvent>
#include <QEvent>

#include <algorithm>
#include <cmath>

namespace {

qreal easeOut(qreal t)
{
    t = std::clamp(t, 0.0, 1.0);
    return 1.0 - std::pow(1.0 - t, 3.0);
}

constexpr int kFrameMs = 16;

} // namespace

AlertStack::AlertStack(AlertStore &store, SoundSink &sounds, QWidget *host)
    : QWidget(host ? host->window() : nullptr)
    , m_store(store)
    , m_sounds(sounds)
    , m_host(host)
{
    setObjectName(QStringLiteral("alertStack"));
    m_time.start();
    m_frame.setTimerType(Qt::PreciseTimer);
    connect(&m_frame, &QTimer::timeout, this, &AlertStack::step);
    connect(&m_store, &AlertStore::alertAdded, this, &AlertStack::add);
    connect(&m_store, &AlertStore::alertRemoved, this, &AlertStack::remove);
    if (host) {
        // The cards sit in the window, above the dialogs' layers, but belong to the host: they follow its place
        // and its visibility, and go when it goes.
        m_tie = new HostTie(this, host);
        connect(m_tie, &HostTie::hostGeometryChanged, this, [this] { relayout(false); });
        connect(m_tie, &HostTie::hostHidden, this, &QWidget::hide);
        connect(m_tie, &HostTie::hostShown, this, [this] {
            followHostWindow();
            if (!m_slots.isEmpty()) {
                relayout(false);
                show();
                raise();
            }
        });
        watchWindow(true);
    }

    // Alerts raised before the stack existed (oldest first, so the newest ends on top).
    const QList<Alert> existing = m_store.alerts();
    for (auto it = existing.crbegin(); it != existing.crend(); ++it)
        add(*it);
    if (m_slots.isEmpty() || !hostShowing())
        hide();
}

AlertStack::~AlertStack() = default; // the filters it installed are dropped with it

void AlertStack::watchWindow(bool watch)
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    if (!watch) {
        window->removeEventFilter(this);
        for (QObject *sibling : window->children())
            if (sibling)
                sibling->removeEventFilter(this);
        return;
    }
    window->installEventFilter(this);
    for (QObject *sibling : window->children())
        watchSibling(sibling);
}

void AlertStack::followHostWindow()
{
    // A host placed in its window after the stack was made: the cards move over to that window.
    QWidget *window = m_tie->hostWindow();
    if (!window || window == parentWidget())
        return;
    watchWindow(false);
    setParent(window);
    watchWindow(true);
}

bool AlertStack::hostShowing() const
{
    return m_host && m_host->isVisible();
}

QPoint AlertStack::hostOrigin() const
{
    QWidget *window = parentWidget();
    if (!m_host || !window || m_host == window || !window->isAncestorOf(m_host))
        return QPoint();
    return m_host->mapTo(window, QPoint());
}

void AlertStack::watchSibling(QObject *child)
{
    if (child != this && child->isWidgetType())
        child->installEventFilter(this);
}

QList<AlertCard *> AlertStack::cards() const
{
    QList<AlertCard *> out;
    for (const Slot &s : m_slots)
        out.append(s.card);
    return out;
}

AlertCard *AlertStack::cardFor(const QString &id) const
{
    for (const Slot &s : m_slots) {
        if (s.card->alert().id == id)
            return s.card;
    }
    return nullptr;
}

void AlertStack::add(const Alert &alert)
{
    Slot slot;
    slot.card = new AlertCard(alert, m_store.durationOf(alert), m_store.ageOf(alert), m_sounds, this);
    slot.card->setTransition(0.0, 0.0);
    slot.enterStart = m_time.elapsed();
    connect(slot.card, &AlertCard::closeRequested, &m_store, &AlertStore::removeAlert);
    m_slots.prepend(slot);
    relayout(true);
    slot.card->show();
    // An alert raised while the host is hidden expires unseen and unheard.
    if (hostShowing())
        show();
    raiseLater();
    scheduleFrame();
}

void AlertStack::remove(const QString &id)
{
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        Slot &s = m_slots[i];
        if (s.card->alert().id != id || s.leaveStart >= 0)
            continue;
        if (!isVisible()) {
            // Nobody sees it leave: gone at once, and no frames are spent on it.
            delete s.card;
            m_slots.removeAt(i);
            relayout(false);
            if (m_slots.isEmpty())
                hide();
            return;
        }
        s.leaveStart = m_time.elapsed();
        scheduleFrame();
        return;
    }
}

void AlertStack::relayout(bool animate)
{
    if (!m_host)
        return;
    const int hostHeight = m_host->height();
    const qreal bottom = hostHeight - kBottomOffset;
    const qreal maxHeight = 0.8 * hostHeight;

    qreal content = 0;
    for (const Slot &s : m_slots)
        content += s.card->height();
    content += kGap * std::max<qsizetype>(0, m_slots.size() - 1);
    // The column grows upwards from its bottom; past 80 % of the host its top stays and the oldest are cut off.
    const qreal top = bottom - std::min(content, maxHeight);

    const qint64 now = m_time.elapsed();
    qreal y = top;
    for (Slot &s : m_slots) {
        if (!s.placed || !animate) {
            s.y = s.fromY = s.toY = y;
            s.moveStart = -1;
            s.placed = true;
        } else if (!qFuzzyCompare(s.toY, y)) {
            s.fromY = s.y;
            s.toY = y;
            s.moveStart = now;
        }
        y += s.card->height() + kGap;
    }
    applyGeometry();
}

void AlertStack::applyGeometry()
{
    if (!m_host)
        return;
    const int hostHeight = m_host->height();
    const int bottom = hostHeight - kBottomOffset;
    const int limitTop = std::max(0, bottom - int(0.8 * hostHeight));
    const QPoint origin = hostOrigin();
    if (m_slots.isEmpty()) {
        setGeometry(origin.x() + m_host->width() - width(), origin.y() + bottom, width(), 0);
        return;
    }
    // The widget covers the cards where they are now (and no more, so it never takes clicks from what lies
    // around them), cut to the column's limits.
    qreal top = m_slots.front().y;
    qreal end = top;
    for (const Slot &s : m_slots) {
        top = std::min(top, s.y);
        end = std::max(end, s.y + s.card->height());
    }
    const int t = std::max(limitTop, int(std::floor(top)));
    const int b = std::min(bottom, int(std::ceil(end)));
    const int w = AlertCard::kCardWidth + AlertCard::kShadow;
    setGeometry(origin.x() + m_host->width() - w, origin.y() + t, w, std::max(0, b - t));
    for (const Slot &s : m_slots)
        s.card->move(0, int(std::lround(s.y)) - t);
}

void AlertStack::scheduleFrame()
{
    if (m_slots.isEmpty() || !isVisible()) {
        m_frame.stop();
        return;
    }
    const qint64 now = m_time.elapsed();
    bool moving = false;
    int linePixelMs = 1000;
    for (const Slot &s : m_slots) {
        moving = moving || s.leaveStart >= 0 || now - s.enterStart < kEnterMs || s.moveStart >= 0;
        linePixelMs = std::min(linePixelMs, s.card->msPerLinePixel());
    }
    // Transitions at full rate; otherwise only as often as a draining line loses a pixel.
    const int interval = moving ? kFrameMs : std::clamp(linePixelMs, kFrameMs, 250);
    if (!m_frame.isActive() || m_frame.interval() != interval)
        m_frame.start(interval);
}

void AlertStack::step()
{
    const qint64 now = m_time.elapsed();
    bool geometry = false;
    bool removed = false;
    for (qsizetype i = 0; i < m_slots.size();) {
        Slot &s = m_slots[i];
        const qreal enter = easeOut(qreal(now - s.enterStart) / kEnterMs);
        qreal leave = 0.0;
        if (s.leaveStart >= 0) {
            leave = std::clamp(qreal(now - s.leaveStart) / kLeaveMs, 0.0, 1.0);
            if (leave >= 1.0) {
                delete s.card;
                m_slots.removeAt(i);
                removed = true;
                continue;
            }
        }
        if (s.moveStart >= 0) {
            const qreal t = qreal(now - s.moveStart) / kMoveMs;
            s.y = s.fromY + (s.toY - s.fromY) * easeOut(t);
            if (t >= 1.0) {
                s.y = s.toY;
                s.moveStart = -1;
            }
            geometry = true;
        }
        s.card->setTransition(enter, leave);
        s.card->advanceLine();
        ++i;
    }
    if (removed)
        relayout(true);
    else if (geometry)
        applyGeometry();
    if (m_slots.isEmpty())
        hide();
    scheduleFrame();
}

void AlertStack::showEvent(QShowEvent *)
{
    scheduleFrame();
}

void AlertStack::hideEvent(QHideEvent *)
{
    m_frame.stop();
}

void AlertStack::raiseLater()
{
    if (m_raisePending)
        return;
    m_raisePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_raisePending = false;
            raise();
        },
        Qt::QueuedConnection);
}

bool AlertStack::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *window = parentWidget();
    if (window && watched == window) {
        if (event->type() == QEvent::ChildAdded) {
            // A new child is stacked last: the cards go back on top at once (a child that is already last raises
            // itself without telling anyone).
            watchSibling(static_cast<QChildEvent *>(event)->child());
            if (isVisible())
                raise();
            else if (!m_slots.isEmpty())
                raiseLater();
        }
    } else if (event->type() == QEvent::ZOrderChange && watched->parent() == window && isVisible() &&
               !qobject_cast<ContextMenu *>(watched) && static_cast<QWidget *>(watched)->isVisible()) {
        // A dialog's layer or a floating window came to the front: the cards go back above it at once.
        raise();
    }
    return QWidget::eventFilter(watched, event);
}
