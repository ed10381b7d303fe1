/*
 * Opens outside addresses by two routes that can both end in showWindow(). openUrl() tries the
 * system opener and falls back to a further window for web addresses; openWindow() goes straight
 * to a window when the web view is built in, and otherwise tries the system opener first. Both
 * parse strictly and check the scheme before opening anything. The windows have no parent, so
 * m_windows tracks them through QPointers until they close or this object is destroyed.
 */
#include "shell/desktopservices.h"

#include "shell/addresswindow.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>

#ifdef QUORVEX_WITH_WEBENGINE
#include <QWebEngineView>
#endif

Q_LOGGING_CATEGORY(lcShell, "Shell")

namespace {

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

DesktopServices::DesktopServices(std::function<bool(const QUrl &)> systemOpen, QObject *parent)
    : QObject(parent)
    , m_systemOpen(std::move(systemOpen))
{
    // Calling an empty std::function throws, so the default is filled in here and the later calls
    // need no check.
    if (!m_systemOpen)
        m_systemOpen = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

DesktopServices::~DesktopServices()
{
    // Windows the user has closed were deleted by WA_DeleteOnClose and left a null QPointer;
    // deleting null does nothing.
    for (const QPointer<QWidget> &window : std::as_const(m_windows))
        delete window.data();
}

bool DesktopServices::isOpenable(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    return scheme == QLatin1String("mailto") || scheme == QLatin1String("tel");
}

bool DesktopServices::openUrl(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!isOpenable(url)) {
        qCWarning(lcShell) << "Refused to open address" << url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        return false;
    }
    if (m_systemOpen(url))
        return true;
    qCWarning(lcShell) << "Failed to open URL:" << url.toString(QUrl::RemoveUserInfo);
    // The system opener has just failed: the further window must not be the same opener again.
    if (isWebAddress(url))
        showWindow(QStringLiteral("external"), url.host(), url, QSize(1024, 768));
    // False even when the fallback window was shown: the result tells whether the system opener
    // took the address.
    return false;
}

void DesktopServices::openWindow(const QString &label, const QString &title, const QString &address, const QSize &size)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!isWebAddress(url)) {
        qCWarning(lcShell) << "Refused to open window on" << url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        return;
    }
#ifndef QUORVEX_WITH_WEBENGINE
    if (m_systemOpen(url))
        return;
    qCWarning(lcShell) << "Failed to open URL:" << url.toString(QUrl::RemoveUserInfo);
#endif
    showWindow(label, title, url, size);
}

QList<QWidget *> DesktopServices::windows() const
{
    QList<QWidget *> open;
    for (const QPointer<QWidget> &window : m_windows) {
        if (window)
            open.append(window.data());
    }
    return open;
}

void DesktopServices::showWindow(const QString &label, const QString &title, const QUrl &url, const QSize &size)
{
    // Drops the entries whose window has been deleted, so closed windows do not pile up in the
    // list.
    m_windows.removeAll(nullptr);
#ifdef QUORVEX_WITH_WEBENGINE
    auto *view = new QWebEngineView;
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setAttribute(Qt::WA_QuitOnClose, false);
    view->setObjectName(label);
    view->setWindowTitle(title);
    view->resize(size);
    // For a size of 1024x768 on a 1920x1040 area at the origin, the centre (959, 519) less (512,
    // 384) puts the corner at (447, 135).
    if (QScreen *screen = QGuiApplication::primaryScreen())
        view->move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    view->load(url);
    QWidget *window = view;
#else
    Q_UNUSED(size)
    qCWarning(lcShell) << "This build has no embedded web view: showing the address in a window to copy";
    QWidget *window = new AddressWindow(label, title, url);
#endif
    m_windows.append(window);
    window->show();
    window->raise();
}
