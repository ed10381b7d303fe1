/*
 * Builds a floating card and slides it between a corner of its parent and a place just past the
 * right edge by animating its pos property. setShown is the switch, and m_shown holds the wanted
 * state, which changes before the slide ends. The card does not close itself: the cross and
 * "Later" only emit dismissRequested, and it stays until setShown(false) is called. Without a
 * parent both positions are (0, 0).
 */
#include "screens/startup/updatecard.h"

#include "ui/kit/svgicon.h"
#include "ui/kit/theme.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const int kWidth = 320;
const int kMargin = 20;
} // namespace

UpdateCard::UpdateCard(const QString &installedVersion, std::function<void(const QString &)> openUrl, QWidget *parent,
                       int slideMs)
    : QFrame(parent)
    , m_installed(installedVersion)
    , m_openUrl(std::move(openUrl))
    , m_slide(new QPropertyAnimation(this, "pos", this))
{
    setObjectName(QStringLiteral("updateCard"));
    setFixedWidth(kWidth);
    m_slide->setDuration(slideMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(Theme::alpha(Qt::black, 40));
    setGraphicsEffect(shadow);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("updateCardIcon"));
    icon->setFixedSize(34, 34);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(SvgIcon::pixmap(SvgIcon::Glyph::Download, Theme::Screen::blue(), 18, devicePixelRatioF()));

    auto *title = new QLabel(QStringLiteral("Update Available"), this);
    title->setObjectName(QStringLiteral("updateCardTitle"));
    m_versions = new QLabel(this);
    m_versions->setObjectName(QStringLiteral("updateCardVersions"));

    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("updateCardClose"));
    close->setIcon(SvgIcon::icon(SvgIcon::Glyph::Close, Theme::Screen::muted()));
    close->setIconSize(QSize(14, 14));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, &UpdateCard::dismissRequested);

    auto *update = new QPushButton(QStringLiteral("Update"), this);
    update->setObjectName(QStringLiteral("updateButton"));
    update->setCursor(Qt::PointingHandCursor);
    connect(update, &QPushButton::clicked, this, [this] {
        // The address is read at click time, so setRelease may change it later; without an address
        // or an opener the click is ignored.
        if (!m_downloadUrl.isEmpty() && m_openUrl)
            m_openUrl(m_downloadUrl);
    });
    auto *later = new QPushButton(QStringLiteral("Later"), this);
    later->setObjectName(QStringLiteral("laterButton"));
    later->setCursor(Qt::PointingHandCursor);
    connect(later, &QPushButton::clicked, this, &UpdateCard::dismissRequested);

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(title);
    text->addWidget(m_versions);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(text, 1);
    top->addWidget(close, 0, Qt::AlignTop);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(later);
    buttons->addWidget(update);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 14, 14);
    layout->setSpacing(12);
    layout->addLayout(top);
    layout->addLayout(buttons);

    if (parent)
        parent->installEventFilter(this);
    // An explicit hide also keeps the card from appearing when its parent is shown.
    hide();
}

void UpdateCard::setRelease(const QString &latestVersion, const QString &downloadUrl)
{
    m_versions->setText(QStringLiteral("v%1 \u2192 v%2").arg(m_installed, latestVersion));
    m_downloadUrl = downloadUrl;
}

// A 1200 x 800 parent and a hint height of 110 give (860, 670): 1200 - 320 - 20 and 800 - 110 -
// 20.
QPoint UpdateCard::restingPos() const
{
    const QWidget *p = parentWidget();
    return p ? QPoint(p->width() - width() - kMargin, p->height() - sizeHint().height() - kMargin) : QPoint();
}

// Uses the resting row, so the slide in is purely horizontal; for a 1200 px wide parent x is 1208,
// where the parent clips the card away.
QPoint UpdateCard::hiddenPos() const
{
    const QWidget *p = parentWidget();
    return p ? QPoint(p->width() + 8, restingPos().y()) : QPoint();
}

void UpdateCard::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    adjustSize();
    m_slide->stop();
    // Drops the hide handler of an earlier slide-out; otherwise one more would pile up with each
    // hiding.
    disconnect(m_slide, &QPropertyAnimation::finished, this, nullptr);
    if (shown) {
        // Moved before show(), so the card does not first appear at its old place.
        move(hiddenPos());
        show();
        raise();
        m_slide->setStartValue(hiddenPos());
        m_slide->setEndValue(restingPos());
    } else {
        // Starts from the current position, so a card dismissed halfway through sliding in turns
        // back without a jump.
        m_slide->setStartValue(pos());
        m_slide->setEndValue(hiddenPos());
        connect(m_slide, &QPropertyAnimation::finished, this, [this] {
            if (!m_shown)
                hide();
        });
    }
    m_slide->start();
}

void UpdateCard::reposition()
{
    // A running slide sets pos at every step and would overwrite this move.
    if (m_shown && m_slide->state() != QAbstractAnimation::Running)
        move(restingPos());
}

bool UpdateCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        reposition();
    // The base class does not consume the event, so the parent still handles its own resize.
    return QFrame::eventFilter(watched, event);
}
