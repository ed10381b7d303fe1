/*
 * Paints account figures, a clock and a coloured top strip in one widget without child widgets.
 * rebuild measures the figures, picks the loosest style that fits the width on the fewest rows,
 * and stores the result as positioned pieces; painting, tooltips and partial repaints work from
 * those pieces. New figures, a loading change, a new width or a new font need a rebuild, while a
 * clock tick only replaces text in place. Two animations run beside this: one blends the strip's
 * colour, the other fades the loading text.
 */
#include "trading/metrics/accountmetricsbar.h"

#include "ui/kit/theme.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

using Figure = AccountMetricsModel::Figure;

constexpr int kPadLeft = 10;
constexpr int kLabelGap = 4;
constexpr int kSeparatorPad = 8;
constexpr int kBoxPad = 6;
// Also a switch for place(): with this many rows allowed it accepts a figure wider than the bar
// instead of refusing. The normal search in rebuild stops one row short of it.
constexpr int kMaxRows = 12;

QFont labelFont()
{
    QFont f = Theme::font(Theme::smallFontPx, true);
    // The font makes the capitals when drawing and the stored label keeps its own case, so code
    // that measures a label or returns it as text converts it itself.
    f.setCapitalization(QFont::AllUppercase);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    return f;
}

QFont valueFont()
{
    return Theme::font(Theme::fontPx, true);
}

QColor equityBox()
{
    return Theme::metricsFace();
}

QColor darkGreen()
{
    return Theme::profitDeep();
}

QColor darkRed()
{
    return Theme::lossDeep();
}

/// Width of a figure drawn with tabular digits: every digit takes the widest digit's advance, so figures do not
/// jitter as they change.
int tabularWidth(const QFontMetrics &fm, const QString &text)
{
    int digit = 0;
    for (QChar c = u'0'; c <= u'9'; c = QChar(c.unicode() + 1))
        digit = std::max(digit, fm.horizontalAdvance(c));
    int w = 0;
    for (QChar c : text)
        w += c.isDigit() ? digit : fm.horizontalAdvance(c);
    return w;
}

// Has to advance exactly as tabularWidth measures, or the text would not fit its rectangle. A
// digit is centred in a cell as wide as the widest digit: 6 pixels in a cell of 8 starts 1 pixel
// in. The painter's font must be set before the call.
void drawTabular(QPainter &p, const QRect &rect, const QString &text)
{
    const QFontMetrics fm = p.fontMetrics();
    int digit = 0;
    for (QChar c = u'0'; c <= u'9'; c = QChar(c.unicode() + 1))
        digit = std::max(digit, fm.horizontalAdvance(c));
    int x = rect.left();
    // Centres ascent plus descent in the rectangle: height 20, ascent 12 and descent 4 put the
    // baseline at 14, with 2 pixels free above and below.
    const int baseline = rect.top() + (rect.height() + fm.ascent() - fm.descent()) / 2;
    for (QChar c : text) {
        if (c.isDigit()) {
            p.drawText(x + (digit - fm.horizontalAdvance(c)) / 2, baseline, QString(c));
            x += digit;
        } else {
            p.drawText(x, baseline, QString(c));
            x += fm.horizontalAdvance(c);
        }
    }
}

} // namespace

