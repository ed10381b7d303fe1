/*
 * Turns the backend's square-off log into typed runs and derives from each a tone and a short
 * count text.
 */
#include "app/settings/squareoffrun.h"

#include "model/jsonreader.h"

SquareOffRun::Tone SquareOffRun::tone() const
{
    // The comparison is exact and case-sensitive, so "success" would fall through to Neutral.
    if (status == QLatin1String("SUCCESS"))
        return Tone::Success;
    if (status == QLatin1String("PARTIAL"))
        return Tone::Partial;
    if (status == QLatin1String("FAILED"))
        return Tone::Failed;
    return Tone::Neutral;
}

QString SquareOffRun::countsText() const
{
    return QStringLiteral("%1/%2").arg(successCount).arg(failCount);
}

SquareOffRun SquareOffRun::fromJson(const QJsonObject &o)
{
    SquareOffRun run;
    run.exchange = JsonReader::toString(o.value(QLatin1String("exchange")));
    run.status = JsonReader::toString(o.value(QLatin1String("status")));
    run.createdAt = JsonReader::toDateTimeText(o.value(QLatin1String("createdAt")));
    run.successCount = JsonReader::toId(o.value(QLatin1String("successCount")));
    run.failCount = JsonReader::toId(o.value(QLatin1String("failCount")));
    return run;
}

QList<SquareOffRun> SquareOffRun::listFromJson(const QJsonValue &v)
{
    QList<SquareOffRun> out;
    // toArray() gives an empty array for a value of another kind, so the loop then adds nothing.
    const QJsonArray list = v.toArray();
    for (const QJsonValue &item : list) {
        // An element that is not an object is dropped instead of becoming a blank run, so the
        // result can be shorter than the array.
        if (item.isObject())
            out.append(fromJson(item.toObject()));
    }
    return out;
}
