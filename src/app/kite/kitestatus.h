#pragma once

#include <QJsonValue>
#include <QString>

/// What the backend reports of its Kite Connect bridge: the session, the ticker stream and the stored key.
struct KiteStatus
{
    QString apiStatus;
    QString websocketStatus;
    QString apiKey;    // empty when the backend keeps none
    QString loginTime; // as received; empty when missing

    /// The backend holds a valid Kite session.
    bool bridgeActive() const { return apiStatus == QLatin1String("CONNECTED"); }
    /// The backend's Kite ticker stream is connected.
    bool streaming() const { return websocketStatus == QLatin1String("CONNECTED"); }

    /// Read tolerantly from the answer's `data`; anything but an object gives an empty status.
    static KiteStatus fromJson(const QJsonValue &value);
};
