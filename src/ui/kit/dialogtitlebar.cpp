/*
 * Lays out and paints a dialog's title bar and turns mouse input into signals, leaving the moving
 * and closing to the owner. A left press records the global start point and emits dragStarted,
 * later moves emit the total offset, and a release ends the drag. The look is fixed at
 * construction and decides the sizes, the starting colours and whether an empty note stays
 * visible.
 */
#include "ui/kit/dialogtitlebar.h"

#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

DialogTitleBar::DialogTitleBar(QWidget *parent, Look look)
    : QWidget(parent)
    , m_look(look)
    , m_color(look == Look::Filled ? Theme::accent() : Theme::surface())
{
    const bool filled = look == Look::Filled;
    setObjectName(QStringLiteral("dialogTitleBar"));
    setProperty("kitLook", filled ? QStringLiteral("filled") : QStringLiteral("plain"));
    setFixedHeight(Theme::titleBarHeight + (filled ? 2 : 0));
    if (filled)
        setCursor(Qt::SizeAllCursor);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(filled ? 12 : 14, 0, 6, 0);
    lay->setSpacing(filled ? 8 : 6);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_title->setProperty("kitTitlePart", QStringLiteral("title"));
    m_title->setFont(Theme::font(Theme::titleFontPx, true));
    // One label has to take the spare width to keep the close mark at the right: the title in a
    // plain bar, where the note may be hidden, and the note in a filled one, where it stays
    // visible.
    lay->addWidget(m_title, filled ? 0 : 1);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("dialogTitleNote"));
    m_subtitle->setProperty("kitTitlePart", QStringLiteral("subtitle"));
    m_subtitle->setFont(Theme::font(Theme::smallFontPx, true));
    m_subtitle->setVisible(filled);
    lay->addWidget(m_subtitle, 1);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("dialogClose"));
    m_close->setIcon(Icons::icon(Icons::Name::Close, filled ? QColor(Qt::white) : Theme::textMuted()));
    m_close->setIconSize(QSize(14, 14));
    m_close->setFixedSize(24, 24);
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setCursor(Qt::PointingHandCursor);
    // Clicking the mark leaves the keyboard focus where it was.
    m_close->setFocusPolicy(Qt::NoFocus);
    lay->addWidget(m_close);
    connect(m_close, &QToolButton::clicked, this, &DialogTitleBar::closeClicked);
}

void DialogTitleBar::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString DialogTitleBar::title() const
{
    return m_title->text();
}

void DialogTitleBar::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    // A filled bar keeps even an empty note visible, since that label holds the stretch.
    if (m_look == Look::Plain)
        m_subtitle->setVisible(!subtitle.isEmpty());
}

QString DialogTitleBar::subtitle() const
{
    return m_subtitle->text();
}

void DialogTitleBar::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void DialogTitleBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_pressGlobal = event->globalPosition().toPoint();
    Q_EMIT dragStarted();
    event->accept();
}

void DialogTitleBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // Uses global points because the bar moves with the dialog, so local ones would shift under
    // the pointer. The offset counts from the press, not from the last move: pressed at (500, 300)
    // and now at (520, 310) gives (20, 10).
    Q_EMIT dragged(event->globalPosition().toPoint() - m_pressGlobal);
    event->accept();
}

void DialogTitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    event->accept();
}

void DialogTitleBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_color);
    if (m_look == Look::Plain)
        p.fillRect(QRect(0, height() - 1, width(), 1), Theme::borderLight());
}
