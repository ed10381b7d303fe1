/*
 * Declares an icon button of fixed size whose colours and corner radius can be set from outside;
 * entering and leaving with the mouse only trigger a repaint.
 */
#pragma once

#include "screens/login/loginicons.h"

#include <QAbstractButton>

/// An icon-only button: window buttons of the title bar and the password eye.
class GlyphButton : public QAbstractButton
{
    Q_OBJECT
public:
    GlyphButton(LoginIcons::Glyph glyph, const QSize &size, int glyphPx, QWidget *parent = nullptr);
    void setGlyph(LoginIcons::Glyph glyph);
    void setColors(const QColor &normal, const QColor &hover, const QColor &hoverBackground);
    // Asks for no repaint, so a new radius shows from the next paint on.
    void setRadius(int radius) { m_radius = radius; }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    LoginIcons::Glyph m_glyph;
    int m_glyphPx;
    int m_radius = 8;
    QColor m_normal;
    QColor m_hover;
    QColor m_hoverBackground;
};
