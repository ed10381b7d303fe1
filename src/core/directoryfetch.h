#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

/// Result of one directory fetch.
struct FetchResult
{
    bool ok = false; // a 2xx answer arrived
    int status = 0;  // HTTP status, 0 when no answer
    QByteArray body;
    QString error; // transport or status error text when !ok
};

/// The native HTTP GET of the broker directory: only the configured directory address (any query string
/// allowed), only over https, or plain http to a loopback host.
class DirectoryFetch : public QObject
{
    Q_OBJECT
public:
    /// How long one fetch may take before it fails: a server that accepts and never answers must not keep the
    /// broker list loading for ever.
    static constexpr int kDefaultTimeoutMs = 30000;

    DirectoryFetch(QNetworkAccessManager &network, const QUrl &directoryUrl, int timeoutMs = kDefaultTimeoutMs,
                   QObject *parent = nullptr);

    QUrl directoryUrl() const { return m_directoryUrl; }
    /// True when `url` may be fetched: same scheme, host, port and path as the directory address,
    /// and https or a loopback host.
    bool isAllowed(const QUrl &url) const;

    /// Fetches `url`; `done` runs on the UI thread unless `context` was destroyed first. A fetch without a
    /// complete answer within the time limit is aborted and fails.
    void get(const QUrl &url, QObject *context, std::function<void(const FetchResult &)> done);

private:
    QNetworkAccessManager &m_network;
    QUrl m_directoryUrl;
    int m_timeoutMs;
};
