#pragma once

#include "model/session.h"

#include <QJsonObject>
#include <QString>

#include <optional>

/// One message of the sessions topic: a session began (LOGIN) or ended (LOGOUT).
struct SessionMessage
{
    enum class Type { Login, Logout, Other };

    Type type = Type::Other;
    QString typeText;               ///< `type` as received
    QString sessionId;              ///< the ended session's id (LOGOUT), else the session's own id
    std::optional<Session> session; ///< LOGIN always when readable; LOGOUT optionally

    /// Reads a message; a LOGIN without a `session` object is treated as Other (it carries nothing to show).
    static SessionMessage fromJson(const QJsonObject &o);
};
