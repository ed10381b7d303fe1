/*
 * Shows a wrapped message in a translucent red rounded box with an alert icon. The label holds the
 * text and sizes the box through the layout, while paintEvent draws the frame and icon around it.
 */
#include "ui/login/errorbox.h"

#include "ui/login/loginicons.h"
#include "ui/login/loginstyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

ErrorBox::ErrorBox(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
{
    m_label->setObjectName(QStringLiteral("loginErrorText"));
    m_label->setWordWrap(true);
    m_label->setFont(LoginStyle::font(13));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *layout = new QHBoxLayout(this);
    // The 40 px left margin keeps text clear of the icon, which paintEvent draws from x = 13 to
    // 31.
    layout->setContentsMargins(40, 10, 14, 10);
    layout->addWidget(m_label);
}

void ErrorBox::setText(const QString &text)
{
    m_label->setText(text);
}

QString ErrorBox::text() const
{
    return m_label->text();
}

void ErrorBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(0xef, 0x44, 0x44, 90), 1));
    p.setBrush(QColor(0xef, 0x44, 0x44, 28));
    p.drawRoundedRect(box, 10, 10);
    // The fixed top offset keeps the icon beside the first line when the text wraps to more.
    LoginIcons::paint(p, QRectF(13, 11, 18, 18), LoginIcons::Glyph::AlertCircle, LoginStyle::red());
}
