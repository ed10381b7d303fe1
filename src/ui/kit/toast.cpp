/*
 * Lays out, paints and times a short notice card on top of CornerCard. showMessage stores the kind
 * and heading text first, and the labels, accent colour, side band and icon are all derived from
 * that state. CornerCard supplies the showing, the close button and dismiss, while the overrides
 * here give the size, border colour and content. A single-shot timer calls dismiss when the
 * duration is positive.
 */
#include "ui/kit/toast.h"

#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kWidth = 300;
constexpr int kIconColumn = 34; // accent bar and icon on the left
} // namespace

Toast::Toast(QWidget *host, int durationMs)
    : CornerCard(host, 120)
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
    // Tags in a message appear as typed instead of being interpreted as rich text.
    m_message->setTextFormat(Qt::PlainText);
    QPalette pal = m_message->palette();
    pal.setColor(QPalette::WindowText, Theme::text());
    m_message->setPalette(pal);
    texts->addWidget(m_heading);
    texts->addWidget(m_message);
    outer->addLayout(texts, 1);

    closeButton()->setObjectName(QStringLiteral("kitToastClose"));
    outer->addWidget(closeButton(), 0, Qt::AlignTop);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Toast::dismiss);
}

QString Toast::heading() const
{
    if (!m_headingText.isEmpty())
        return m_headingText;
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

void Toast::showMessage(Kind kind, const QString &message, const QString &ownHeading)
{
    // Kind and heading text must be set first: heading() and accentColor() below read them.
    m_kind = kind;
    m_headingText = ownHeading;
    m_heading->setText(heading());
    QPalette pal = m_heading->palette();
    pal.setColor(QPalette::WindowText, accentColor());
    m_heading->setPalette(pal);
    m_message->setText(message);
    showCard();
    // Starting a running timer restarts its full time. The stop matters when setDuration made the
    // toast sticky while an earlier countdown was still running. A changed duration takes effect
    // here, at the next notice.
    if (m_durationMs > 0)
        m_timer->start(m_durationMs);
    else
        m_timer->stop();
}

void Toast::stopShowing()
{
    m_timer->stop();
}

QSize Toast::sizeHint() const
{
    // Mirrors the constructor's layout: left column, right margin, spacing and 20 px for the close
    // button, so 300 - 34 - 6 - 6 - 20 = 234. Change both together or the wrapped height comes out
    // wrong.
    const int textWidth = kWidth - kIconColumn - 6 - 6 - 20;
    const int messageHeight = m_message->heightForWidth(textWidth);
    // Top margin, heading, text spacing, message, bottom margin. With a 16 px heading and a 30 px
    // message this is 8 + 16 + 2 + 30 + 9 = 65; shorter results are raised to 48.
    const int h = 8 + m_heading->sizeHint().height() + 2 + qMax(messageHeight, m_message->sizeHint().height()) + 9;
    return QSize(kWidth, qMax(48, h));
}

QColor Toast::borderColor() const
{
    QColor border = accentColor();
    border.setAlpha(110);
    return border;
}

void Toast::paintContent(QPainter &p, const QRectF &box)
{
    // left band in the soft colour with the icon, and a strong edge
    const QColor accent = accentColor();
    const QColor soft = m_kind == Kind::Success ? Theme::profitSoft() : Theme::dangerSoft();
    p.fillRect(QRectF(box.left(), box.top(), kIconColumn - 8, box.height()), soft);
    p.fillRect(QRectF(box.left(), box.top(), 3, box.height()), accent);
    const qreal icon = 14;
    // The band is 34 - 8 = 26 px wide, so the icon starts at (26 - 14) / 2 + 1 = 7; the extra
    // pixel offsets the 3 px edge.
    const QRectF iconRect(box.left() + (kIconColumn - 8 - icon) / 2 + 1, box.top() + 10, icon, icon);
    Icons::paint(p, iconRect, m_kind == Kind::Success ? Icons::Name::Check : Icons::Name::Alert, accent);
}
