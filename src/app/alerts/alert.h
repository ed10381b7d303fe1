#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

/// One alert card of the alert store: a session that began or ended.
struct Alert
{
    static constexpr int kDefaultDurationMs = 5000;

    QString id;           ///< 7 random characters of [0-9a-z]
    qint64 timestamp = 0; ///< milliseconds since the epoch when it was added
    QString type;         ///< "LOGIN" or "LOGOUT"
    QString title;
    QString message;
    std::optional<int> duration; ///< how long the card stays (ms); the store's default when absent

    bool isLogin() const { return type == QLatin1StringView("LOGIN"); }
};
