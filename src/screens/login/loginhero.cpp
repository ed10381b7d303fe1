/*
 * Paints the large promotional column: a faint backdrop of stars and candlesticks, then headline,
 * motto and feature rows from top to bottom. paintEvent() carries a running y through the
 * sections, having first summed their heights to centre the block. Sizes follow the widget's width
 * within limits, and nothing is cached between paints. texts() returns the same wording for the
 * accessible name.
 */
#include "screens/login/loginhero.h"

#include "screens/login/loginicons.h"
#include "screens/login/loginstyle.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

using LoginIcons::Glyph;

namespace {

// The strings are plain pointers to literals, which live as long as the program, so copying a
// Feature is cheap and leaves nothing to free.
struct Feature
{
    Glyph glyph;
    QColor color;
    const char *title;
    const char *text;
};

// Built anew on each call, so the colours are fetched when needed and not during static
// initialisation.
std::array<Feature, 3> features()
{
    return {{
        {Glyph::Pulse, LoginStyle::accent(), "Real-Time Market Data", "Live ticks, advanced charts and market depth."},
        {Glyph::ShieldCheck, LoginStyle::green(), "Secure & Reliable",
         "Enterprise grade security for your trading journey."},
        {Glyph::Bolt, LoginStyle::amber(), "Blazing Fast Execution",
         "Experience ultra-fast order execution with minimal latency."},
    }};
}

// The bullets are not ASCII, so this has to be decoded as UTF-8.
const char *const kMotto = "POWERFUL • FAST • RELIABLE";

} // namespace

LoginHero::LoginHero(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setMinimumWidth(420);
    setAccessibleName(texts().join(QLatin1Char(' ')));
}

QStringList LoginHero::texts()
{
    // The three headline words are written out again in paintEvent(); change both places together.
    QStringList out{QStringLiteral("TRADE."), QStringLiteral("ANALYZE."), QStringLiteral("SUCCEED."),
                    QString::fromUtf8(kMotto)};
    for (const Feature &f : features()) {
        out << QString::fromUtf8(f.title) << QString::fromUtf8(f.text);
    }
    return out;
}

void LoginHero::paintBackdrop(QPainter &p)
{
    const qreal w = width();
    const qreal h = height();

    // Stars: a fixed scatter (same every time), some brighter than others.
    quint32 seed = 0x9e3779b9u;
    // A xorshift generator: the same start value gives the same series on every paint, so the
    // stars do not jump. The start value must not be zero, which would yield only zeros. The low
    // 24 bits are scaled to 0 to 1.
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return (seed & 0xffffff) / double(0xffffff);
    };
    p.setPen(Qt::NoPen);
    // Each star uses up four numbers: two for the position, one for a radius of 0.6 to 1.7 and one
    // for an alpha of 25 to 95. Drawing one more or less per star would move all the later ones.
    // Positions are fractions of the widget, so the scatter stretches with it.
    for (int i = 0; i < 70; ++i) {
        const QPointF at(next() * w, next() * h);
        const qreal r = 0.6 + next() * 1.1;
        const int alpha = 25 + int(next() * 70);
        p.setBrush(Theme::alpha(Theme::Chrome::indigoMist(), alpha));
        p.drawEllipse(at, r, r);
    }

    // Five candlesticks rising to the right, very faint, in the lower right of the column.
    struct Candle
    {
        // Prices as fractions of the chart's height, 0 at the bottom and 1 at the top. The up flag
        // only picks the colour and has to be kept in step with open and close by hand.
        qreal open, close, high, low;
        bool up;
    };
    const std::array<Candle, 5> candles{{
        {0.30, 0.48, 0.55, 0.24, true},
        {0.44, 0.62, 0.68, 0.40, true},
        {0.60, 0.50, 0.66, 0.45, false},
        {0.52, 0.74, 0.80, 0.49, true},
        {0.70, 0.90, 0.96, 0.66, true},
    }};
    // In the free space beside the headline, right of its longest word.
    const qreal areaW = qMin(w * 0.34, 300.0);
    const qreal areaH = qMin(h * 0.34, 250.0);
    // The chart ends 40 px from the right edge. At a width of 1000 it is 300 px wide, giving each
    // candle a 60 px slot and a body of about 25 px.
    const QRectF area(w - areaW - 40, h * 0.13, areaW, areaH);
    const qreal step = area.width() / candles.size();
    const qreal body = step * 0.42;
    // Turns a price into a y coordinate; y grows downwards, so higher prices are subtracted from
    // the bottom. In a chart 250 px high, 0.48 lies 120 px above it.
    auto yOf = [&](qreal v) { return area.bottom() - v * area.height(); };
    for (size_t i = 0; i < candles.size(); ++i) {
        const Candle &c = candles[i];
        const QColor color = c.up ? Theme::alpha(Theme::Chrome::green(), 34) : Theme::alpha(Theme::Chrome::red(), 34);
        const qreal x = area.left() + step * (i + 0.5);
        p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x, yOf(c.high)), QPointF(x, yOf(c.low)));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // The larger of open and close is the upper edge, which keeps the height positive for
        // falling candles: the third one runs from 0.60 down to 0.50.
        const qreal top = yOf(qMax(c.open, c.close));
        const qreal bottom = yOf(qMin(c.open, c.close));
        p.drawRoundedRect(QRectF(x - body / 2, top, body, bottom - top), 3, 3);
    }
    // and a thin trend line through the closes
    QPainterPath trend;
    for (size_t i = 0; i < candles.size(); ++i) {
        const QPointF pt(area.left() + step * (i + 0.5), yOf(candles[i].close));
        if (i == 0)
            trend.moveTo(pt);
        else
            trend.lineTo(pt);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Theme::alpha(Theme::Chrome::accentLight(), 40), 1.5, Qt::DashLine, Qt::RoundCap));
    p.drawPath(trend);
}

