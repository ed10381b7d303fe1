#include "ui/kit/dialogtitlebar.h"

#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

DialogTitleBar::DialogTitleBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dialogTitleBar"));
    setFixedHeight(Theme::titleBarHeight);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(14, 0, 6, 0);
    lay->setSpacing(6);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_title->setFont(Theme::font(Theme::titleFontPx, true));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::text().name()));
    lay->addWidget(m_title, 1);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("dialogClose"));
    m_close->setIcon(Icons::icon(Icons::Name::Close, Theme::textMuted()));
    m_close->setIconSize(QSize(14, 14));
    m_close->setFixedSize(24, 24);
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setCursor(Qt::PointingHandCursor);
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
    p.fillRect(rect(), Theme::surface());
    p.fillRect(QRect(0, height() - 1, width(), 1), Theme::borderLight());
}
