/*
 * Wraps a payload in a JSON object with success, message and data.
 */
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

/// The server's answer envelope around `data`, as compact JSON.
inline QByteArray envelope(const QJsonValue &data, bool success = true, const QString &message = QString())
{
    // An undefined `data` leaves its key out, because QJsonObject stores no undefined values; null
    // is kept.
    return QJsonDocument(QJsonObject{{QStringLiteral("success"), success},
                                     {QStringLiteral("message"), message},
                                     {QStringLiteral("data"), data}})
        .toJson(QJsonDocument::Compact);
}
