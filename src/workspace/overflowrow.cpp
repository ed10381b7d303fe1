/*
 * Wraps a widget in a scroll area without scrollbars, so that a row too wide for its space can be
 * moved sideways. The hidden horizontal scrollbar still holds the position: the wheel and the two
 * arrow buttons change its value, and its signals make updateArrows() show just the arrows that
 * lead somewhere.
 */
#include "workspace/overflowrow.h"

#include "ui/kit/icons.h"
#include "workspace/workspacestyle.h"

#include <QEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

OverflowRow::OverflowRow(QWidget *content, QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The row's size hint comes from the content, so eventFilter() passes the content's layout
    // changes on to the layout around the row.
    content->installEventFilter(this);
    setWidget(content);
    // setWidget() turns the fill on; the strip's colour shows through instead.
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);

    auto arrow = [this](Icons::Name icon, const char *name) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(Icons::icon(icon, WorkspaceStyle::text()));
        b->setIconSize(QSize(12, 12));
        // Holding an arrow down repeats clicked, so the row keeps scrolling.
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        b->setProperty("chrome", QStringLiteral("scroll"));
        b->hide();
        return b;
    };
    m_back = arrow(Icons::Name::ChevronDown, "rowBack");
    m_forward = arrow(Icons::Name::ChevronRight, "rowForward");
    // The kit has no left chevron: the down chevron turned a quarter.
    QTransform turn;
    // With y pointing down, a positive angle turns clockwise, which makes the down chevron point
    // left.
    turn.rotate(90);
    const QPixmap down = Icons::icon(Icons::Name::ChevronDown, WorkspaceStyle::text()).pixmap(24, 24);
    m_back->setIcon(QIcon(down.transformed(turn)));
    connect(m_back, &QToolButton::clicked, this, [this] { step(-1); });
    connect(m_forward, &QToolButton::clicked, this, [this] { step(1); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &OverflowRow::updateArrows);
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &OverflowRow::updateArrows);
}

QSize OverflowRow::sizeHint() const
{
    return widget() ? widget()->sizeHint() : QScrollArea::sizeHint();
}

// The small fixed width lets the row shrink below its content, which is what makes scrolling
// possible; the height still follows the content.
QSize OverflowRow::minimumSizeHint() const
{
    return {80, widget() ? widget()->minimumSizeHint().height() : 0};
}

bool OverflowRow::overflows() const
{
    return horizontalScrollBar()->maximum() > 0;
}

void OverflowRow::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    // A vertical wheel scrolls the row too when there is no horizontal movement. One usual notch
    // of 120 moves it 60 pixels, and the scrollbar clamps the result.
    const int d = delta.x() != 0 ? delta.x() : delta.y();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - d / 2);
    event->accept();
}

void OverflowRow::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    updateArrows();
}

bool OverflowRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

void OverflowRow::step(int direction)
{
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + direction * 120);
}

// The arrows lie over the row's ends and take no layout space, so they are raised above the
// viewport. With a range of 0 to 200, value 0 shows only the forward arrow; one step to 120 shows
// both, and the next is clamped to 200 and leaves only the back arrow. If everything fits, both
// are hidden.
void OverflowRow::updateArrows()
{
    const int w = 18;
    QScrollBar *bar = horizontalScrollBar();
    m_back->setGeometry(0, 0, w, height());
    m_forward->setGeometry(width() - w, 0, w, height());
    m_back->setVisible(bar->value() > bar->minimum());
    m_forward->setVisible(bar->value() < bar->maximum());
    m_back->raise();
    m_forward->raise();
}
