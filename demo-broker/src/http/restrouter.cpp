/*
 * Finds the route for a method and path, and gives handlers checked access to path and query
 * parameters. add() stores each pattern as segments; match() splits the incoming path the same way
 * and compares segment by segment, collecting the "{name}" captures that idParam() later reads.
 * The readers throw ApiError 400 on malformed input, so handlers can use the results directly.
 */
#include "http/restrouter.h"

#include "common/brokertime.h"

#include <QRegularExpression>

qint64 RequestContext::idParam(const QString &name) const
{
    const QString text = params.value(name);
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    // A name the pattern did not capture yields empty text, which fails the conversion and also
    // ends here. The echo is cut to 40 characters to keep the message short.
    if (!ok || id < 1)
        throw ApiError{400, QStringLiteral("'%1' is not a valid id").arg(text.left(40))};
    return id;
}

int RequestContext::intQuery(const QString &name, int fallback, int minimum, int maximum) const
{
    if (!request.hasQuery(name))
        return fallback;
    const QString text = request.queryValue(name).trimmed();
    // "size=" without a value acts like an absent parameter. The fallback itself is not checked
    // against the range.
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < minimum || value > maximum)
        throw ApiError{400,
                       QStringLiteral("Query parameter '%1' must be a whole number from %2 to %3")
                           .arg(name)
                           .arg(minimum)
                           .arg(maximum)};
    return value;
}

QDateTime RequestContext::dateQuery(const QString &name) const
{
    const QString text = request.queryValue(name).trimmed();
    if (text.isEmpty())
        return {};
    // The broker's wall clock: a text without a zone is Indian time, like every date-time the broker writes.
    const QDateTime moment = BrokerTime::fromText(text);
    if (!moment.isValid())
        throw ApiError{
            400, QStringLiteral("Query parameter '%1' must be a local date-time like 2026-12-16T09:15:00").arg(name)};
    // Handlers get UTC: 09:15 Indian time becomes 03:45.
    return moment.toUTC();
}

QJsonValue RequestContext::listOrPage(const QJsonArray &rows, int defaultSize) const
{
    if (!wantsPage())
        return rows;
    // Pages count from 0, so a request with only size=20 gets the first 20 rows' page.
    const int page = intQuery(QStringLiteral("page"), 0, 0, 1000000);
    const int size = intQuery(QStringLiteral("size"), defaultSize, 1, 10000);
    return pageOf(rows, page, size);
}

QStringList RestRouter::split(const QString &path)
{
    // Empty parts are dropped, so "/clients//12/" and "clients/12" give the same segments.
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

void RestRouter::add(const QString &method, const QString &pattern, RouteAccess access, RouteHandler handler)
{
    m_routes.append(Route{method, split(pattern), std::move(access), std::move(handler)});
}

// The matching route with the most literal segments wins: for "/clients/summary", a pattern
// "/clients/summary" (2) beats "/clients/{id}" (1). On a tie the route added first stays.
RestRouter::Match RestRouter::match(const QString &method, const QString &path) const
{
    const QStringList parts = split(path);
    Match best;
    // Starts below zero so that a pattern without literal segments can still win.
    int bestLiterals = -1;
    for (const Route &route : m_routes) {
        if (route.segments.size() != parts.size())
            continue;
        QHash<QString, QString> params;
        int literals = 0;
        bool matches = true;
        for (qsizetype i = 0; i < parts.size() && matches; ++i) {
            const QString &segment = route.segments.at(i);
            if (segment.startsWith(QLatin1Char('{')) && segment.endsWith(QLatin1Char('}'))) {
                params.insert(segment.mid(1, segment.size() - 2), parts.at(i));
            } else if (segment == parts.at(i)) {
                ++literals;
            } else {
                matches = false;
            }
        }
        if (!matches)
            continue;
        // Set before the method test, so a caller can tell a wrong method from an unknown path.
        best.pathKnown = true;
        if (route.method != method || literals <= bestLiterals)
            continue;
        // Points into m_routes, so the match must not be kept across a later add().
        best.route = &route;
        best.params = params;
        bestLiterals = literals;
    }
    return best;
}
