#include "app/editors/noderef.h"

using namespace Qt::Literals::StringLiterals;

QString NodeRef::clientId(const QString &nodeId)
{
    for (const QLatin1StringView prefix : {"client-standalone-"_L1, "client-"_L1}) {
        if (nodeId.startsWith(prefix))
            return nodeId.mid(prefix.size());
    }
    return nodeId;
}

QString NodeRef::dealerId(const QString &nodeId)
{
    for (const QLatin1StringView prefix : {"dealer-hier-"_L1, "dealer-flat-"_L1}) {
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
