#include "shell/desktopservices.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>

#ifdef QUORVEX_WITH_WEBENGINE
#include <QWebEngineView>
#endif

Q_LOGGING_CATEGORY(lcShell, "Shell")

DesktopServices::DesktopServices(std::function<bool(const QUrl &)> systemOpen, QObject *parent)
    : QObject(parent)
    , m_systemOpen(std::move(systemOpen))
{
    if (!m_systemOpen)
        m_systemOpen = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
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
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        openWindow(QStringLiteral("external"), url.host(), address, QSize(1024, 768));
    return false;
}

void DesktopServices::openWindow(const QString &label, const QString &title, const QString &address,
                                 const QSize &size)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qCWarning(lcShell) << "Refused to open window on" << url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        return;
    }
#ifdef QUORVEX_WITH_WEBENGINE
    auto *view = new QWebEngineView;
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setObjectName(label);
    view->setWindowTitle(title);
    view->resize(size);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        view->move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    view->load(url);
    view->show();
#else
    Q_UNUSED(label)
    Q_UNUSED(title)
    Q_UNUSED(size)
    if (!m_systemOpen(url))
        qCWarning(lcShell) << "Failed to open URL:" << url.toString(QUrl::RemoveUserInfo);
#endif
}
