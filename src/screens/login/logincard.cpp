/*
 * Paints the login card from back to front: shadow, translucent face, accent line, then the
 * heading in one of two arrangements. The form is not drawn here; whoever lays it out has to keep
 * headingHeight() free at the top, and ask for it again after setCompact(), which only switches
 * the painting.
 */
#include "screens/login/logincard.h"

#include "screens/login/loginlogo.h"
#include "screens/login/loginstyle.h"

#include <QPainter>
#include <QPainterPath>

LoginCard::LoginCard(QWidget *parent)
    : QWidget(parent)
{
    setMaximumWidth(kMaxWidth);
    setMinimumWidth(320);
    setAccessibleName(title() + QStringLiteral(", ") + subtitle());
}

void LoginCard::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    update();
}

void LoginCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The margins hold the shadow, which spreads sideways and mostly downwards.
    const QRectF box = QRectF(rect()).adjusted(6, 4, -6, -10);

    // A soft shadow below the card.
    p.setPen(Qt::NoPen);
    // Six faint layers overlap, so the shadow is densest next to the card and thins out where only
    // the largest layer reaches.
    for (int i = 6; i >= 1; --i) {
        p.setBrush(Theme::alpha(Qt::black, 9));
        p.drawRoundedRect(box.adjusted(-i, -i + 6, i, i + 6), 22 + i, 22 + i);
    }

    QLinearGradient face(box.topLeft(), box.bottomLeft());
    face.setColorAt(0, Theme::alpha(Theme::Chrome::cardFaceTop(), 240));
    face.setColorAt(1, Theme::alpha(Theme::Chrome::cardFaceBottom(), 240));
    p.setBrush(face);
    p.setPen(QPen(LoginStyle::cardBorder(), 1));
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);

    // A thin accent along the top edge.
    QLinearGradient edge(box.left(), 0, box.right(), 0);
    edge.setColorAt(0, Theme::alpha(Theme::Chrome::accent(), 0));
    edge.setColorAt(0.5, Theme::alpha(Theme::Chrome::accentLight(), 150));
    edge.setColorAt(1, Theme::alpha(Theme::Chrome::green(), 0));
    p.setPen(QPen(QBrush(edge), 1.2));
    // The 40 px inset keeps the line clear of the rounded corners, whose radius is 22.
    p.drawLine(QPointF(box.left() + 40, box.top() + 0.8), QPointF(box.right() - 40, box.top() + 0.8));

    const qreal cx = box.center().x();
    if (m_compact) {
        // The mark at the left of a centred group, the title and the motto stacked beside it.
        p.setFont(LoginStyle::spacedFont(13, QFont::Normal, 1.2));
        const qreal mottoWidth = p.fontMetrics().horizontalAdvance(subtitle());
        // The title is measured last so that its font is still set when it is drawn below; the
        // motto's font has to be set again after that.
        p.setFont(LoginStyle::font(28, QFont::Bold));
        const qreal textWidth = qMax(mottoWidth, qreal(p.fontMetrics().horizontalAdvance(title())));
        // Mark, 16 px gap and the wider of the two texts are centred as one group. With a text
        // width of 200 the group is 56 + 16 + 200 = 272 px, so it starts 136 px left of the
        // centre.
        const qreal left = cx - (kCompactLogoPx + 16 + textWidth) / 2.0;
        const qreal top = box.top() + 18;
        LoginLogo::paint(p, QRectF(left, top, kCompactLogoPx, kCompactLogoPx), LoginLogo::Variant::Large);
        const qreal textLeft = left + kCompactLogoPx + 16;
        p.setPen(LoginStyle::text());
        p.drawText(QRectF(textLeft, top - 2, textWidth + 4, 34), Qt::AlignLeft | Qt::AlignVCenter, title());
        p.setFont(LoginStyle::spacedFont(13, QFont::Normal, 1.2));
        p.setPen(LoginStyle::muted());
        p.drawText(QRectF(textLeft, top + 32, textWidth + 4, 22), Qt::AlignLeft | Qt::AlignVCenter, subtitle());
        return;
    }
    // These steps must stay in line with kHeadingHeight. The mark starts at 4 + 18 = 22, the title
    // at 110, the motto at 146 and ends at 168, inside the 176 px reserved.
    qreal y = box.top() + 18;
    LoginLogo::paint(p, QRectF(cx - kLogoPx / 2.0, y, kLogoPx, kLogoPx), LoginLogo::Variant::Large);
    y += kLogoPx + 4;

    p.setFont(LoginStyle::font(30, QFont::Bold));
    p.setPen(LoginStyle::text());
    p.drawText(QRectF(box.left(), y, box.width(), 36), Qt::AlignHCenter | Qt::AlignVCenter, title());
    y += 36;
    p.setFont(LoginStyle::spacedFont(13, QFont::Normal, 1.2));
    p.setPen(LoginStyle::muted());
    p.drawText(QRectF(box.left(), y, box.width(), 22), Qt::AlignHCenter | Qt::AlignVCenter, subtitle());
}
