#pragma once

#include "net/rest/restresult.h"

#include <QJsonObject>

/// A 2xx answer whose envelope does not say `success` false (a bare answer without an envelope counts as done).
inline bool answeredSuccess(const RestResult &r)
{
    if (!r.ok)
        return false;
    const QJsonObject o = r.body.toObject();
    return !o.contains(QLatin1StringView("success")) || r.success();
}
