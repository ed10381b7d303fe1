#pragma once

#include "core/broker.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class Clock;
class RestClient;
class WorkspaceWindows;

/// A client's deposit and withdrawal entry points: whether the broker allows them (`/trader/me`) and where each
/// leads (the broker's external funding page in a further window, else the trader funds window).
class WorkspaceFunding : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Deposit, Withdrawal };

    /// Opens a further window (label, address, title, size, centred); false when it could not be created.
    using OpenWindow =
        std::function<bool(const QString &label, const QUrl &url, const QString &title, const QSize &size)>;
    /// Opens an address in the system browser.
    using OpenUrl = std::function<void(const QUrl &url)>;
    using BrokerProvider = std::function<std::optional<Broker>()>;

    static constexpr QSize kWindowSize{1024, 768};

    WorkspaceFunding(RestClient &rest, WorkspaceWindows &windows, const Clock &clock, BrokerProvider broker,
                     OpenWindow openWindow, OpenUrl openUrl, QObject *parent = nullptr);

    bool depositAllowed() const { return m_depositAllowed; }
    bool withdrawalAllowed() const { return m_withdrawalAllowed; }

    /// GET /trader/me: reads both flags; any failure leaves them false, silently.
    void loadFlags();
    /// The funding steps for `username`.
    void start(Kind kind, const QString &username);

    /// The external address with its `username` query parameter set; an invalid URL when `address` is unusable.
    static QUrl externalUrl(const QString &address, const QString &username);

Q_SIGNALS:
    void flagsChanged();
    /// The answer to /trader/me was handled (whatever it was).
    void flagsLoaded();

private:
    RestClient &m_rest;
    WorkspaceWindows &m_windows;
    const Clock &m_clock;
    BrokerProvider m_broker;
    OpenWindow m_openWindow;
    OpenUrl m_openUrl;
    bool m_depositAllowed = false;
    bool m_withdrawalAllowed = false;
};
