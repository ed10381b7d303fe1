/*
 * Strips the navigator's prefixes from node ids to get the ids that requests need.
 */
#include "app/editors/noderef.h"

QString NodeRef::clientId(const QString &nodeId)
{
    // The longer prefix must come first: with "client-" tried first, "client-standalone-12" would
    // give "standalone-12" instead of "12".
    for (const QLatin1StringView prefix : {QLatin1String("client-standalone-"), QLatin1String("client-")}) {
        if (nodeId.startsWith(prefix))
            return nodeId.mid(prefix.size());
    }
    return nodeId;
}

QString NodeRef::dealerId(const QString &nodeId)
{
    for (const QLatin1StringView prefix : {QLatin1String("dealer-hier-"), QLatin1String("dealer-flat-")}) {
        if (nodeId.startsWith(prefix))
            return nodeId.mid(prefix.size());
    }
    return nodeId;
}

std::optional<qint64> NodeRef::dealerNumber(const QString &nodeId)
{
    bool ok = false;
    const qint64 id = dealerId(nodeId).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}
