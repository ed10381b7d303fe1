#pragma once

#include "net/rest/queryparams.h"
#include "net/rest/restpath.h"
#include "net/rest/restresult.h"

#include <QByteArray>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

/// The one HTTP client for the broker's REST interface: base address and token read at send time, JSON in and out,
/// and a forced logout when the server rejects the session.
///
/// Every call takes a context object: when it is destroyed before the answer arrives, the answer is dropped (a
/// closed view never hears back). Answers always arrive asynchronously, on the thread of the client. There is no
/// time limit and no retry. TLS certificates are always verified.
class RestClient : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void(const RestResult &)>;
    using TextProvider = std::function<QString()>;

    /// `baseUrl` gives the selected broker's `apiUrl` and `token` the session token; both are read for every
    /// request when it is sent. `forcedLogout` runs once for this client when a request outside "/auth/login" and
    /// "/public/" is answered 401 or 403 while the token it was sent with is still the one in use: the owner
    /// clears the token and restarts the application (the restart builds a new client). A late answer to a request
    /// of an earlier session (signed out, or another user signed in since) ends nothing. It must not destroy the
    /// client synchronously.
    RestClient(QNetworkAccessManager &network, TextProvider baseUrl, TextProvider token,
               std::function<void()> forcedLogout, QObject *parent = nullptr);
    ~RestClient() override;

    /// Shorthand for RestPath::format: RestClient::path(u"/risk/client/%1", id).
    template <typename... Args>
    static RestPath path(QStringView pattern, const Args &...values)
    {
        return RestPath::format(pattern, values...);
    }

    void get(const RestPath &path, QObject *context, Callback done);
    void get(const RestPath &path, const QueryParams &query, QObject *context, Callback done);
    /// `body` is sent as JSON; an undefined body sends none.
    void post(const RestPath &path, const QJsonValue &body, QObject *context, Callback done);
    void post(const RestPath &path, const QueryParams &query, const QJsonValue &body, QObject *context, Callback done);
    /// `json` is sent as it is, for bodies whose member order matters (QJsonObject sorts its members).
    void postJson(const RestPath &path, const QByteArray &json, QObject *context, Callback done);
    void put(const RestPath &path, const QJsonValue &body, QObject *context, Callback done);
    void patch(const RestPath &path, const QJsonValue &body, QObject *context, Callback done);
    void del(const RestPath &path, QObject *context, Callback done);
    void del(const RestPath &path, const QueryParams &query, QObject *context, Callback done);

    /// Any method; the calls above go through here.
    void send(const QByteArray &method, const RestPath &path, const QueryParams &query, const QJsonValue &body,
              QObject *context, Callback done);

    /// True once a rejected session has triggered the forced logout of this client.
    bool forcedLogoutTriggered() const { return m_forcedLogoutTriggered; }

    /// Whether a 401 or 403 on `path` means the session is no longer valid.
    static bool endsSession(int status, const QString &path);

    /// The full address for a request, or an invalid URL with `error` set.
    static QUrl requestUrl(const QString &baseUrl, const RestPath &path, const QueryParams &query,
                           QString *error = nullptr);

private:
    void sendPayload(const QByteArray &method, const RestPath &path, const QueryParams &query,
                     const std::optional<QByteArray> &payload, QObject *context, Callback done);
    void finish(QNetworkReply *reply, const QString &pathText, const QString &sentToken,
                const QPointer<QObject> &context, bool hasContext, const Callback &done);
    void failLocally(const QString &error, QObject *context, Callback done);

    QNetworkAccessManager &m_network;
    TextProvider m_baseUrl;
    TextProvider m_token;
    std::function<void()> m_forcedLogout;
    bool m_forcedLogoutTriggered = false;
};