AccountMetricsBar::AccountMetricsBar(TradingStore &store, const Clock &clock, QWidget *parent, int clockIntervalMs)
    : QWidget(parent)
    , m_model(store, clock, clockIntervalMs)
{
    setObjectName(QStringLiteral("accountMetricsBar"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent);

    // Starting at the target colour means the strip does not animate when the bar first appears.
    m_strip = stripTarget();
    m_stripAnim = new QVariantAnimation(this);
    m_stripAnim->setDuration(500);
    connect(m_stripAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_strip = v.value<QColor>();
        update(QRect(0, 0, width(), kStrip));
    });

    m_pulse = new QVariantAnimation(this);
    m_pulse->setDuration(1400);
    m_pulse->setLoopCount(-1);
    // The pulse begins and ends at full opacity, so the endless loop repeats without a jump.
    m_pulse->setKeyValueAt(0.0, 1.0);
    m_pulse->setKeyValueAt(0.5, 0.4);
    m_pulse->setKeyValueAt(1.0, 1.0);
    m_pulse->setEasingCurve(QEasingCurve::InOutSine);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_pulseOpacity = v.toReal();
        // Only the loading text is repainted on each animation step, not the whole bar.
        for (const Piece &piece : std::as_const(m_pieces)) {
            if (piece.kind == Piece::Loading)
                update(piece.rect);
        }
    });

    connect(&m_model, &AccountMetricsModel::figuresChanged, this, &AccountMetricsBar::onFigures);
    connect(&m_model, &AccountMetricsModel::loadingChanged, this, &AccountMetricsBar::onLoading);
    connect(&m_model, &AccountMetricsModel::clockChanged, this, &AccountMetricsBar::onClock);
    // Dimming changes colours but no widths, so a repaint is enough and no rebuild is needed.
    connect(&m_model, &AccountMetricsModel::dimmedChanged, this, qOverload<>(&QWidget::update));
    rebuild();
    // The connections cover later signals only; this call brings the pulse in line with the state
    // the model has now.
    onLoading(m_model.loading());
}

AccountMetricsBar::~AccountMetricsBar() = default;

QSize AccountMetricsBar::sizeHint() const
{
    // Everything on one row, loosely set.
    int w = kPadLeft;
    for (const Unit &unit : units(Style{}))
        w += unit.width + 2 * Style{}.separatorPad + 1;
    // The height follows the rows in use now, although the width asks for room for a single row.
    return QSize(w + kPadLeft, kStrip + m_rows * (kHeight - kStrip));
}

QSize AccountMetricsBar::minimumSizeHint() const
{
    // A minimum width of zero lets a layout squeeze the bar; rebuild answers with tighter styles
    // and more rows.
    return QSize(0, kHeight);
}

QColor AccountMetricsBar::stripTarget() const
{
    // Equity of exactly zero counts as profit, as it does in valueColour.
    return m_model.figures().equity < 0.0 ? Theme::loss() : Theme::profit();
}

QColor AccountMetricsBar::valueColour(Figure figure) const
{
    const AccountFigures &f = m_model.figures();
    QColor colour = Theme::text();
    if (figure == Figure::FloatingPnl)
        colour = f.floatingPnl < 0.0 ? Theme::loss() : Theme::profit();
    else if (figure == Figure::Equity)
        colour = f.equity < 0.0 ? darkRed() : darkGreen();
    // While the live channel is down the figures take the palette's disabled ink: they only look live.
    return m_model.figuresDimmed() ? Theme::textDisabled() : colour;
}

// Uses full labels and the full clock whatever style is on screen. A label "Equity" with value
// "100.00" becomes "EQUITY: 100.00", parts are joined by " | ", and a closing bar follows the
// clock.
QString AccountMetricsBar::text() const
{
    if (m_model.loading())
        return AccountMetricsModel::loadingText();
    QStringList parts;
    for (const AccountMetricsModel::Item &item : m_model.items())
        parts.append((item.label + u':').toUpper() + u' ' + item.value);
    parts.append(m_model.clockText());
    return parts.join(QStringLiteral(" | ")) + QStringLiteral(" |");
}

QList<AccountMetricsBar::Shown> AccountMetricsBar::shown() const
{
    QList<Shown> out;
    for (const Piece &piece : m_pieces) {
        QRect rect = piece.rect;
        if (piece.kind == Piece::Value && piece.figure == Figure::Equity)
            rect.adjust(kBoxPad, 0, -kBoxPad, 0); // the text inside its box
        out.append(Shown{piece.text, rect, fontOf(piece.kind)});
    }
    return out;
}

QFont AccountMetricsBar::fontOf(Piece::Kind kind)
{
    switch (kind) {
    case Piece::Label:
        return labelFont();
    case Piece::Clock:
        return Theme::monoFont(Theme::fontPx);
    default:
        return valueFont();
    }
}

