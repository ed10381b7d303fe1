/*
 * Paints one alert as a card and drains its bottom line from the age handed in plus the time since
 * construction. remaining() turns that age into a share and lineWidth() into pixels; advanceLine()
 * compares the pixels with m_paintedLine, which paintEvent() records, so the line is repainted
 * only when its width changes. The enter and leave values arrive through setTransition() and
 * govern both the painting and the close button. The card does not remove itself: the close button
 * only emits the alert's id.
 */
#include "screens/alerts/alertcard.h"

#include "core/soundsink.h"
#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBar = 4;
constexpr int kLine = 2;
constexpr int kRadius = 8;

/// `c` moved `amount` of the way towards its own grey.
QColor desaturated(const QColor &c, qreal amount)
{
    // The weights add up to 1, so a colour that is already grey stays as it is. With `amount` 0.3,
    // a channel at 1.0 and a grey of 0.5 give 0.85.
    const qreal grey = 0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF();
    const auto mix = [&](qreal v) { return v + (grey - v) * amount; };
    return QColor::fromRgbF(float(mix(c.redF())), float(mix(c.greenF())), float(mix(c.blueF())), c.alphaF());
}

/// Rounded on the left, square on the right (the card sits against the window's edge).
QPainterPath leftRounded(const QRectF &r, qreal radius)
{
    QPainterPath path;
    path.moveTo(r.right(), r.top());
    path.lineTo(r.left() + radius, r.top());
    // Qt counts arc angles counter-clockwise from three o'clock: this one runs from the top (90)
    // to the left (180), the next from the left to the bottom (270), so the path continues without
    // a jump.
    path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 90, 90);
    path.lineTo(r.left(), r.bottom() - radius);
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * radius, 2 * radius, 2 * radius), 180, 90);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    return path;
}

} // namespace

// The duration is kept at 1 or more because remaining() divides by it. With a duration of 5000 and
// an age of 2000, the line starts at 0.6 of its 296 px, which rounds to 178.
AlertCard::AlertCard(const Alert &alert, int durationMs, qint64 initialAgeMs, SoundSink &sounds, QWidget *parent)
    : QWidget(parent)
    , m_alert(alert)
    , m_durationMs(std::max(1, durationMs))
    , m_initialAgeMs(std::max<qint64>(0, initialAgeMs))
    , m_sounds(sounds)
{
    setObjectName(QStringLiteral("alertCard"));
    // The shadow margin counts once in the width and twice in the height, as the right side has
    // none: 306 by 76.
    setFixedSize(kCardWidth + kShadow, kCardHeight + 2 * kShadow);
    setAttribute(Qt::WA_Hover);
    m_age.start();

    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("alertCardClose"));
    m_close->setAutoRaise(true);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setIcon(Icons::icon(Icons::Name::Close, Theme::textMuted()));
    m_close->setIconSize(QSize(10, 10));
    m_close->setFixedSize(18, 18);
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->hide();
    connect(m_close, &QToolButton::clicked, this, [this] { Q_EMIT closeRequested(m_alert.id); });
}

QString AlertCard::kindLabel() const
{
    return m_alert.isLogin() ? QStringLiteral("New Session") : QStringLiteral("Logged Out");
}

QColor AlertCard::accent() const
{
    return m_alert.isLogin() ? Theme::profit() : Theme::loss();
}

QColor AlertCard::tone(const QColor &c) const
{
    // kindLabel() and accent() treat whatever is not a login as a logout, but only the exact type
    // LOGOUT is muted here.
    return m_alert.type == QLatin1String("LOGOUT") ? desaturated(c, 0.3) : c;
}

QRect AlertCard::cardRect() const
{
    return QRect(kShadow, kShadow, kCardWidth, kCardHeight);
}

int AlertCard::lineWidth() const
{
    return int(std::lround(remaining() * (kCardWidth - kBar)));
}

QRect AlertCard::lineRect() const
{
    const QRect r = cardRect();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: the card spans rows 6
    // to 69 and the line takes rows 68 and 69.
    return QRect(r.left() + kBar, r.bottom() + 1 - kLine, kCardWidth - kBar, kLine);
}

qreal AlertCard::remaining() const
{
    const qreal age = qreal(m_initialAgeMs + m_age.elapsed());
    return std::clamp(1.0 - age / m_durationMs, 0.0, 1.0);
}

int AlertCard::msPerLinePixel() const
{
    // A duration of 5000 gives 16 ms per pixel. Below 296 ms the integer division yields 0, which
    // the lower bound turns into 1.
    return std::max(1, m_durationMs / (kCardWidth - kBar));
}

bool AlertCard::advanceLine()
{
    // m_paintedLine is left alone here; paintEvent() sets it, so the answer stays true until the
    // new width has been painted.
    if (lineWidth() == m_paintedLine)
        return false;
    update(lineRect());
    return true;
}

void AlertCard::setTransition(qreal enter, qreal leave)
{
    // The stack calls this on every step, so without the early return a card at rest would be
    // repainted in full each time instead of just its line.
    if (qFuzzyCompare(enter, m_enter) && qFuzzyCompare(leave, m_leave))
        return;
    m_enter = enter;
    m_leave = leave;
    updateCloseButton();
    update();
}

