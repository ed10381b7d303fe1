/*
 * Lays out two buttons at the right of a fixed-height strip and paints the mark and the name at
 * the left. It does not act on the window itself: clicks go out as minimizeClicked and
 * closeClicked, for the owner to handle.
 */
#include "screens/login/logintitlebar.h"

#include "screens/login/glyphbutton.h"
#include "screens/login/loginlogo.h"
#include "screens/login/loginstyle.h"

#include <QHBoxLayout>
#include <QPainter>

LoginTitleBar::LoginTitleBar(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(kHeight);
    auto *minimize = new GlyphButton(LoginIcons::Glyph::Minus, QSize(40, 32), 18, this);
    minimize->setObjectName(QStringLiteral("loginMinimize"));
    minimize->setToolTip(QStringLiteral("Minimize"));
    auto *close = new GlyphButton(LoginIcons::Glyph::Close, QSize(40, 32), 18, this);
    close->setObjectName(QStringLiteral("loginClose"));
    close->setToolTip(QStringLiteral("Close"));
    close->setColors(LoginStyle::muted(), LoginStyle::red(), Theme::alpha(Theme::Chrome::red(), 36));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 10, 0);
    layout->setSpacing(4);
    // Pushes the buttons to the right and leaves the left side free for what paintEvent() draws.
    layout->addStretch(1);
    layout->addWidget(minimize);
    layout->addWidget(close);

    connect(minimize, &QAbstractButton::clicked, this, &LoginTitleBar::minimizeClicked);
    connect(close, &QAbstractButton::clicked, this, &LoginTitleBar::closeClicked);
}

void LoginTitleBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(LoginStyle::rule(), 1));
    // At y 47.5 in the 48 px bar the line fills the last pixel row instead of blurring over two.
    p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    // Centred at y 13; the mark ends at x 40, 10 px before the name.
    LoginLogo::paint(p, QRectF(18, (height() - 22) / 2.0, 22, 22), LoginLogo::Variant::Small);
    p.setFont(LoginStyle::spacedFont(14, QFont::Bold, 3.2));
    p.setPen(LoginStyle::text());
    p.drawText(QRectF(50, 0, 200, height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("QUORVEX"));
}