void AccountMetricsBar::onFigures()
{
    rebuild();
    const QColor target = stripTarget();
    // While the animation runs, the target is compared with the colour it is heading for. The
    // blended colour in m_strip differs from the target until the end, so comparing with that
    // would restart the animation on every update.
    const QColor heading =
        m_stripAnim->state() == QAbstractAnimation::Running ? m_stripAnim->endValue().value<QColor>() : m_strip;
    if (target != heading) {
        m_stripAnim->stop();
        // Starting from the colour on screen avoids a jump when the sign flips in the middle of a
        // blend.
        m_stripAnim->setStartValue(m_strip);
        m_stripAnim->setEndValue(target);
        m_stripAnim->start();
    }
}

void AccountMetricsBar::onLoading(bool loading)
{
    rebuild();
    if (loading) {
        if (m_pulse->state() != QAbstractAnimation::Running)
            m_pulse->start();
    } else {
        m_pulse->stop();
        // A stopped animation leaves its last opacity behind, so it is reset for the next loading
        // phase.
        m_pulseOpacity = 1.0;
    }
}

QString AccountMetricsBar::clockShown(bool timeOnly) const
{
    const QString text = m_model.clockText(); // "YYYY-MM-DD HH:MM:SS"
    // Keeps what follows the first space. Without a space indexOf gives -1, the cut starts at 0
    // and the whole text is returned.
    return timeOnly ? text.mid(text.indexOf(u' ') + 1) : text;
}

void AccountMetricsBar::onClock()
{
    // While loading there is no clock piece: the rectangle is empty and nothing is repainted.
    const QRect before = clockRect();
    for (Piece &piece : m_pieces) {
        if (piece.kind == Piece::Clock)
            piece.text = clockShown(m_timeOnly);
    }
    // The clock keeps its width (fixed-width font): only its own rectangle is repainted.
    update(before);
}

QRect AccountMetricsBar::clockRect() const
{
    for (const Piece &piece : m_pieces) {
        if (piece.kind == Piece::Clock)
            return piece.rect;
    }
    return {};
}

// Builds one unit per figure, label and value together, plus the clock as the last unit.
// Rectangles are relative to the unit's own corner and place() moves them into position; a unit is
// not split across rows.
QList<AccountMetricsBar::Unit> AccountMetricsBar::units(const Style &style) const
{
    const int h = kHeight - kStrip;
    const QFontMetrics labels(labelFont());
    const QFontMetrics values(valueFont());
    QList<Unit> out;
    for (const AccountMetricsModel::Item &item : m_model.items()) {
        Unit unit;
        const QString label = (style.shortLabels ? AccountMetricsModel::shortLabelOf(item.figure) : item.label) + u':';
        // One pixel over the measure: advances are rounded, and a clipped last letter is what this avoids.
        const int lw = labels.horizontalAdvance(label.toUpper()) + 1;
        unit.pieces.append(Piece{Piece::Label, label, QRect(0, 0, lw, h), item.figure});
        int x = lw + kLabelGap;
        // The larger of the two measures is taken, so the value fits whether its digits are spaced
        // evenly or naturally.
        const int vw = std::max(tabularWidth(values, item.value), values.horizontalAdvance(item.value)) + 1;
        if (item.figure == Figure::Equity) {
            // The equity value gets padding on both sides for its box. With a label width of 50
            // and a value width of 60, the box starts at 54, is 72 wide, and the unit ends at 126.
            unit.pieces.append(Piece{Piece::Value, item.value, QRect(x, 3, vw + 2 * kBoxPad, h - 6), item.figure});
            x += vw + 2 * kBoxPad;
        } else {
            unit.pieces.append(Piece{Piece::Value, item.value, QRect(x, 0, vw, h), item.figure});
            x += vw;
        }
        unit.width = x;
        out.append(unit);
    }
    const QFontMetrics mono(fontOf(Piece::Clock));
    // Measured from a fixed pattern instead of the current time, so the layout stays valid while
    // the clock ticks.
    const int cw =
        mono.horizontalAdvance(style.timeOnly ? QStringLiteral("00:00:00") : QStringLiteral("0000-00-00 00:00:00")) + 1;
    Piece clock{Piece::Clock, clockShown(style.timeOnly), QRect(0, 0, cw, h)};
    out.append(Unit{{clock}, cw});
    return out;
}

