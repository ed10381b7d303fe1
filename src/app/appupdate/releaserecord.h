#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

/// One release record of the broker's app-update registry (GET /app-updates): the version in force, the oldest
/// version still allowed, where the installer is downloaded and whether older versions are blocked.
struct ReleaseRecord
{
    std::optional<qint64> id; ///< given by the server
    QString latestVersion;
    int latestVersionCode = 0;
    QString minVersion;
    int minVersionCode = 0;
    QString storeUrl;
    QString updateMessage;
    bool forceUpdate = false;
    bool active = false;
    QString createdAt; ///< as the server wrote it; empty when it sent none

    /// Missing texts read as empty, missing codes as 0, missing flags as false (a record that does not say it is
    /// in force is not).
    static ReleaseRecord fromJson(const QJsonObject &o);

    /// The body of POST /app-updates: every field but `id` and `createdAt`, with `active` always true.
    QJsonObject publishBody() const;
};