void LoginHero::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintBackdrop(p);

    const qreal w = width();
    const qreal left = qBound(48.0, w * 0.12, 120.0);
    // At a width of 600 the margin is 72 and the headline 51 px; at 1000 both reach their upper
    // limits, 120 and 76.
    const int headlinePx = int(qBound(44.0, w * 0.085, 76.0));
    const QFont headline = [&] {
        QFont f = LoginStyle::font(headlinePx, QFont::Bold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
        return f;
    }();
    const qreal lineH = headlinePx * 1.08;
    const qreal mottoGap = 40;
    const qreal featureH = 64;
    const qreal featureGap = 14;
    const qreal blockH = lineH * 3 + mottoGap + 18 + 44 + featureH * 3 + featureGap * 2;
    // Centres the block but never starts it above 32. With a 76 px headline the block is about 568
    // px high, so a widget of 700 starts it near 66; one too low for the block loses the bottom
    // part instead of the headline.
    qreal y = qMax(32.0, (height() - blockH) / 2);

    // Headline
    p.setFont(headline);
    const std::array<std::pair<const char *, QColor>, 3> lines{{
        {"TRADE.", LoginStyle::text()},
        {"ANALYZE.", LoginStyle::accent()},
        {"SUCCEED.", LoginStyle::green()},
    }};
    const QFontMetricsF hm(headline);
    for (const auto &[word, color] : lines) {
        p.setPen(color);
        // Drawing at a point places the baseline there, so the ascent is added to make y the top
        // of the line.
        p.drawText(QPointF(left, y + hm.ascent()), QString::fromLatin1(word));
        y += lineH;
    }

    // Motto: a dot, a fading line, the words.
    y += mottoGap - 6;
    // The middle of the 18 px motto row, shared by dot, line and words.
    const qreal my = y + 9;
    p.setPen(Qt::NoPen);
    p.setBrush(LoginStyle::accent());
    p.drawEllipse(QPointF(left + 4, my), 4, 4);
    p.setBrush(Theme::alpha(Theme::Chrome::accent(), 60));
    p.drawEllipse(QPointF(left + 4, my), 7, 7);
    // The gradient spans the same 70 px as the line below, so the line fades out exactly at its
    // end.
    QLinearGradient fade(left + 16, my, left + 86, my);
    fade.setColorAt(0, Theme::alpha(Theme::Chrome::accent(), 200));
    fade.setColorAt(1, Theme::alpha(Theme::Chrome::accent(), 0));
    p.setPen(QPen(QBrush(fade), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(left + 16, my), QPointF(left + 86, my));
    p.setFont(LoginStyle::spacedFont(12, QFont::DemiBold, 3.0));
    p.setPen(LoginStyle::muted());
    p.drawText(QRectF(left + 98, my - 12, w - left - 98, 24), Qt::AlignVCenter | Qt::AlignLeft,
               QString::fromUtf8(kMotto));
    y += 18 + 44;

    // Feature rows
    const QFont titleFont = LoginStyle::font(16, QFont::Bold);
    const QFont textFont = LoginStyle::font(13);
    // 68 px go to the tile and the gap after it, 40 px stay free at the right. At a width of 1000
    // with a margin of 120, that leaves 772 px.
    const qreal textWidth = qMax(160.0, w - left - 68 - 40);
    for (const Feature &f : features()) {
        const QRectF tile(left, y + 6, 48, 48);
        QColor fill = f.color;
        fill.setAlpha(30);
        QColor edge = f.color;
        edge.setAlpha(70);
        p.setPen(QPen(edge, 1));
        p.setBrush(fill);
        p.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 13, 13);
        // Insetting the 48 px tile by 13 on each side leaves a 22 px icon.
        LoginIcons::paint(p, tile.adjusted(13, 13, -13, -13), f.glyph, f.color, 2.0);

        p.setFont(titleFont);
        p.setPen(LoginStyle::text());
        p.drawText(QRectF(left + 68, y + 6, textWidth, 24), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf8(f.title));
        p.setFont(textFont);
        p.setPen(LoginStyle::muted());
        // Only the description is shortened to fit; the title is drawn as it is.
        const QString text = QFontMetricsF(textFont).elidedText(QString::fromUtf8(f.text), Qt::ElideRight, textWidth);
        p.drawText(QRectF(left + 68, y + 30, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter, text);
        y += featureH + featureGap;
    }
}