// Fills rows from left to right and returns false if the units need more than the allowed rows.
// With width 300 the limit is 296; at a separator pad of 8, units of 130 and 130 take 10 to 140
// and 157 to 287, and a clock of 140 would start at 304, so it moves to a second row. After a
// failure out holds a partial layout and usedRows is unchanged.
bool AccountMetricsBar::place(const QList<Unit> &units, const Style &style, int rows, QList<Piece> &out,
                              int &usedRows) const
{
    const int rowH = kHeight - kStrip;
    const int separatorW = 2 * style.separatorPad + 1;
    const int limit = width() - 4;
    out.clear();
    int row = 0;
    int x = kPadLeft;
    bool rowEmpty = true;
    // Captures row by reference, so the line lands on the row being filled at the time of the
    // call.
    const auto separator = [&](int at) {
        out.append(Piece{Piece::Separator, QStringLiteral("|"),
                         QRect(at + style.separatorPad, kStrip + row * rowH + 5, 1, rowH - 10)});
    };
    for (qsizetype i = 0; i < units.size(); ++i) {
        const Unit &unit = units.at(i);
        // The clock, last, brings the closing separator along.
        const int need = unit.width + (i == units.size() - 1 ? separatorW : 0);
        int at = rowEmpty ? x : x + separatorW;
        // A unit that wraps starts at the left padding, and no separator is drawn at the end of
        // the row it left.
        if (at + need > limit && !rowEmpty) {
            if (++row >= rows)
                return false;
            x = kPadLeft;
            at = x;
            rowEmpty = true;
        }
        // At this point the unit has a row to itself and is still too wide. Refusing lets rebuild
        // try a tighter style; with kMaxRows it is kept and cut at the edge.
        if (at + need > limit && rows < kMaxRows)
            return false;
        if (!rowEmpty)
            separator(x);
        // Each piece is copied before it is moved, because rebuild passes the same measured units
        // in again for other row counts.
        for (Piece piece : unit.pieces) {
            piece.rect.translate(at, kStrip + row * rowH);
            out.append(piece);
        }
        x = at + unit.width;
        rowEmpty = false;
    }
    separator(x);
    usedRows = row + 1;
    return true;
}

void AccountMetricsBar::rebuild()
{
    m_pieces.clear();
    int rows = 1;
    if (m_model.loading()) {
        const QFontMetrics fm(valueFont());
        const QString text = AccountMetricsModel::loadingText();
        m_pieces.append(
            Piece{Piece::Loading, text, QRect(kPadLeft, kStrip, fm.horizontalAdvance(text) + 2, kHeight - kStrip)});
    } else {
        // The loosest setting that fits on the fewest rows: closer separators, then short labels, then the clock's
        // time without its date.
        static constexpr Style styles[] = {{false, 8, false}, {false, 4, false}, {true, 4, false}, {true, 3, true}};
        // Each style is measured at most once, on first use, although it may be tried for several
        // row counts.
        std::optional<QList<Unit>> measured[std::size(styles)];
        bool placed = false;
        // Row count is the outer loop, so fewer rows win over a looser look: the tightest style on
        // one row is preferred to the loosest on two.
        for (int r = 1; r < kMaxRows && !placed; ++r) {
            for (std::size_t i = 0; i < std::size(styles) && !placed; ++i) {
                if (!measured[i])
                    measured[i] = units(styles[i]);
                placed = place(*measured[i], styles[i], r, m_pieces, rows);
            }
        }
        // Narrower than a single figure: one per row, cut at the edge.
        if (!placed)
            place(*measured[std::size(styles) - 1], styles[std::size(styles) - 1], kMaxRows, m_pieces, rows);
    }
    m_rows = rows;
    m_timeOnly = false;
    for (const Piece &piece : std::as_const(m_pieces)) {
        // The chosen style is not stored, so the short clock is recognised by its length: 8
        // characters against 19 for date and time.
        if (piece.kind == Piece::Clock)
            m_timeOnly = piece.text.size() < m_model.clockText().size();
    }
    const int h = kStrip + rows * (kHeight - kStrip);
    // Setting the height can send a resize event; resizeEvent ignores it because the width is the
    // same, so rebuild does not call itself again.
    if (height() != h || minimumHeight() != h)
        setFixedHeight(h);
    update();
    updateGeometry();
}

void AccountMetricsBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (event->oldSize().width() != width())
        rebuild();
}

bool AccountMetricsBar::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // The full label and value of the figure under the pointer: the labels may be shortened.
        const auto *help = static_cast<QHelpEvent *>(event);
        std::optional<Figure> figure;
        for (const Piece &piece : std::as_const(m_pieces)) {
            if ((piece.kind == Piece::Label || piece.kind == Piece::Value) && piece.rect.contains(help->pos()))
                figure = piece.figure;
            // The clock has a tooltip only when its date was dropped; otherwise the full text is
            // already on the bar.
            if (piece.kind == Piece::Clock && m_timeOnly && piece.rect.contains(help->pos())) {
                QToolTip::showText(help->globalPos(), m_model.clockText(), this);
                return true;
            }
        }
        if (!figure) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // The pointer may be over the label, so the value that belongs to the same figure is
        // looked up in a second pass.
        for (const Piece &piece : std::as_const(m_pieces)) {
            if (piece.kind == Piece::Value && piece.figure == *figure) {
                QToolTip::showText(help->globalPos(),
                                   AccountMetricsModel::labelOf(*figure) + QStringLiteral(": ") + piece.text, this);
                break;
            }
        }
        return true;
    }
    return QWidget::event(event);
}

void AccountMetricsBar::changeEvent(QEvent *event)
{
    // All stored rectangles come from font measurements and are out of date once the font or style
    // changes.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        rebuild();
    QWidget::changeEvent(event);
}

void AccountMetricsBar::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.fillRect(event->rect(), Theme::surfaceAlt());
    p.fillRect(QRect(0, 0, width(), kStrip), m_strip);

    for (const Piece &piece : std::as_const(m_pieces)) {
        // Skips pieces outside the exposed area, which keeps a clock tick or a pulse step cheap.
        if (!piece.rect.intersects(event->rect()))
            continue;
        switch (piece.kind) {
        case Piece::Label:
            p.setFont(labelFont());
            p.setPen(Theme::textMuted());
            p.drawText(piece.rect, Qt::AlignLeft | Qt::AlignVCenter, piece.text);
            break;
        case Piece::Value:
            p.setFont(valueFont());
            if (piece.figure == Figure::Equity) {
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(equityBox());
                p.drawRoundedRect(QRectF(piece.rect), Theme::radius, Theme::radius);
                // Smoothing is meant for the rounded corners only and is switched off before the
                // text and the pieces that follow.
                p.setRenderHint(QPainter::Antialiasing, false);
                p.setPen(valueColour(piece.figure));
                // The same padding that units() added is taken off again, leaving the text its
                // measured width.
                drawTabular(p, piece.rect.adjusted(kBoxPad, 0, -kBoxPad, 0), piece.text);
            } else {
                p.setPen(valueColour(piece.figure));
                drawTabular(p, piece.rect, piece.text);
            }
            break;
        case Piece::Separator:
            p.fillRect(piece.rect, Theme::border());
            break;
        case Piece::Clock:
            p.setFont(Theme::monoFont(Theme::fontPx));
            p.setPen(Theme::text());
            p.drawText(piece.rect, Qt::AlignLeft | Qt::AlignVCenter, piece.text);
            break;
        case Piece::Loading:
            p.setFont(valueFont());
            p.setOpacity(m_pulseOpacity);
            p.setPen(Theme::textMuted());
            p.drawText(piece.rect, Qt::AlignLeft | Qt::AlignVCenter, piece.text);
            // Opacity belongs to the painter, so it would carry over to anything drawn later.
            p.setOpacity(1.0);
            break;
        }
    }
}
