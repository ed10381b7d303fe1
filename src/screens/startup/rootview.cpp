/*
 * Keeps one full-size child screen in step with the application root and floats the update card
 * above it. A screenChanged signal leads to showScreen, which retires the old child, builds the
 * next one and emits screenShown. Release details are stored here because a ForcedUpdateScreen may
 * be built well after setRelease was called.
 */
#include "screens/startup/rootview.h"

#include "screens/startup/forcedupdatescreen.h"
#include "screens/startup/splashscreen.h"
#include "screens/startup/updatecard.h"

// The root is held by reference and must outlive the view. The first screen is built inside the
// constructor, so its screenShown is emitted before a caller can connect; currentScreen() gives
// that widget.
RootView::RootView(ApplicationRoot &root, const QString &installedVersion, ScreenFactory loginScreen,
                   ScreenFactory workspaceScreen, std::function<void(const QString &)> openUrl, QWidget *parent)
    : QWidget(parent)
    , m_root(root)
    , m_installed(installedVersion)
    , m_loginFactory(std::move(loginScreen))
    , m_workspaceFactory(std::move(workspaceScreen))
    , m_openUrl(std::move(openUrl))
    , m_card(new UpdateCard(installedVersion, m_openUrl, this))
{
    setObjectName(QStringLiteral("rootView"));
    connect(m_card, &UpdateCard::dismissRequested, this, &RootView::dismissUpdateRequested);
    connect(&m_root, &ApplicationRoot::screenChanged, this, &RootView::showScreen);
    connect(&m_root, &ApplicationRoot::updateCardVisibleChanged, this, [this](bool visible) {
        m_card->setShown(visible);
        if (visible)
            m_card->raise();
    });
    connect(&m_root, &ApplicationRoot::readyChanged, this, [this] {
        if (auto *splash = qobject_cast<SplashScreen *>(m_current.data()))
            splash->setStatus(m_root.splashStatus());
    });
    m_currentKind = m_root.screen();
    showScreen(m_root.screen());
    // The first screen is built even when the root already sits on the splash.
    if (!m_current) {
        m_currentKind = ApplicationRoot::Screen::Login;
        showScreen(m_root.screen());
    }
}

void RootView::setRelease(const QString &latestVersion, const QString &releaseNotes, const QString &downloadUrl)
{
    m_latest = latestVersion;
    m_notes = releaseNotes;
    m_downloadUrl = downloadUrl;
    m_card->setRelease(latestVersion, downloadUrl);
    if (auto *forced = qobject_cast<ForcedUpdateScreen *>(m_current.data()))
        forced->setRelease(latestVersion, releaseNotes, downloadUrl);
}

void RootView::showScreen(ApplicationRoot::Screen screen)
{
    // For the same screen again, the widget and its state are kept and no screenShown follows.
    if (m_current && screen == m_currentKind) {
        if (auto *splash = qobject_cast<SplashScreen *>(m_current.data()))
            splash->setStatus(m_root.splashStatus());
        return;
    }
    if (m_current) {
        m_current->hide();
        // Deletion waits for the event loop, since the change may have been started by a signal
        // from this very screen.
        m_current->deleteLater();
    }
    m_currentKind = screen;
    QWidget *next = nullptr;
    switch (screen) {
    case ApplicationRoot::Screen::Splash: {
        auto *splash = new SplashScreen(this);
        splash->setStatus(m_root.splashStatus());
        next = splash;
        break;
    }
    case ApplicationRoot::Screen::ForcedUpdate: {
        auto *forced = new ForcedUpdateScreen(m_installed, m_openUrl, this);
        forced->setRelease(m_latest, m_notes, m_downloadUrl);
        next = forced;
        break;
    }
    case ApplicationRoot::Screen::Login:
        // An empty factory gives a blank widget. A factory must return a non-null child of this
        // view, because the result is dereferenced below and placed in the view's coordinates.
        next = m_loginFactory ? m_loginFactory(this) : new QWidget(this);
        break;
    case ApplicationRoot::Screen::Workspace:
        next = m_workspaceFactory ? m_workspaceFactory(this) : new QWidget(this);
        break;
    }
    m_current = next;
    next->setGeometry(rect());
    next->show();
    // A new child is stacked on top of its siblings and would cover the card.
    m_card->raise();
    Q_EMIT screenShown(screen, next);
}

void RootView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_current)
        m_current->setGeometry(rect());
    m_card->reposition();
}
