#include "ui/kit/downloadcard.h"

#include "ui/kit/elidedlabel.h"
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
#include <QVariantAnimation>

namespace {
constexpr int kWidth = 380;
constexpr int kBadgeColumn = 52; // the file-kind badge on the left
constexpr int kBarHeight = 3;
} // namespace

DownloadCard::DownloadCard(QWidget *parent, int durationMs)
    : QWidget(parent)
    , m_host(parent)
    , m_durationMs(durationMs)
{
    setObjectName(QStringLiteral("downloadCard"));

    auto *outer = new QHBoxLayout(this);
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

    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("downloadCardClose"));
    m_close->setText(QStringLiteral("✕")); // drawn as the kit's close icon; the text names it
    m_close->setIcon(Icons::icon(Icons::Name::Close, Theme::textMuted()));
    m_close->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_close->setIconSize(QSize(12, 12));
    m_close->setFixedSize(20, 20);
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setAutoRaise(true);
    outer->addWidget(m_close, 0, Qt::AlignTop);
    connect(m_close, &QToolButton::clicked, this, &DownloadCard::dismiss);

    m_drain = new QVariantAnimation(this);
    m_drain->setStartValue(1.0);
    m_drain->setEndValue(0.0);
    connect(m_drain, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_remaining = value.toReal();
        update();
    });
    connect(m_drain, &QVariantAnimation::finished, this, &DownloadCard::dismiss);

    if (m_host)
        m_host->installEventFilter(this);
    hide();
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
    m_shown = true;
    m_remaining = 1.0;
    m_drain->stop();
    m_drain->setDuration(qMax(1, m_durationMs));
    place();
    show();
    raise();
    m_drain->start();
    update();
}

void DownloadCard::dismiss()
{
    m_drain->stop();
    if (!m_shown)
        return;
    m_shown = false;
    m_remaining = 0;
    hide();
    Q_EMIT dismissed();
}

QSize DownloadCard::sizeHint() const
{
    const int h = 9 + m_heading->sizeHint().height() + 2 + m_fileName->sizeHint().height() + 2 +
        m_detail->sizeHint().height() + 9 + kBarHeight;
    return QSize(kWidth, qMax(64, h));
}

void DownloadCard::place()
{
    if (!m_host)
        return;
    const QRect area = m_host->rect();
    const QSize s = sizeHint();
    const int w = qMin(s.width(), qMax(160, area.width() - 2 * margin));
    setGeometry(area.right() + 1 - margin - w, area.bottom() + 1 - margin - s.height(), w, s.height());
}

bool DownloadCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize) {
        place();
    } else if (watched == m_host && event->type() == QEvent::ChildAdded && m_shown) {
        // a widget the view adds later must not cover the card
        QTimer::singleShot(0, this, [this] {
            if (m_shown)
                raise();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void DownloadCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(2, 1, -2, -3);
    for (int i = 3; i >= 1; --i) { // soft shadow
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 10 * (4 - i)));
        p.drawRoundedRect(box.translated(0, i * 0.7).adjusted(-i * 0.5, 0, i * 0.5, i * 0.3), Theme::radius + 1,
                          Theme::radius + 1);
    }
    QPainterPath path;
    path.addRoundedRect(box, Theme::radius, Theme::radius);
    p.fillPath(path, Theme::surface());

    p.save();
    p.setClipPath(path);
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
    p.drawText(page.adjusted(0, 10, 0, 0), Qt::AlignCenter,
               m_kind == Kind::Csv ? QStringLiteral("CSV") : QStringLiteral("PDF"));
    // the bar that drains while the card stays
    const QRectF track(box.left(), box.bottom() - kBarHeight, box.width(), kBarHeight);
    p.fillRect(track, Theme::borderLight());
    p.fillRect(QRectF(track.left(), track.top(), track.width() * m_remaining, track.height()), Theme::accent());
    p.restore();

    p.setPen(QPen(Theme::border(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius, Theme::radius);
}
