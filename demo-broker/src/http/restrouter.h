#pragma once

#include "http/httprequest.h"
#include "http/httpresult.h"
#include "http/jsonbody.h"
#include "http/principal.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

/// Who may call a route.
struct RouteAccess
{
    enum class Kind { Public, Authenticated, ClientOnly, StaffWithCode };
    Kind kind = Kind::Authenticated;
    QStringList anyOfCodes;  // StaffWithCode: any one of these codes
    bool clientsToo = false; // StaffWithCode: clients pass as well (the handler limits them to their own data)

    static RouteAccess publicRoute() { return {Kind::Public, {}, false}; }
    static RouteAccess authenticated() { return {Kind::Authenticated, {}, false}; }
    static RouteAccess clientOnly() { return {Kind::ClientOnly, {}, false}; }
    static RouteAccess staff(QStringList codes) { return {Kind::StaffWithCode, std::move(codes), false}; }
    static RouteAccess staffOrClient(QStringList codes) { return {Kind::StaffWithCode, std::move(codes), true}; }
};

/// What a handler sees of one request: the request, path parameters and the principal.
struct RequestContext
{
    const HttpRequest &request;
    QString path;                   // path below the broker's API base, e.g. "/clients/12"
    QHash<QString, QString> params; // "{name}" captures of the route pattern
    std::optional<Principal> principal;

    const Principal &user() const { return *principal; }
    QString param(const QString &name) const { return params.value(name); }
    /// A path parameter that must be a positive whole number (400 otherwise).
    qint64 idParam(const QString &name) const;
    JsonBody body() const { return JsonBody::parse(request.body); }
    JsonBody optionalBody() const { return JsonBody::parseOptional(request.body); }
    /// Integer query parameter with a default; malformed values throw ApiError 400.
    int intQuery(const QString &name, int fallback, int minimum, int maximum) const;
    /// A "YYYY-MM-DDTHH:MM:SS" query parameter, Indian time unless it names a zone; invalid QDateTime when absent,
    /// ApiError 400 when malformed.
    QDateTime dateQuery(const QString &name) const;
    /// The rows as a page object when page or size is asked for, else the plain list.
    QJsonValue listOrPage(const QJsonArray &rows, int defaultSize = 100) const;
    bool wantsPage() const
    {
        return request.hasQuery(QStringLiteral("page")) || request.hasQuery(QStringLiteral("size"));
    }
};

using RouteHandler = std::function<HttpResult(RequestContext &)>;

/// Method + path pattern table ("/clients/{id}/transactions") of one broker's REST interface.
class RestRouter
{
public:
    struct Route
    {
        QString method;
        QStringList segments;
        RouteAccess access;
        RouteHandler handler;
    };

    struct Match
    {
        const Route *route = nullptr;
        QHash<QString, QString> params;
        bool pathKnown = false; // some route has this path, maybe with another method
    };

    void add(const QString &method, const QString &pattern, RouteAccess access, RouteHandler handler);
    Match match(const QString &method, const QString &path) const;

    static QStringList split(const QString &path);

private:
    QList<Route> m_routes;
};
