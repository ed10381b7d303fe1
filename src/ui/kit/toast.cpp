#include "ui/kit/toast.h"

#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kWidth = 300;
constexpr int kIconColumn = 34; // accent bar and icon on the left
} // namespace

Toast::Toast(QWidget *host, int durationMs)
    : QWidget(host)
    , m_host(host)
    , m_durationMs(durationMs)
{
    setObjectName(QStringLiteral("kitToast"));
    setAttribute(Qt::WA_TranslucentBackground, false);
    setAttribute(Qt::WA_StyledBackground, false);
    setAutoFillBackground(false);

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(kIconColumn, 8, 6, 9);
    outer->setSpacing(6);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->setContentsMargins(0, 0, 0, 0);
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("kitToastHeading"));
    m_heading->setFont(Theme::font(Theme::titleFontPx, true));
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("kitToastMessage"));
    m_message->setFont(Theme::font(Theme::fontPx));
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    QPalette pal = m_message->palette();
    pal.setColor(QPalette::WindowText, Theme::text());
    m_message->setPalette(pal);
    texts->addWidget(m_heading);
    texts->addWidget(m_message);
    outer->addLayout(texts, 1);

    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("kitToastClose"));
    m_close->setIcon(Icons::icon(Icons::Name::Close, Theme::textMuted()));
    m_close->setIconSize(QSize(12, 12));
    m_close->setFixedSize(20, 20);
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setAutoRaise(true);
    outer->addWidget(m_close, 0, Qt::AlignTop);
    connect(m_close, &QToolButton::clicked, this, &Toast::dismiss);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Toast::dismiss);

    if (host)
        host->installEventFilter(this);
    hide();
}

void Toast::setCorner(Qt::Corner corner)
{
    m_corner = corner;
    place();
}

void Toast::setMargins(const QMargins &margins)
{
    m_margins = margins;
    place();
}

QString Toast::heading() const
{
    return m_kind == Kind::Success ? QStringLiteral("Success") : QStringLiteral("Error");
}

QString Toast::message() const
{
    return m_message->text();
}

QColor Toast::accentColor() const
{
    return m_kind == Kind::Success ? Theme::profit() : Theme::danger();
}

void Toast::showMessage(Kind kind, const QString &message)
{
    m_kind = kind;
    m_heading->setText(heading());
    QPalette pal = m_heading->palette();
    pal.setColor(QPalette::WindowText, accentColor());
    m_heading->setPalette(pal);
    m_message->setText(message);
    m_shown = true;
    place();
    show();
    raise();
    update();
    if (m_durationMs > 0)
        m_timer->start(m_durationMs);
    else
        m_timer->stop();
}

void Toast::dismiss()
{
    m_timer->stop();
    if (!m_shown)
        return;
    m_shown = false;
    hide();
    Q_EMIT dismissed();
}

QSize Toast::sizeHint() const
{
    const int textWidth = kWidth - kIconColumn - 6 - 6 - 20;
    const int messageHeight = m_message->heightForWidth(textWidth);
    const int h = 8 + m_heading->sizeHint().height() + 2 + qMax(messageHeight, m_message->sizeHint().height()) + 9;
    return QSize(kWidth, qMax(48, h));
}

void Toast::place()
{
    if (!m_host)
        return;
    const QSize s = sizeHint();
    const QRect area = m_host->rect();
    const int w = qMin(s.width(), qMax(120, area.width() - m_margins.left() - m_margins.right()));
    const int h = s.height();
    const bool right = m_corner == Qt::TopRightCorner || m_corner == Qt::BottomRightCorner;
    const bool top = m_corner == Qt::TopLeftCorner || m_corner == Qt::TopRightCorner;
    const int x = right ? area.right() + 1 - m_margins.right() - w : m_margins.left();
    const int y = top ? m_margins.top() : area.bottom() + 1 - m_margins.bottom() - h;
    setGeometry(x, y, w, h);
}

bool Toast::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        place();
        if (m_shown)
            raise();
    } else if (watched == m_host && event->type() == QEvent::ChildAdded && m_shown) {
        // a widget added later must not cover the notice
        QTimer::singleShot(0, this, [this] {
            if (m_shown)
                raise();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void Toast::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(2, 1, -2, -3);
    // soft shadow
    for (int i = 3; i >= 1; --i) {
        QColor shade(0, 0, 0, 10 * (4 - i));
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawRoundedRect(box.translated(0, i * 0.7).adjusted(-i * 0.5, 0, i * 0.5, i * 0.3), Theme::radius + 1,
                          Theme::radius + 1);
    }
    const QColor accent = accentColor();
    const QColor soft = m_kind == Kind::Success ? Theme::profitSoft() : Theme::dangerSoft();
    QPainterPath path;
    path.addRoundedRect(box, Theme::radius, Theme::radius);
    p.fillPath(path, Theme::surface());
    // left band in the soft colour with the icon, and a strong edge
    p.save();
    p.setClipPath(path);
    p.fillRect(QRectF(box.left(), box.top(), kIconColumn - 8, box.height()), soft);
    p.fillRect(QRectF(box.left(), box.top(), 3, box.height()), accent);
    p.restore();
    QColor border = accent;
    border.setAlpha(110);
    p.setPen(QPen(border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius, Theme::radius);
    const qreal icon = 14;
    const QRectF iconRect(box.left() + (kIconColumn - 8 - icon) / 2 + 1, box.top() + 10, icon, icon);
    Icons::paint(p, iconRect, m_kind == Kind::Success ? Icons::Name::Check : Icons::Name::Alert, accent);
}
