#pragma once

#include <QString>

#include <optional>

/// One alert of the Kite bridge view (a single-button dialog): its title, message and whether it reports a failure.
struct KiteAlert
{
    QString title;
    QString message;
    bool danger = false;

    bool operator==(const KiteAlert &other) const = default;

    static KiteAlert saved();
    static KiteAlert updateFailed(const QString &reason);
    static KiteAlert authenticationError(const QString &reason);
    /// What the backend's redirect after a Kite login reports through the application's `status` and `message`
    /// query parameters: an alert for "success" and "error", nothing for anything else.
    static std::optional<KiteAlert> forCallback(const QString &status, const QString &message);
};
