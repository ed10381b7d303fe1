/*
 * Paints a rule along the top, a row of icons with labels from the left and a pill with the
 * version at the right. Positions are worked out from the measured text widths on each paint, so a
 * changed label moves what follows it. The same strings form the accessible name, because painted
 * text is invisible to screen readers.
 */
#include "screens/login/loginfooter.h"

#include "screens/login/loginicons.h"
#include "screens/login/loginstyle.h"

#include <QPainter>

#include <array>

using LoginIcons::Glyph;

LoginFooter::LoginFooter(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(kHeight);
    setAccessibleName(items().join(QStringLiteral(", ")) + QStringLiteral(", ") + versionLabel());
}

QStringList LoginFooter::items()
{
    return {QStringLiteral("Bank Level Security"), QStringLiteral("Encrypted Connection"),
            QStringLiteral("24/7 Support")};
}

void LoginFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(LoginStyle::rule(), 1));
    p.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));

    const QFont font = LoginStyle::font(12);
    const QFontMetricsF fm(font);
    p.setFont(font);
    // Paired by index with items(); this array, that list and the loop's count of 3 have to change
    // together.
    const std::array<Glyph, 3> glyphs{Glyph::Shield, Glyph::Lock, Glyph::Headset};
    const QStringList labels = items();
    qreal x = 24;
    const qreal cy = height() / 2.0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            p.setPen(QPen(Theme::alpha(Qt::white, 26), 1));
            p.drawLine(QPointF(x + 0.5, cy - 8), QPointF(x + 0.5, cy + 8));
            x += 18;
        }
        LoginIcons::paint(p, QRectF(x, cy - 8, 16, 16), glyphs[i], Theme::Chrome::slateDim());
        x += 22;
        p.setPen(LoginStyle::dim());
        p.drawText(QRectF(x, 0, fm.horizontalAdvance(labels[i]) + 2, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   labels[i]);
        // With a label 100 px wide, the first icon is at 24, its text at 46, and x ends at 164.
        // The next round draws the divider there and puts its icon at 182, leaving 18 px on either
        // side.
        x += fm.horizontalAdvance(labels[i]) + 18;
    }

    const QString version = versionLabel();
    const QFont versionFont = LoginStyle::spacedFont(12, QFont::DemiBold, 0.8);
    const QFontMetricsF vm(versionFont);
    const qreal pillWidth = vm.horizontalAdvance(version) + 20;
    // Placed from the right edge with the same 24 px margin as the row on the left; the width
    // includes 10 px of padding on each side of the text.
    const QRectF pill(width() - 24 - pillWidth, cy - 11, pillWidth, 22);
    p.setPen(QPen(Theme::alpha(Qt::white, 24), 1));
    p.setBrush(Theme::alpha(Qt::white, 8));
    p.drawRoundedRect(pill, 11, 11);
    p.setFont(versionFont);
    p.setPen(LoginStyle::muted());
    p.drawText(pill, Qt::AlignCenter, version);
}
