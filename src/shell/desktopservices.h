#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>

/// Hands addresses to the system browser and opens further windows on outside pages.
class DesktopServices : public QObject
{
    Q_OBJECT
public:
    /// `systemOpen` defaults to QDesktopServices::openUrl; tests replace it.
    explicit DesktopServices(std::function<bool(const QUrl &)> systemOpen = {}, QObject *parent = nullptr);

    /// Only http, https, mailto and tel addresses may be opened.
    static bool isOpenable(const QUrl &url);

    /// Opens the address in the default browser; when that fails it is logged as "Failed to open URL:"
    /// and the address opens in a further window instead. Refused addresses are logged and ignored.
    bool openUrl(const QString &address);

    /// A further top-level window showing an outside address, centred on the screen. Without an embedded
    /// web view in this build, the address goes to the system browser.
    void openWindow(const QString &label, const QString &title, const QString &address, const QSize &size);

private:
    std::function<bool(const QUrl &)> m_systemOpen;
};
