/*
 * Keeps a card in one corner of its host widget and paints its shadow, surface and border, while
 * the subclass supplies the size hint and the content. showCard() and dismiss() switch the shown
 * flag, and place() computes the geometry anew whenever the corner, the margins or the host's size
 * changes. An event filter on the host triggers this and keeps a shown card on top.
 */
#include "ui/kit/cornercard.h"

#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>

CornerCard::CornerCard(QWidget *host, int minWidth, Qt::Corner corner)
    : QWidget(host)
    , m_host(host)
    , m_minWidth(minWidth)
    , m_corner(corner)
{
    m_close = new QToolButton(this);
    m_close->setIcon(Icons::icon(Icons::Name::Close, Theme::textMuted()));
    m_close->setIconSize(QSize(12, 12));
    m_close->setFixedSize(20, 20);
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setAutoRaise(true);
    connect(m_close, &QToolButton::clicked, this, &CornerCard::dismiss);

    if (m_host)
        m_host->installEventFilter(this);
    hide();
}

void CornerCard::setCorner(Qt::Corner corner)
{
    m_corner = corner;
    place();
}

void CornerCard::setMargins(const QMargins &margins)
{
    m_margins = margins;
    place();
}

void CornerCard::showCard()
{
    m_shown = true;
    place();
    show();
    raise();
    update();
}

void CornerCard::dismiss()
{
    // Runs before the check, so whatever the subclass has pending is stopped even when the card is
    // not shown.
    stopShowing();
    if (!m_shown)
        return;
    m_shown = false;
    hide();
    Q_EMIT dismissed();
}

QColor CornerCard::borderColor() const
{
    return Theme::border();
}

void CornerCard::place()
{
    if (!m_host)
        return;
    const QSize s = sizeHint();
    const QRect area = m_host->rect();
    // The card shrinks with the host, but not below m_minWidth. With a hint of 360, a minimum of
    // 280 and margins of 12, a host 500 wide gives 360 and one 300 wide gives max(280, 276) = 280.
    const int w = qMin(s.width(), qMax(m_minWidth, area.width() - m_margins.left() - m_margins.right()));
    const int h = s.height();
    const bool right = m_corner == Qt::TopRightCorner || m_corner == Qt::BottomRightCorner;
    const bool top = m_corner == Qt::TopLeftCorner || m_corner == Qt::TopRightCorner;
    // QRect::right() is the last pixel inside, hence the + 1; bottom() below likewise.
    const int x = right ? area.right() + 1 - m_margins.right() - w : m_margins.left();
    const int y = top ? m_margins.top() : area.bottom() + 1 - m_margins.bottom() - h;
    setGeometry(x, y, w, h);
}

bool CornerCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        place();
        if (m_shown)
            raise();
    } else if (watched == m_host && event->type() == QEvent::ChildAdded && m_shown) {
        // a widget the host adds later must not cover the card
        QTimer::singleShot(0, this, [this] {
            if (m_shown)
                raise();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void CornerCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(2, 1, -2, -3);
    for (int i = 3; i >= 1; --i) { // soft shadow
        p.setPen(Qt::NoPen);
        // From the widest layer inwards the alpha is 10, 20 and 30, so the shadow darkens towards
        // the card.
        p.setBrush(QColor(0, 0, 0, 10 * (4 - i)));
        p.drawRoundedRect(box.translated(0, i * 0.7).adjusted(-i * 0.5, 0, i * 0.5, i * 0.3), Theme::radius + 1,
                          Theme::radius + 1);
    }
    QPainterPath path;
    path.addRoundedRect(box, Theme::radius, Theme::radius);
    p.fillPath(path, Theme::surface());

    p.save();
    p.setClipPath(path);
    paintContent(p, box);
    p.restore();

    p.setPen(QPen(borderColor(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius, Theme::radius);
}
