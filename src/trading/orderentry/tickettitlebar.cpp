/*
 * Paints a coloured bar with title, subtitle and close button, and turns a left-button drag into
 * signals without moving anything itself. A press notes the pointer's position and emits
 * dragStarted, each move then emits the whole offset since that press, and a release ends the
 * drag. A listener should therefore note the ticket's position at dragStarted and add each offset
 * to that, not to the current position.
 */
#include "trading/orderentry/tickettitlebar.h"

#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

TicketTitleBar::TicketTitleBar(QWidget *parent)
    : QWidget(parent)
    , m_color(Theme::profit())
{
    setObjectName(QStringLiteral("ticketTitleBar"));
    setFixedHeight(Theme::titleBarHeight + 2);
    setCursor(Qt::SizeAllCursor);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(12, 0, 6, 0);
    lay->setSpacing(8);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("ticketTitle"));
    m_title->setFont(Theme::font(Theme::titleFontPx, true));
    m_title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    lay->addWidget(m_title);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("ticketSubtitle"));
    m_subtitle->setFont(Theme::font(Theme::smallFontPx, true));
    m_subtitle->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.82); background: transparent;"));
    lay->addWidget(m_subtitle, 1);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("ticketClose"));
    m_close->setIcon(Icons::icon(Icons::Name::Close, Qt::white));
    m_close->setIconSize(QSize(14, 14));
    m_close->setFixedSize(24, 24);
    m_close->setToolTip(QStringLiteral("Close"));
    // Without a cursor of its own the button would inherit the bar's move cursor.
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setStyleSheet(QStringLiteral("QToolButton { border: 0; background: transparent; }"
                                          "QToolButton:hover { background: rgba(255,255,255,0.22); }"));
    lay->addWidget(m_close);
    connect(m_close, &QToolButton::clicked, this, &TicketTitleBar::closeClicked);
}

void TicketTitleBar::setTitle(const QString &title)
{
    m_title->setText(title);
}

void TicketTitleBar::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
}

void TicketTitleBar::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void TicketTitleBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_color);
}

void TicketTitleBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    // Global coordinates stay valid while the bar moves along under the pointer, which local ones
    // would not. Pressed at (500, 300), a move to (520, 310) emits (20, 10), and a further move to
    // (530, 310) emits (30, 10).
    m_pressGlobal = event->globalPosition().toPoint();
    Q_EMIT dragStarted();
    event->accept();
}

void TicketTitleBar::mouseMoveEvent(QMouseEvent *event)
{
    // Moves also arrive while another button is held, and those must not drag.
    if (!m_dragging)
        return;
    Q_EMIT dragged(event->globalPosition().toPoint() - m_pressGlobal);
    event->accept();
}

void TicketTitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    event->accept();
}
