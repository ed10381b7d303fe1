#include "trading/metrics/accountmetricsbar.h"

#include "ui/kit/theme.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

using Figure = AccountMetricsModel::Figure;

constexpr int kPadLeft = 10;
constexpr int kLabelGap = 4;
constexpr int kSeparatorPad = 8;
constexpr int kBoxPad = 6;

QFont labelFont()
{
    QFont f = Theme::font(Theme::smallFontPx, true);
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
    return QColor(0xe4, 0xe6, 0xea);
}

QColor darkGreen()
{
    return QColor(0x0b, 0x5e, 0x2b);
}

QColor darkRed()
{
    return QColor(0x99, 0x1b, 0x1b);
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

void drawTabular(QPainter &p, const QRect &rect, const QString &text)
{
    const QFontMetrics fm = p.fontMetrics();
    int digit = 0;
    for (QChar c = u'0'; c <= u'9'; c = QChar(c.unicode() + 1))
        digit = std::max(digit, fm.horizontalAdvance(c));
    int x = rect.left();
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
    setObjectName(u"accountMetricsBar"_s);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent);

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
    m_pulse->setKeyValueAt(0.0, 1.0);
    m_pulse->setKeyValueAt(0.5, 0.4);
    m_pulse->setKeyValueAt(1.0, 1.0);
    m_pulse->setEasingCurve(QEasingCurve::InOutSine);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_pulseOpacity = v.toReal();
        for (const Piece &piece : std::as_const(m_pieces)) {
            if (piece.kind == Piece::Loading)
                update(piece.rect);
        }
    });

    connect(&m_model, &AccountMetricsModel::figuresChanged, this, &AccountMetricsBar::onFigures);
    connect(&m_model, &AccountMetricsModel::loadingChanged, this, &AccountMetricsBar::onLoading);
    connect(&m_model, &AccountMetricsModel::clockChanged, this, &AccountMetricsBar::onClock);
    rebuild();
    onLoading(m_model.loading());
}

AccountMetricsBar::~AccountMetricsBar() = default;

QSize AccountMetricsBar::sizeHint() const
{
    const int right = m_pieces.isEmpty() ? 0 : m_pieces.back().rect.right();
    return QSize(right + kPadLeft, kHeight);
}

QSize AccountMetricsBar::minimumSizeHint() const
{
    return QSize(0, kHeight);
}

QColor AccountMetricsBar::stripTarget() const
{
    return m_model.figures().equity < 0.0 ? Theme::loss() : Theme::profit();
}

QColor AccountMetricsBar::valueColour(Figure figure) const
{
    const AccountFigures &f = m_model.figures();
    if (figure == Figure::FloatingPnl)
        return f.floatingPnl < 0.0 ? Theme::loss() : Theme::profit();
    if (figure == Figure::Equity)
        return f.equity < 0.0 ? darkRed() : darkGreen();
    return Theme::text();
}

QString AccountMetricsBar::text() const
{
    QStringList parts;
    for (const Piece &piece : m_pieces)
        parts.append(piece.kind == Piece::Label ? piece.text.toUpper() : piece.text);
    return parts.join(u' ');
}

void AccountMetricsBar::onFigures()
{
    rebuild();
    const QColor target = stripTarget();
    const QColor heading = m_stripAnim->state() == QAbstractAnimation::Running
                               ? m_stripAnim->endValue().value<QColor>()
                               : m_strip;
    if (target != heading) {
        m_stripAnim->stop();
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
        m_pulseOpacity = 1.0;
    }
}

void AccountMetricsBar::onClock()
{
    const QRect before = clockRect();
    for (Piece &piece : m_pieces) {
        if (piece.kind == Piece::Clock)
            piece.text = m_model.clockText();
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

void AccountMetricsBar::rebuild()
{
    m_pieces.clear();
    const int top = kStrip;
    const int h = kHeight - kStrip;
    int x = kPadLeft;

    const auto separator = [&] {
        x += kSeparatorPad;
        m_pieces.append(Piece{ Piece::Separator, u"|"_s, QRect(x, top + 5, 1, h - 10) });
        x += 1 + kSeparatorPad;
    };

    if (m_model.loading()) {
        const QFontMetrics fm(valueFont());
        const QString text = AccountMetricsModel::loadingText();
        m_pieces.append(Piece{ Piece::Loading, text, QRect(x, top, fm.horizontalAdvance(text) + 2, h) });
        update();
        updateGeometry();
        return;
    }

    const QFontMetrics labels(labelFont());
    const QFontMetrics values(valueFont());
    bool first = true;
    for (const AccountMetricsModel::Item &item : m_model.items()) {
        if (!first)
            separator();
        first = false;
        const QString label = item.label + u':';
        const int lw = labels.horizontalAdvance(label.toUpper());
        m_pieces.append(Piece{ Piece::Label, label, QRect(x, top, lw, h), item.figure });
        x += lw + kLabelGap;
        const int vw = tabularWidth(values, item.value);
        if (item.figure == Figure::Equity) {
            m_pieces.append(Piece{ Piece::Value, item.value, QRect(x, top + 3, vw + 2 * kBoxPad, h - 6),
                                   item.figure });
            x += vw + 2 * kBoxPad;
        } else {
            m_pieces.append(Piece{ Piece::Value, item.value, QRect(x, top, vw, h), item.figure });
            x += vw;
        }
    }
    separator();
    const QFontMetrics mono(Theme::monoFont(Theme::fontPx));
    const QString clock = m_model.clockText();
    const int cw = mono.horizontalAdvance(u"0000-00-00 00:00:00"_s);
    m_pieces.append(Piece{ Piece::Clock, clock, QRect(x, top, cw, h) });
    x += cw;
    separator();
    update();
    updateGeometry();
}

void AccountMetricsBar::changeEvent(QEvent *event)
{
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
                p.setRenderHint(QPainter::Antialiasing, false);
                p.setPen(valueColour(piece.figure));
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
            p.setOpacity(1.0);
            break;
        }
    }
}
