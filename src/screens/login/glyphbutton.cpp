/*
 * Draws a single centred icon, with a rounded patch behind it while the mouse is over the button.
 * The setters store the look and ask for a repaint; paintEvent() picks the colours from the mouse
 * and pressed state each time.
 */
#include "screens/login/glyphbutton.h"

#include "screens/login/loginstyle.h"

#include <QPainter>

GlyphButton::GlyphButton(LoginIcons::Glyph glyph, const QSize &size, int glyphPx, QWidget *parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
    , m_glyphPx(glyphPx)
    , m_normal(LoginStyle::muted())
    , m_hover(LoginStyle::text())
    , m_hoverBackground(255, 255, 255, 20)
{
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
    // Clicking or tabbing never takes the keyboard focus away from the field being typed in.
    setFocusPolicy(Qt::NoFocus);
}

void GlyphButton::setGlyph(LoginIcons::Glyph glyph)
{
    m_glyph = glyph;
    update();
}

void GlyphButton::setColors(const QColor &normal, const QColor &hover, const QColor &hoverBackground)
{
    m_normal = normal;
    m_hover = hover;
    m_hoverBackground = hoverBackground;
    update();
}

void GlyphButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool hot = underMouse() && isEnabled();
    // A hover background with alpha 0 turns the patch off and leaves only the icon's colour
    // change.
    if (hot && m_hoverBackground.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_hoverBackground);
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }
    const QRectF glyphRect(QPointF((width() - m_glyphPx) / 2.0, (height() - m_glyphPx) / 2.0),
                           QSizeF(m_glyphPx, m_glyphPx));
    LoginIcons::paint(p, glyphRect, m_glyph, hot || isDown() ? m_hover : m_normal);
}
