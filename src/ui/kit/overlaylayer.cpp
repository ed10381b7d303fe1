/*
 * Keeps a widget stretched over a top-level window and filters the input meant for what lies below
 * it. showLayer attaches to the host's current window, takes its size, captures the blurred
 * background if wanted, and then shows and raises the layer; hideLayer undoes this and drops the
 * pixmaps. Two event filters are at work: one on the window to follow its size, and one on the
 * application to block input while a modal layer is shown. Progress drives the dim, the shadow and
 * the snapshot in paintEvent.
 */
#include "ui/kit/overlaylayer.h"

#include "ui/kit/hosttie.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QVariantAnimation>

#include <utility>

OverlayLayer::OverlayLayer(QWidget *host, QColor dim)
    : QWidget(host->window())
    , m_window(host->window())
    , m_dim(dim)
{
    setObjectName(QStringLiteral("overlayLayer"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    m_window->installEventFilter(this);
    m_tie = new HostTie(this, host);
    connect(m_tie, &HostTie::hostHidden, this, [this] {
        if (!isVisible())
            return;
        // Remembers that the host caused the hiding, so hostShown reopens only a layer that was
        // open before.
        m_hiddenWithHost = true;
        stopFiltering();
        hide();
    });
    connect(m_tie, &HostTie::hostShown, this, [this] {
        if (std::exchange(m_hiddenWithHost, false))
            showLayer();
    });
}

OverlayLayer::~OverlayLayer()
{
    // Lets an owner such as PanelFrame see that destruction has begun and not delete the layer a
    // second time.
    m_dying = true;
    stopFiltering();
}

// m_filtering mirrors whether the application filter is installed, so this may be called
// repeatedly.
void OverlayLayer::stopFiltering()
{
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
}

void OverlayLayer::followHostWindow()
{
    // A view built before it was placed in its window opened its layer over itself: move over the real window.
    QWidget *window = m_tie->hostWindow();
    if (!window || window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    // setParent hides the widget; showLayer, the caller, shows it again afterwards.
    setParent(window);
    window->installEventFilter(this);
}

void OverlayLayer::showLayer()
{
    followHostWindow();
    if (!m_window)
        return;
    m_hiddenWithHost = false;
    setGeometry(m_window->rect());
    if (m_blurred)
        captureBackground();
    show();
    // Raising also moves the layer to the end of the window's child list, the order that allows()
    // and captureBackground() read as stacking.
    raise();
    if (m_modal && !m_filtering) {
        qApp->installEventFilter(this);
        m_filtering = true;
    }
}

void OverlayLayer::hideLayer()
{
    // Stopping an animation midway does not emit finished, so its done callback is not run.
    if (m_anim)
        m_anim->stop();
    stopFiltering();
    m_hiddenWithHost = false;
    hide();
    m_background = QPixmap();
    m_snapshot = QPixmap();
}

bool OverlayLayer::isAnimating() const
{
    return m_anim && m_anim->state() == QAbstractAnimation::Running;
}

void OverlayLayer::animateTo(qreal target, int ms, QPixmap snapshot, QRect snapshotRect, std::function<void()> done)
{
    if (m_anim)
        m_anim->stop();
    m_snapshot = snapshot;
    m_snapshotRect = snapshotRect;
    if (ms <= 0) {
        m_progress = target;
        m_snapshot = QPixmap();
        update();
        if (done)
            done();
        return;
    }
    if (!m_anim) {
        m_anim = new QVariantAnimation(this);
        m_anim->setEasingCurve(QEasingCurve::OutCubic);
    }
    // The animation object is reused; without this the lambdas of the previous run, with its old
    // done callback, would fire again.
    m_anim->disconnect(this, nullptr);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        update();
    });
    connect(m_anim, &QVariantAnimation::finished, this, [this, done] {
        // The snapshot goes before done runs, so the callback can put the real card in its place.
        m_snapshot = QPixmap();
        update();
        if (done)
            done();
    });
    // Starting at the current progress lets a close that interrupts an opening continue from there
    // without a jump.
    m_anim->setStartValue(m_progress);
    m_anim->setEndValue(target);
    m_anim->setDuration(ms);
    m_anim->start();
}

void OverlayLayer::setCardRect(const QRect &rect)
{
    if (rect == m_cardRect)
        return;
    // Repaints the old and the new place including the shadow, which reaches 10 pixels sideways
    // and 13 below the card.
    update(m_cardRect.adjusted(-12, -12, 12, 16));
    m_cardRect = rect;
    update(m_cardRect.adjusted(-12, -12, 12, 16));
}

// Null and widgets of other windows, such as popups and separate dialogs, are allowed; the covered
// window itself is not. For the rest, the ancestor directly below the window is found and its
// place in the child list compared with the layer's, later meaning higher.
bool OverlayLayer::allows(QWidget *w) const
{
    if (!w || !m_window || w->window() != m_window)
        return true;
    if (w == m_window)
        return false;
    QWidget *a = w;
    while (a->parentWidget() && a->parentWidget() != m_window)
        a = a->parentWidget();
    if (a == this)
        return true;
    const QObjectList &siblings = m_window->children();
    return siblings.indexOf(a) > siblings.indexOf(const_cast<OverlayLayer *>(this));
}

// Shortcut events go to QShortcut or QAction objects rather than widgets, so these are traced to
// the widget they belong to. Null means no owner was found, and eventFilter lets such events pass.
QWidget *OverlayLayer::ownerWidget(QObject *o) const
{
    if (o->isWidgetType())
        return static_cast<QWidget *>(o);
    if (auto *s = qobject_cast<QShortcut *>(o))
        return qobject_cast<QWidget *>(s->parent());
    if (auto *a = qobject_cast<QAction *>(o)) {
        for (QObject *assoc : a->associatedObjects())
            if (assoc->isWidgetType())
                return static_cast<QWidget *>(assoc);
    }
    return nullptr;
}

bool OverlayLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize && isVisible()) {
        setGeometry(m_window->rect());
        if (m_blurred)
            captureBackground();
        Q_EMIT layerResized();
        // False lets the window handle its own resize as well.
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        if (m_filtering && isVisible()) {
            QWidget *w = ownerWidget(watched);
            if (w && !allows(w))
                return true;
        }
        break;
    default:
        break;
    }
    return false;
}

