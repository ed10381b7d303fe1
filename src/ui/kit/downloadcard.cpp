/*
 * Builds and paints a card that reports a saved export and counts down its own time on screen. One
 * animation drives the countdown: its ticks store the share left in m_remaining and ask for a
 * repaint, paintContent turns that share into the width of the bottom bar, and the end of the
 * animation calls dismiss. Child widgets hold the texts while the badge and the bar are painted,
 * so layout margins and painted coordinates must agree.
 */
#include "ui/kit/downloadcard.h"

#include "ui/kit/elidedlabel.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr int kWidth = 380;
constexpr int kBadgeColumn = 52; // the file-kind badge on the left
constexpr int kBarHeight = 3;
} // namespace

DownloadCard::DownloadCard(QWidget *parent, int durationMs)
    : CornerCard(parent, 160, Qt::BottomRightCorner)
    , m_durationMs(durationMs)
{
    setObjectName(QStringLiteral("downloadCard"));

    auto *outer = new QHBoxLayout(this);
    // The left margin keeps the texts clear of the painted badge, which spans 14 to 40 from the
    // box's left edge; the bottom margin of 9 + 3 = 12 keeps them off the bar.
    outer->setContentsMargins(kBadgeColumn, 9, 6, 9 + kBarHeight);
    outer->setSpacing(6);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    m_heading = new QLabel(QStringLiteral("Download Complete"), this);
    m_heading->setObjectName(QStringLiteral("downloadCardHeading"));
    m_heading->setFont(Theme::font(Theme::titleFontPx, true));
    QPalette headingPalette = m_heading->palette();
    headingPalette.setColor(QPalette::WindowText, Theme::profit());
    m_heading->setPalette(headingPalette);
    m_fileName = new ElidedLabel(QString(), this);
    m_fileName->setObjectName(QStringLiteral("downloadCardFileName"));
    m_fileName->setFont(Theme::font(Theme::fontPx, true));
    m_fileName->setColor(Theme::text());
    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("downloadCardDetail"));
    m_detail->setFont(Theme::font(Theme::smallFontPx));
    QPalette detailPalette = m_detail->palette();
    detailPalette.setColor(QPalette::WindowText, Theme::textMuted());
    m_detail->setPalette(detailPalette);
    texts->addWidget(m_heading);
    texts->addWidget(m_fileName);
    texts->addWidget(m_detail);
    outer->addLayout(texts, 1);

    closeButton()->setObjectName(QStringLiteral("downloadCardClose"));
    closeButton()->setText(QStringLiteral("✕")); // drawn as the kit's close icon; the text names it
    closeButton()->setToolButtonStyle(Qt::ToolButtonIconOnly);
    outer->addWidget(closeButton(), 0, Qt::AlignTop);

    m_drain = new QVariantAnimation(this);
    m_drain->setStartValue(1.0);
    m_drain->setEndValue(0.0);
    connect(m_drain, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_remaining = value.toReal();
        update();
    });
    // A run that reaches its end emits finished; stop() before the end does not, so restarting or
    // halting the drain causes no dismissal.
    connect(m_drain, &QVariantAnimation::finished, this, &DownloadCard::dismiss);
}

QString DownloadCard::detailText(Kind kind)
{
    return kind == Kind::Csv ? QStringLiteral("CSV Spreadsheet · Saved to Downloads")
                             : QStringLiteral("PDF Report · Saved to Downloads");
}

QString DownloadCard::fileName() const
{
    return m_fileName->text();
}

void DownloadCard::showSaved(const QString &fileName, Kind kind)
{
    m_kind = kind;
    m_fileName->setText(fileName);
    m_detail->setText(detailText(kind));
    m_remaining = 1.0;
    m_drain->stop();
    // qMax turns a zero or negative time into 1 ms, so the drain still runs to its end and the
    // card goes away.
    m_drain->setDuration(qMax(1, m_durationMs));
    showCard();
    m_drain->start();
}

void DownloadCard::stopShowing()
{
    // Halted here, the drain can no longer dismiss the card later.
    m_drain->stop();
    m_remaining = 0;
}

QSize DownloadCard::sizeHint() const
{
    // The fixed terms repeat the constructor's margins and spacing, 25 pixels in all, so both must
    // change together. Text heights of 16, 14 and 12 give 67; three of 12 give 61, which is raised
    // to 64.
    const int h = 9 + m_heading->sizeHint().height() + 2 + m_fileName->sizeHint().height() + 2 +
        m_detail->sizeHint().height() + 9 + kBarHeight;
    return QSize(kWidth, qMax(64, h));
}

void DownloadCard::paintContent(QPainter &p, const QRectF &box)
{
    // the file-kind badge: a page with its corner folded, "CSV" in green or "PDF" in red
    const QColor kindColor = m_kind == Kind::Csv ? Theme::profit() : Theme::danger();
    const QRectF page(box.left() + 14, box.top() + 12, 26, 32);
    QPainterPath sheet;
    sheet.moveTo(page.topLeft());
    sheet.lineTo(page.right() - 8, page.top());
    sheet.lineTo(page.right(), page.top() + 8);
    sheet.lineTo(page.bottomRight());
    sheet.lineTo(page.bottomLeft());
    sheet.closeSubpath();
    p.fillPath(sheet, m_kind == Kind::Csv ? Theme::profitSoft() : Theme::dangerSoft());
    p.setPen(QPen(kindColor, 1.2));
    p.drawPath(sheet);
    p.setFont(Theme::font(8, true));
    // Dropping the top by 10 centres the letters 5 pixels below the middle of the page, clear of
    // the folded corner.
    p.drawText(page.adjusted(0, 10, 0, 0), Qt::AlignCenter,
               m_kind == Kind::Csv ? QStringLiteral("CSV") : QStringLiteral("PDF"));
    // the bar that drains while the card stays
    const QRectF track(box.left(), box.bottom() - kBarHeight, box.width(), kBarHeight);
    p.fillRect(track, Theme::borderLight());
    // At 2500 ms of the default 5000 the share is 0.5, so a track 380 wide is filled for 190.
    p.fillRect(QRectF(track.left(), track.top(), track.width() * m_remaining, track.height()), Theme::accent());
}