void AlertCard::updateCloseButton()
{
    // Only on a card at rest: a moving card paints itself transformed and the button would not follow.
    m_close->setVisible(m_hovered && m_enter >= 1.0 && m_leave <= 0.0);
}

void AlertCard::resizeEvent(QResizeEvent *)
{
    const QRect r = cardRect();
    m_close->move(r.right() - 8 - m_close->width(), r.top() + 7);
}

void AlertCard::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    updateCloseButton();
}

void AlertCard::leaveEvent(QEvent *)
{
    m_hovered = false;
    updateCloseButton();
}

void AlertCard::showEvent(QShowEvent *)
{
    // A show event comes again whenever the stack reappears with its host; the flag limits the
    // sound to the first one.
    if (m_soundPlayed)
        return;
    m_soundPlayed = true;
    if (m_alert.type == QLatin1String("LOGIN") || m_alert.type == QLatin1String("LOGOUT"))
        m_sounds.play(SoundKey::SessionActivity);
}

void AlertCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // Enter: from 100 px right, transparent, at 95 %. Leave: 20 px right, transparent, at 90 %.
    const qreal opacity = m_enter * (1.0 - m_leave);
    if (opacity <= 0.0) {
        // The width is recorded although nothing is drawn, or advanceLine() would keep asking for
        // repaints of an invisible card.
        m_paintedLine = lineWidth();
        return;
    }
    const qreal scale = (0.95 + 0.05 * m_enter) * (1.0 - 0.10 * m_leave);
    const qreal dx = 100.0 * (1.0 - m_enter) + 20.0 * m_leave;
    const QRectF card = cardRect();
    p.setOpacity(opacity);
    // Moving the centre to the origin before scaling makes the card shrink around its middle. Half
    // entered and not leaving, it has opacity 0.5, scale 0.975 and an offset of 50 px.
    p.translate(card.center().x() + dx, card.center().y());
    p.scale(scale, scale);
    p.translate(-card.center().x(), -card.center().y());

    // Soft shadow, then the translucent white face.
    for (int i = kShadow; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::alpha(Qt::black, 4)); // layered: darkest next to the card
        // The top edge grows 2 px less than the bottom one, 4 against 6 for the outermost layer,
        // so the shadow appears to fall downwards.
        p.drawPath(leftRounded(card.adjusted(-i, -i + 2, 0, i), kRadius + i));
    }
    const QPainterPath face = leftRounded(card, kRadius);
    p.setBrush(Theme::alpha(Qt::white, 238));
    p.setPen(QPen(Theme::alpha(Qt::black, 28), 1.0));
    p.drawPath(face.translated(0.5, 0.5));

    const QColor colour = tone(accent());
    p.save();
    // The clip makes the bar and the line follow the rounded left corners; the restore() below
    // lifts it before the badge and the texts.
    p.setClipPath(face);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRect(QRectF(card.left(), card.top(), kBar, card.height()));

    // The draining line: full width at the start, nothing at the end.
    const int line = lineWidth();
    m_paintedLine = line;
    const QRect lr = lineRect();
    QColor track = colour;
    track.setAlpha(28);
    p.setBrush(track);
    p.drawRect(lr);
    p.setBrush(colour);
    p.drawRect(QRect(lr.left(), lr.top(), line, lr.height()));
    p.restore();

    // Badge: a soft disc with a dot.
    const QRectF badge(card.left() + kBar + 12, card.top() + 14, 24, 24);
    QColor soft = colour;
    soft.setAlpha(36);
    p.setPen(Qt::NoPen);
    p.setBrush(soft);
    p.drawEllipse(badge);
    p.setBrush(colour);
    p.drawEllipse(badge.center(), 4.5, 4.5);

    const int textLeft = int(badge.right()) + 10;
    const int textRight = int(card.right()) - 12;
    // Only the kind label gives up this width, because the close button sits at its height; title
    // and message run on to textRight.
    const int closeRoom = 22;

    QFont label = Theme::font(9, true);
    label.setCapitalization(QFont::AllUppercase);
    label.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    p.setFont(label);
    p.setPen(colour);
    p.drawText(QRect(textLeft, int(card.top()) + 9, textRight - textLeft - closeRoom, 13),
               Qt::AlignLeft | Qt::AlignVCenter, kindLabel());

    const QFont titleFont = Theme::font(12, true);
    p.setFont(titleFont);
    p.setPen(tone(Theme::text()));
    const QRect titleRect(textLeft, int(card.top()) + 23, textRight - textLeft, 17);
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(titleFont).elidedText(m_alert.title, Qt::ElideRight, titleRect.width()));

    const QFont messageFont = Theme::font(11);
    p.setFont(messageFont);
    p.setPen(tone(Theme::textMuted()));
    const QRect messageRect(textLeft, int(card.top()) + 40, textRight - textLeft, 15);
    p.drawText(messageRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(messageFont).elidedText(m_alert.message, Qt::ElideRight, messageRect.width()));
}
