#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

/// The signed-in user behind a request: who, which role and codes, which login session.
struct Principal
{
    qint64 userId = 0;
    QString username;
    QString role;            // e.g. "ROLE_DEALER"
    QStringList permissions; // role entries first, then permission codes, as in the token
    QString sessionId;
    bool isClient = false;
    bool seesEverything = false; // role scope "ALL": not limited to the user's own hierarchy

    bool has(const QString &code) const { return permissions.contains(code); }
};
