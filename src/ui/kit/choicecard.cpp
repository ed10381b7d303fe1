/*
 * Measures and paints a checkable card with a title, a wrapped description and a radio mark. The
 * height follows from the width, because a narrower card needs more lines for its description.
 * heightForWidth() and paintEvent() use the same fonts, paddings and text width, so a change in
 * one must be made in the other, or the text no longer fits the measured height.
 */
#include "ui/kit/choicecard.h"

#include "ui/kit/theme.h"

#include <QEvent>
#include <QPainter>

namespace {
constexpr int kPad = 8;
constexpr int kGap = 3;
} // namespace

ChoiceCard::ChoiceCard(const QString &title, const QString &description, QWidget *parent)
    : QAbstractButton(parent)
    , m_description(description)
{
    setText(title);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag in the policy, layouts would not ask heightForWidth() for the height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setToolTip(description);
}

int ChoiceCard::heightForWidth(int width) const
{
    const QFontMetrics title(Theme::font(Theme::fontPx, true));
    const QFontMetrics body(Theme::font(Theme::smallFontPx));
    const QRect text =
        body.boundingRect(QRect(0, 0, qMax(40, width - 2 * kPad - 14), 1000), Qt::TextWordWrap, m_description);
    return kPad + title.height() + kGap + text.height() + kPad;
}

QSize ChoiceCard::sizeHint() const
{
    return QSize(200, heightForWidth(200));
}

QSize ChoiceCard::minimumSizeHint() const
{
    return QSize(120, heightForWidth(120));
}

void ChoiceCard::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

void ChoiceCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    // Moving the frame in by half a pixel puts a 1 pixel line on pixel centres, where it stays
    // sharp and inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(on ? Theme::accent() : (underMouse() ? Theme::borderHover() : Theme::border()), on ? 1.5 : 1));
    p.setBrush(on ? Theme::accentSoft() : Theme::surface());
    p.drawRoundedRect(frame, 4, 4);

    // the radio mark at the top right
    const QRectF mark(width() - kPad - 10, kPad + 1, 10, 10);
    p.setPen(QPen(on ? Theme::accent() : Theme::border(), 1.2));
    p.setBrush(Qt::white);
    p.drawEllipse(mark);
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::accent());
        p.drawEllipse(mark.adjusted(2.5, 2.5, -2.5, -2.5));
    }

    const QColor ink = isEnabled() ? Theme::text() : Theme::textDisabled();
    const QFont titleFont = Theme::font(Theme::fontPx, true);
    p.setFont(titleFont);
    p.setPen(on ? Theme::accent() : ink);
    const int titleHeight = QFontMetrics(titleFont).height();
    p.drawText(QRect(kPad, kPad, width() - 2 * kPad - 14, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, text());
    p.setFont(Theme::font(Theme::smallFontPx));
    p.setPen(isEnabled() ? Theme::textMuted() : Theme::textDisabled());
    // The rectangle reaches below the card, so the card's own edge is what limits the description.
    p.drawText(QRect(kPad, kPad + titleHeight + kGap, width() - 2 * kPad - 14, height()), Qt::TextWordWrap,
               m_description);
}
