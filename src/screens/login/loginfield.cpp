/*
 * Wraps a frameless line edit in a box that this widget paints itself. The edit holds the text and
 * the keyboard focus, while the border, halo and icon around it depend on that focus, so the field
 * watches the edit's events and repaints when the focus comes or goes.
 */
#include "screens/login/loginfield.h"

#include "screens/login/loginstyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

LoginField::LoginField(LoginIcons::Glyph glyph, const QString &placeholder, QWidget *parent)
    : QWidget(parent)
    , m_glyph(glyph)
    , m_edit(new QLineEdit(this))
{
    setFixedHeight(46);
    setCursor(Qt::IBeamCursor);
    setAttribute(Qt::WA_Hover);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setFrame(false);
    m_edit->setFont(LoginStyle::font(14));
    m_edit->installEventFilter(this);
    // Giving the field the focus passes it on to the edit.
    setFocusProxy(m_edit);

    auto *layout = new QHBoxLayout(this);
    // The icon covers x = 15 to 33; the edit starts at 44, clear of it.
    layout->setContentsMargins(44, 0, 8, 0);
    layout->setSpacing(4);
    layout->addWidget(m_edit, 1);
}

void LoginField::setTrailing(QWidget *widget)
{
    // The cast relies on the constructor having installed a QHBoxLayout.
    static_cast<QHBoxLayout *>(layout())->addWidget(widget, 0, Qt::AlignVCenter);
}

bool LoginField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // The event is only observed, not consumed, so the edit still handles its own focus change.
    return QWidget::eventFilter(watched, event);
}

void LoginField::mousePressEvent(QMouseEvent *event)
{
    // Reached by clicks on the icon or the margins, which the edit does not cover.
    m_edit->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void LoginField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = m_edit->hasFocus();
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // The 3 px halo straddles the box edge and so reaches 1.5 px outwards, just what the box is
    // inset by. It comes before the fill, which is painted over its inner half.
    if (focused) {
        p.setPen(QPen(LoginStyle::accentSoft(), 3));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 11, 11);
    }
    p.setBrush(LoginStyle::field());
    const QColor border = focused ? LoginStyle::accent()
        : underMouse()            ? LoginStyle::fieldHover()
                                  : LoginStyle::fieldBorder();
    p.setPen(QPen(border, 1));
    p.drawRoundedRect(box, 10, 10);
    const QColor glyphColor = focused ? LoginStyle::accent() : LoginStyle::dim();
    LoginIcons::paint(p, QRectF(15, (height() - 18) / 2.0, 18, 18), m_glyph, glyphColor);
}
