/*
 * Converts a release record between JSON and its typed form. fromJson() gives absent members a
 * default and sends the two codes through codeOf(); publishBody() goes the other way and leaves
 * out what the server fills in.
 */
#include "app/appupdate/releaserecord.h"

#include "model/jsonreader.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int codeOf(const QJsonValue &v)
{
    // Casting NaN, an infinity or a double outside the int range to int is undefined behaviour,
    // hence the finite test and the clamp before the cast. A value of 12.9 becomes 12, -1.5
    // becomes -1 and 3e9 becomes 2147483647.
    const double d = JsonReader::toDouble(v, 0);
    if (!std::isfinite(d))
        return 0;
    return int(
        std::clamp(std::trunc(d), double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

} // namespace

ReleaseRecord ReleaseRecord::fromJson(const QJsonObject &o)
{
    ReleaseRecord r;
    r.id = JsonReader::optId(o.value(QLatin1String("id")));
    r.latestVersion = JsonReader::toString(o.value(QLatin1String("latestVersion")));
    r.latestVersionCode = codeOf(o.value(QLatin1String("latestVersionCode")));
    r.minVersion = JsonReader::toString(o.value(QLatin1String("minVersion")));
    r.minVersionCode = codeOf(o.value(QLatin1String("minVersionCode")));
    r.storeUrl = JsonReader::toString(o.value(QLatin1String("storeUrl")));
    r.updateMessage = JsonReader::toString(o.value(QLatin1String("updateMessage")));
    r.forceUpdate = JsonReader::toBool(o.value(QLatin1String("forceUpdate")), false);
    r.active = JsonReader::toBool(o.value(QLatin1String("active")), false);
    r.createdAt = JsonReader::toDateTimeText(o.value(QLatin1String("createdAt")));
    return r;
}

QJsonObject ReleaseRecord::publishBody() const
{
    // The member `active` is not consulted: a record holding false is still sent as true.
    return QJsonObject{
        {QStringLiteral("latestVersion"), latestVersion}, {QStringLiteral("latestVersionCode"), latestVersionCode},
        {QStringLiteral("minVersion"), minVersion},       {QStringLiteral("minVersionCode"), minVersionCode},
        {QStringLiteral("storeUrl"), storeUrl},           {QStringLiteral("updateMessage"), updateMessage},
        {QStringLiteral("forceUpdate"), forceUpdate},     {QStringLiteral("active"), true},
    };
}
