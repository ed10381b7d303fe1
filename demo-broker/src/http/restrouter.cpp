#include "http/restrouter.h"

#include <QRegularExpression>

qint64 RequestContext::idParam(const QString &name) const
{
    const QString text = params.value(name);
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id < 1)
        throw ApiError{400, QStringLiteral("'%1' is not a valid id").arg(text.left(40))};
    return id;
}

int RequestContext::intQuery(const QString &name, int fallback, int minimum, int maximum) const
{
    if (!request.hasQuery(name))
        return fallback;
    const QString text = request.queryValue(name).trimmed();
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
    QDateTime moment = QDateTime::fromString(text, Qt::ISODate);
    if (!moment.isValid())
        moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (day.isValid())
            moment = day.startOfDay(Qt::UTC);
    }
    if (!moment.isValid())
        throw ApiError{400,
                       QStringLiteral("Query parameter '%1' must be a date-time like 2025-01-31T23:59:59").arg(name)};
    if (moment.timeSpec() == Qt::LocalTime)
        moment.setTimeSpec(Qt::UTC);
    return moment.toUTC();
}

QJsonValue RequestContext::listOrPage(const QJsonArray &rows, int defaultSize) const
{
    if (!wantsPage())
        return rows;
    const int page = intQuery(QStringLiteral("page"), 0, 0, 1000000);
    const int size = intQuery(QStringLiteral("size"), defaultSize, 1, 10000);
    return pageOf(rows, page, size);
}

QStringList RestRouter::split(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

void RestRouter::add(const QString &method, const QString &pattern, RouteAccess access, RouteHandler handler)
{
    m_routes.append(Route{method, split(pattern), std::move(access), std::move(handler)});
}

RestRouter::Match RestRouter::match(const QString &method, const QString &path) const
{
    const QStringList parts = split(path);
    Match best;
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
        best.pathKnown = true;
        if (route.method != method || literals <= bestLiterals)
            continue;
        best.route = &route;
        best.params = params;
        bestLiterals = literals;
    }
    return best;
}
