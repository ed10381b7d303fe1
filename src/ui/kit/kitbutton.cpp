/*
 * Implements a push button whose look follows a variant and which can show a turning spinner
 * beside its text. The variant reaches the style sheet as the kitVariant property and also picks
 * the colour of icons and of the busy text. While busy, a timer advances the angle, and paintEvent
 * lets the style draw the bare button, then adds spinner and text itself. Set the variant before
 * the icon, since setIconName fixes the icon's colour at the time of the call.
 */
#include "ui/kit/kitbutton.h"

#include "ui/kit/theme.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>

namespace {
constexpr int kSpinnerPx = 11;
constexpr int kSpinnerGap = 6;
} // namespace

KitButton::KitButton(const QString &text, Variant variant, QWidget *parent)
    : QPushButton(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    // Otherwise Enter in a dialog could trigger this button as its default.
    setAutoDefault(false);
    setIconSize(QSize(Theme::iconPx, Theme::iconPx));
    setVariant(variant);
}

void KitButton::setVariant(Variant variant)
{
    m_variant = variant;
    // Indexed by the enum's value, so the order must match Variant.
    static const char *names[] = {"default", "primary", "danger", "flat"};
    setProperty("kitVariant", QString::fromLatin1(names[int(variant)]));
    // A style sheet does not re-evaluate property selectors by itself; polishing again applies the
    // new value.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void KitButton::setIconName(Icons::Name name)
{
    setIcon(Icons::icon(name, foreground()));
}

QColor KitButton::foreground() const
{
    switch (m_variant) {
    case Variant::Primary:
    case Variant::Danger:
        return Qt::white;
    case Variant::Flat:
        return Theme::textMuted();
    case Variant::Default:
        break;
    }
    return Theme::text();
}

void KitButton::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    if (busy) {
        if (!m_spin) {
            m_spin = new QTimer(this);
            m_spin->setInterval(50);
            connect(m_spin, &QTimer::timeout, this, [this] {
                // 30 degrees every 50 ms make a full turn in 12 steps, or 600 ms.
                m_angle = (m_angle + 30) % 360;
                update();
            });
        }
        m_spin->start();
    } else if (m_spin) {
        m_spin->stop();
    }
    // The size hint has just changed by 11 + 6 = 17 pixels, so the layout must ask for it again.
    updateGeometry();
    update();
}

QSize KitButton::sizeHint() const
{
    QSize s = QPushButton::sizeHint();
    if (m_busy)
        s.rwidth() += kSpinnerPx + kSpinnerGap;
    return s;
}

void KitButton::paintEvent(QPaintEvent *event)
{
    if (!m_busy) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.text.clear();
    opt.icon = QIcon();
    p.drawControl(QStyle::CE_PushButton, opt);

    QColor fg = foreground();
    if (!isEnabled())
        fg = (m_variant == Variant::Primary || m_variant == Variant::Danger) ? Theme::alpha(Qt::white, 235)
                                                                             : Theme::textMuted();
    // As the style draws the label: "&&" is a plain "&", and no mnemonic is underlined.
    const QFontMetrics fm(font());
    const int textW = fm.size(Qt::TextHideMnemonic, text()).width();
    const int total = kSpinnerPx + kSpinnerGap + textW;
    // In a button 120 wide, a text of 43 gives a total of 60 and x = 30: the spinner covers 30 to
    // 41 and the text starts at 47.
    const int x = (width() - total) / 2;
    Theme::paintSpinner(p, QRectF(x, (height() - kSpinnerPx) / 2.0, kSpinnerPx, kSpinnerPx), m_angle, fg);
    p.setPen(fg);
    p.setFont(font());
    p.drawText(QRect(x + kSpinnerPx + kSpinnerGap, 0, textW + 2, height()),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextHideMnemonic, text());
}
