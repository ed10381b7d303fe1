/*
 * Builds a page whose one action is a button that opens the download address, on a fixed-width
 * card centred over a dotted background. The constructor creates the widgets once and ends by
 * calling setRelease with empty values; later calls replace the texts and the address in place.
 * The button reads the stored address when clicked, so a new release needs no new connection. Each
 * setRelease also measures the card again, since its fixed height does not follow the text by
 * itself.
 */
#include "screens/startup/forcedupdatescreen.h"

#include "ui/kit/svgicon.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLabel *label(const QString &text, const char *name, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}
} // namespace

ForcedUpdateScreen::ForcedUpdateScreen(const QString &installedVersion, std::function<void(const QString &)> openUrl,
                                       QWidget *parent)
    : QWidget(parent)
    , m_openUrl(std::move(openUrl))
{
    setObjectName(QStringLiteral("forcedUpdateScreen"));

    auto *card = m_card = new QFrame(this);
    card->setObjectName(QStringLiteral("forcedUpdateCard"));
    card->setFixedWidth(440);

    auto *shield = new QLabel(card);
    shield->setObjectName(QStringLiteral("shieldIcon"));
    shield->setPixmap(SvgIcon::pixmap(SvgIcon::Glyph::Shield, Theme::Screen::blue(), 44, devicePixelRatioF()));
    shield->setAlignment(Qt::AlignCenter);

    auto *title = label(QStringLiteral("System Update Required"), "forcedUpdateTitle", card);
    title->setAlignment(Qt::AlignCenter);
    auto *subtitle = label(QStringLiteral("Quorvex Enterprise Terminal").toUpper(), "forcedUpdateSubtitle", card);
    subtitle->setAlignment(Qt::AlignCenter);

    auto *versions = new QFrame(card);
    versions->setObjectName(QStringLiteral("versionBox"));
    versions->setMinimumHeight(76);
    auto *vl = new QHBoxLayout(versions);
    vl->setContentsMargins(20, 14, 20, 14);
    // Places a value label under a new caption. The returned layout has no parent until addLayout
    // takes it over, so each result must be added to a layout.
    auto column = [versions](const QString &caption, QLabel *value) {
        auto *box = new QVBoxLayout;
        auto *c = new QLabel(caption.toUpper(), versions);
        // An object name is meant to identify one widget; this property can mark both captions for
        // a style sheet.
        c->setProperty("class", QStringLiteral("versionCaption"));
        c->setAlignment(Qt::AlignCenter);
        value->setAlignment(Qt::AlignCenter);
        box->addWidget(c);
        box->addWidget(value);
        return box;
    };
    auto *installed = label(QStringLiteral("v") + installedVersion, "installedVersion", versions);
    m_latest = label(QString(), "latestVersion", versions);
    auto *arrows = new QLabel(versions);
    arrows->setPixmap(SvgIcon::pixmap(SvgIcon::Glyph::Refresh, Theme::Screen::faint(), 22, devicePixelRatioF()));
    vl->addLayout(column(QStringLiteral("Installed"), installed), 1);
    vl->addWidget(arrows);
    vl->addLayout(column(QStringLiteral("Latest"), m_latest), 1);

    auto *heading = label(QStringLiteral("What's New"), "whatsNewHeading", card);
    m_notes = label(QString(), "releaseNotes", card);
    m_notes->setWordWrap(true);

    m_install = new QPushButton(QStringLiteral("Install Update Now"), card);
    m_install->setObjectName(QStringLiteral("installUpdateButton"));
    m_install->setIcon(SvgIcon::icon(SvgIcon::Glyph::Download, Qt::white));
    m_install->setCursor(Qt::PointingHandCursor);
    connect(m_install, &QPushButton::clicked, this, [this] {
        // A click does nothing until an address is set; calling an empty std::function would throw
        // std::bad_function_call.
        if (!m_downloadUrl.isEmpty() && m_openUrl)
            m_openUrl(m_downloadUrl);
    });

    auto *note = label(QStringLiteral("An update is necessary to ensure security and compatibility with our latest "
                                      "trading protocols."),
                       "forcedUpdateNote", card);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);

    auto *cl = new QVBoxLayout(card);
    cl->setContentsMargins(32, 30, 32, 26);
    cl->setSpacing(10);
    cl->addWidget(shield);
    cl->addWidget(title);
    cl->addWidget(subtitle);
    cl->addSpacing(10);
    cl->addWidget(versions);
    cl->addSpacing(8);
    cl->addWidget(heading);
    cl->addWidget(m_notes);
    cl->addSpacing(10);
    cl->addWidget(m_install);
    cl->addWidget(note);

    auto *footer = label(QStringLiteral("Quorvex Global Infrastructure").toUpper(), "forcedUpdateFooter", this);
    footer->setAlignment(Qt::AlignCenter);

    auto *outer = new QVBoxLayout(this);
    // Equal stretches above and below keep card and footer together in the vertical middle.
    outer->addStretch(1);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addSpacing(16);
    outer->addWidget(footer);
    outer->addStretch(1);

    // Must come after the card's layout exists, because setRelease dereferences it; the call also
    // gives the card its first height.
    setRelease(QString(), QString(), QString());
}

// Empty notes fall back to a stock sentence, while an empty version shows as a bare "v". The texts
// are set before the height is measured, otherwise the card would be sized for the previous
// release. With side margins of 32 px on a 440 px card, the notes wrap within 376 px.
void ForcedUpdateScreen::setRelease(const QString &latestVersion, const QString &releaseNotes,
                                    const QString &downloadUrl)
{
    m_latest->setText(QStringLiteral("v") + latestVersion);
    m_notes->setText(
        releaseNotes.isEmpty()
            ? QStringLiteral("Performance optimizations and stability improvements for the Quorvex engine.")
            : releaseNotes);
    m_downloadUrl = downloadUrl;
    // Word-wrapped texts: the card is as tall as its content needs at its fixed width.
    m_card->setFixedHeight(m_card->layout()->totalHeightForWidth(m_card->width()));
}

void ForcedUpdateScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::Screen::face());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::Screen::borderStrong());
    // Dots 2 px wide sit on a 20 px grid that starts half a step in: a width of 50 gives x = 10
    // and 30.
    for (int y = 10; y < height(); y += 20)
        for (int x = 10; x < width(); x += 20)
            p.drawEllipse(QPointF(x, y), 1.0, 1.0);
}
