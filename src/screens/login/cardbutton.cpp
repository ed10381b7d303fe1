/*
 * Paints the login card's wide button by hand. Every setter ends in update(), and paintEvent()
 * then draws from the current state: paintFace() lays the background first, then come the focus
 * ring and either the spinning ring or the icon with the text. The same QPainter runs through all
 * these steps, so an opacity set for the face still applies to what follows unless it is reset.
 * The timer runs only while the button is busy and does nothing but turn the ring's angle.
 */
#include "screens/login/cardbutton.h"

#include "screens/login/loginstyle.h"

#include <QPainter>

CardButton::CardButton(Kind kind, const QString &text, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus); // a click leaves the keyboard focus in the form's field
    setFixedHeight(48);
    setFont(LoginStyle::spacedFont(14, QFont::Bold, 1.6));
    m_spin.setInterval(16);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        // 8 degrees every 16 ms makes a full turn in 45 ticks, about 0.7 s; the modulo keeps the
        // angle within 0 to 359.
        m_angle = (m_angle + 8) % 360;
        update();
    });
}

void CardButton::setGlyph(LoginIcons::Glyph glyph)
{
    m_glyph = glyph;
    m_hasGlyph = true;
    update();
}

// Changes only the look and the timer; whether the button accepts clicks still depends on its
// enabled state. The angle is kept on stopping, so the next busy spell goes on from there.
void CardButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        m_spin.start();
    else
        m_spin.stop();
    update();
}

void CardButton::paintFace(QPainter &p, const QRectF &box, bool hot, bool enabled)
{
    if (m_kind == Kind::Outline) {
        p.setPen(QPen(hot ? LoginStyle::accent() : LoginStyle::fieldHover(), 1.2));
        p.setBrush(hot ? Theme::alpha(Theme::Chrome::accent(), 22) : QColor(Qt::transparent));
        // The opacity stays set on the caller's painter, which is how the text of a disabled
        // button gets dimmed too.
        p.setOpacity(enabled ? 1.0 : 0.45);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        return;
    }
    if (enabled && hot) {
        // a soft glow under the button
        p.setPen(Qt::NoPen);
        for (int i = 3; i > 0; --i) {
            p.setBrush(Theme::alpha(Theme::Chrome::accent(), 14 * i));
            p.drawRoundedRect(box.adjusted(-i, -i + 2, i, i + 2), 11 + i, 11 + i);
        }
    }
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    QColor a = hot ? Theme::Chrome::accent() : LoginStyle::accentDeep();
    QColor b = hot ? Theme::Chrome::accentLight() : LoginStyle::accent();
    if (isDown()) {
        a = a.darker(115);
        b = b.darker(115);
    }
    fill.setColorAt(0, a);
    fill.setColorAt(1, b);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.setOpacity(enabled ? 1.0 : 0.45);
    p.drawRoundedRect(box, 10, 10);
    // a fine highlight along the top edge
    p.setPen(QPen(Theme::alpha(Qt::white, 46), 1));
    p.drawLine(QPointF(box.left() + 10, box.top() + 0.5), QPointF(box.right() - 10, box.top() + 0.5));
}

void CardButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 4 px left free at the bottom give the hover glow room, as it is shifted 2 px down.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1, -1.5, -4);
    const bool hot = underMouse() && isEnabled() && !m_busy;
    // A busy button keeps its full colours even when it is disabled meanwhile.
    const bool enabled = isEnabled() || m_busy;
    paintFace(p, box, hot, enabled);

    if (hasFocus() && isEnabled()) {
        p.setOpacity(1);
        p.setPen(QPen(Theme::alpha(Theme::Chrome::accentMist(), 160), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(2.5, 2.5, -2.5, -2.5), 8, 8);
    }

    const QColor ink = m_kind == Kind::Primary ? QColor(Qt::white) : hot ? LoginStyle::text() : LoginStyle::textSoft();
    if (m_busy) {
        const qreal s = 20;
        const QRectF ring(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
        p.setOpacity(1);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Theme::alpha(Qt::white, 60), 2.4));
        p.drawEllipse(ring);
        p.setPen(QPen(ink, 2.4, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise; the minus makes the
        // 100 degree arc turn clockwise.
        p.drawArc(ring, -m_angle * 16, 100 * 16);
        return;
    }
    p.setFont(font());
    p.setPen(ink);
    const QFontMetricsF fm(font());
    const qreal textWidth = fm.horizontalAdvance(text());
    // 18 px of icon and 8 px of gap. Icon and text are centred as one group: with a text 100 px
    // wide the group is 126 px, so it starts 63 px left of the centre.
    const qreal glyphSpace = m_hasGlyph ? 26 : 0;
    const qreal left = box.center().x() - (textWidth + glyphSpace) / 2;
    if (m_hasGlyph)
        LoginIcons::paint(p, QRectF(left, box.center().y() - 9, 18, 18), m_glyph, ink);
    p.drawText(QRectF(left + glyphSpace, box.top(), textWidth + 4, box.height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
}
