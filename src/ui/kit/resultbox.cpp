/*
 * Shows a word-wrapped message in a child label, with the box and icon behind it painted by the
 * widget itself. setText drives visibility as well as content. shake runs an animation whose
 * values go through setOffset, which moves the label through the layout margins and the painted
 * parts through m_offset, so both halves travel together.
 */
#include "ui/kit/resultbox.h"

#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace {
constexpr int kPadX = 8;
constexpr int kPadY = 6;
constexpr int kIconPx = 13;
constexpr int kShakeMs = 420;
constexpr double kShakePx = 7.0;
} // namespace

ResultBox::ResultBox(Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_label(new QLabel(this))
{
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(Theme::font(Theme::fontPx, true));
    m_label->setProperty("kitRole", QStringLiteral("message"));
    m_label->setProperty("kitTone", Theme::toneName(kind == Kind::Error ? KitTone::Loss : KitTone::Profit));
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(kPadX + kIconPx + 6, kPadY, kPadX, kPadY);
    lay->addWidget(m_label, 1);
    setVisible(false);
}

void ResultBox::setText(const QString &text)
{
    // Visibility is tied to a change of text: setting the same message again neither shows nor
    // hides the box.
    if (text == m_label->text())
        return;
    m_label->setText(text);
    setVisible(!text.isEmpty());
}

QString ResultBox::text() const
{
    return m_label->text();
}

void ResultBox::shake()
{
    // The animation is built on the first shake and then reused, so its connections are made once.
    if (!m_shake) {
        m_shake = new QVariantAnimation(this);
        m_shake->setStartValue(0.0);
        m_shake->setEndValue(1.0);
        m_shake->setDuration(kShakeMs);
        connect(m_shake, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            const double t = v.toDouble();
            // Three full swings (6 pi) that fade linearly to nothing. At t = 0.25 the sine is -1,
            // giving -7 * 0.75 = -5.25, rounded to -5 px.
            setOffset(int(std::lround(std::sin(t * M_PI * 6.0) * kShakePx * (1.0 - t))));
        });
        connect(m_shake, &QVariantAnimation::finished, this, [this] { setOffset(0); });
    }
    // Stopping first lets a call during a running shake start it over from the beginning.
    m_shake->stop();
    m_shake->start();
}

bool ResultBox::isShaking() const
{
    return m_shake && m_shake->state() == QAbstractAnimation::Running;
}

void ResultBox::setOffset(int dx)
{
    if (dx == m_offset)
        return;
    m_offset = dx;
    // What the left margin gains the right one loses, so the label keeps its width and its text
    // does not wrap anew during the shake. The offset stays within 7 px, below kPadX, so the right
    // margin remains positive.
    layout()->setContentsMargins(kPadX + kIconPx + 6 + dx, kPadY, kPadX - dx, kPadY);
    update();
}

void ResultBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool error = m_kind == Kind::Error;
    const QColor fg = error ? Theme::danger() : Theme::profit();
    const QColor bg = error ? Theme::dangerSoft() : Theme::infoSoft();
    QColor line = fg;
    line.setAlpha(90);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5).translated(m_offset, 0);
    p.setPen(QPen(line, 1));
    p.setBrush(bg);
    p.drawRoundedRect(box, Theme::radius, Theme::radius);
    const QRectF icon(kPadX + m_offset, kPadY + 1, kIconPx, kIconPx);
    Icons::paint(p, icon, error ? Icons::Name::Alert : Icons::Name::Check, fg);
}
