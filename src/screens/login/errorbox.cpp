/*
 * Shows a message in a tinted box of fixed height, cut to two lines. The full message is kept
 * apart from what the label displays, since fit() works out the displayed version again from it
 * whenever the text or the width changes. The tone picks the colour of frame, fill and icon in
 * paintEvent(), and reaches the label through a style property.
 */
#include "screens/login/errorbox.h"

#include "screens/login/loginicons.h"
#include "screens/login/loginstyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace {
const int kLines = 2;
}

ErrorBox::ErrorBox(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
{
    setFixedHeight(kHeight);
    m_label->setObjectName(QStringLiteral("loginErrorText"));
    m_label->setWordWrap(true);
    m_label->setFont(LoginStyle::font(12));
    // Plain text keeps markup characters in a message from being read as formatting.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *layout = new QHBoxLayout(this);
    // The left margin clears the icon, which paintEvent() draws from x = 12 to 30.
    layout->setContentsMargins(38, 5, 12, 5);
    layout->addWidget(m_label);
}

void ErrorBox::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // fit() leaves the tool tip alone when the label has no width yet, so the previous message's
    // tip has to go here.
    setToolTip(QString());
    fit();
}

QString ErrorBox::text() const
{
    return m_text;
}

QString ErrorBox::shownText() const
{
    return m_label->text();
}

void ErrorBox::setTone(Tone tone)
{
    if (tone == m_tone)
        return;
    m_tone = tone;
    m_label->setProperty("notice", tone == Tone::Notice);
    // A style sheet rule that depends on a property is not looked up again when the property
    // changes; unpolishing and polishing forces that.
    m_label->style()->unpolish(m_label);
    m_label->style()->polish(m_label);
    update();
}

void ErrorBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fit();
}

void ErrorBox::fit()
{
    // Lay the text out at the label's width; past the second line, the second line ends in an ellipsis.
    const int width = m_label->contentsRect().width();
    // Without a width there is nothing to break lines against; the resize that gives the label one
    // calls fit() again.
    if (width <= 0) {
        m_label->setText(m_text);
        return;
    }
    QTextLayout layout(m_text, m_label->font());
    layout.beginLayout();
    QList<std::pair<int, int>> lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    if (lines.size() <= kLines) {
        m_label->setText(m_text);
        setToolTip(QString());
        return;
    }
    const QFontMetrics metrics(m_label->font());
    const QString first = m_text.mid(lines[0].first, lines[0].second).trimmed();
    // Everything from the second line on is joined into one line, with line breaks and runs of
    // spaces collapsed, so that eliding it yields exactly one line.
    const QString rest = m_text.mid(lines[1].first).simplified();
    m_label->setText(first + QLatin1Char('\n') + metrics.elidedText(rest, Qt::ElideRight, width));
    setToolTip(m_text);
}

void ErrorBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor colour = m_tone == Tone::Notice ? LoginStyle::amber() : LoginStyle::red();
    QColor edge = colour;
    edge.setAlpha(90);
    QColor fill = colour;
    fill.setAlpha(28);
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 10, 10);
    const qreal iconTop = (height() - 18) / 2.0;
    LoginIcons::paint(p, QRectF(12, iconTop, 18, 18), LoginIcons::Glyph::AlertCircle, colour);
}