// Accepting the event keeps it from propagating to the parent window; wheelEvent does the same.
void OverlayLayer::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void OverlayLayer::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

// Renders the window's visible children below this layer into a pixmap and blurs it. The loop
// stops at the layer itself, so neither it nor anything stacked above appears in the picture.
void OverlayLayer::captureBackground()
{
    if (!m_window)
        return;
    // The pixmap is sized in device pixels: a window of 800 by 600 at ratio 2 needs 1600 by 1200.
    const qreal dpr = m_window->devicePixelRatioF();
    QPixmap pm(m_window->size() * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(m_window->palette().color(QPalette::Window));
    for (QObject *o : m_window->children()) {
        if (o == this)
            break;
        if (!o->isWidgetType())
            continue;
        auto *w = static_cast<QWidget *>(o);
        if (!w->isVisible() || w->isWindow())
            continue;
        w->render(&pm, w->pos(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    // A soft blur: shrink a lot, then grow back with smooth filtering, twice.
    QImage img = pm.toImage();
    const QSize full = img.size();
    for (int pass = 0; pass < 2; ++pass) {
        // An image 1200 by 800 shrinks to 120 by 80; the minimum of 1 keeps tiny windows from
        // scaling to an empty image.
        const QSize small(qMax(1, full.width() / 10), qMax(1, full.height() / 10));
        img = img.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .scaled(full, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    m_background = QPixmap::fromImage(img);
    m_background.setDevicePixelRatio(dpr);
}

void OverlayLayer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_background.isNull())
        p.drawPixmap(0, 0, m_background);
    QColor dim = m_dim;
    // The dim fades with progress: an alpha of 56 is painted as about 28 at progress 0.5.
    dim.setAlphaF(m_dim.alphaF() * m_progress);
    p.fillRect(rect(), dim);
    const bool animating = !m_snapshot.isNull() && m_snapshotRect.isValid();
    const QRect card = animating ? m_snapshotRect : m_cardRect;
    if (!card.isValid())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_progress);
    if (animating) {
        // The card grows from 95 to 100 percent, 0.975 at progress 0.5; the translations around
        // the scale keep its centre fixed.
        const qreal s = 0.95 + 0.05 * m_progress;
        const QPointF c = QRectF(card).center();
        p.translate(c);
        p.scale(s, s);
        p.translate(-c);
    }
    // soft shadow, a little lower than the card
    p.setPen(Qt::NoPen);
    // Ten nested translucent rectangles add up: the innermost has alpha 6, the outermost 2, so the
    // shadow is darkest next to the card.
    for (int i = 1; i <= 10; ++i) {
        p.setBrush(Theme::alpha(Qt::black, 2 + (10 - i) / 2));
        p.drawRoundedRect(QRectF(card).adjusted(-i, -i + 3, i, i + 3), 4 + i, 4 + i);
    }
    if (animating) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(card, m_snapshot);
    }
}
