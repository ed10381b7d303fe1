#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

/// Hands addresses to the system browser and opens further windows on outside pages.
class DesktopServices : public QObject
{
    Q_OBJECT
public:
    /// `systemOpen` defaults to QDesktopServices::openUrl; tests replace it.
    explicit DesktopServices(std::function<bool(const QUrl &)> systemOpen = {}, QObject *parent = nullptr);
    ~DesktopServices() override;

    /// Only http, https, mailto and tel addresses may be opened.
    static bool isOpenable(const QUrl &url);

    /// Opens the address in the default browser; when that fails it is logged as "Failed to open URL:"
    /// and a web address opens in a further window instead. Refused addresses are logged and ignored.
    bool openUrl(const QString &address);

    /// A further top-level window showing an outside address, centred on the screen. A build without an embedded
    /// web view hands the address to the system browser, and when that fails shows a window with the address to
    /// copy.
    void openWindow(const QString &label, const QString &title, const QString &address, const QSize &size);

    /// The further windows still open.
    QList<QWidget *> windows() const;

private:
    /// The further window itself: the page in an embedded web view, or the address to copy without one.
    void showWindow(const QString &label, const QString &title, const QUrl &url, const QSize &size);

    std::function<bool(const QUrl &)> m_systemOpen;
    QList<QPointer<QWidget>> m_windows;
};
