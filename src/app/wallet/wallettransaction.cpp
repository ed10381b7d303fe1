/*
 * Reads one wallet request from the server's JSON and picks the name to show for whoever made it.
 * Parsing keeps the three possible sources of that name apart, and requester() chooses among them
 * when asked.
 */
#include "app/wallet/wallettransaction.h"

#include "model/jsonreader.h"

namespace {

// Gives a null string when the member is absent or not an object, so requester() passes over it.
QString nestedUsername(const QJsonValue &v)
{
    return v.isObject() ? JsonReader::toString(v.toObject().value(QLatin1String("username"))) : QString();
}

} // namespace

WalletTransaction WalletTransaction::fromJson(const QJsonObject &json)
{
    WalletTransaction t;
    t.id = JsonReader::toId(json.value(QLatin1String("id")));
    // Stays optional, so a request without a client is distinct from one with an id.
    t.clientId = JsonReader::optId(json.value(QLatin1String("clientId")));
    t.clientUsername = JsonReader::toString(json.value(QLatin1String("clientUsername")));
    t.nestedClientUsername = nestedUsername(json.value(QLatin1String("client")));
    t.nestedUserUsername = nestedUsername(json.value(QLatin1String("user")));
    t.amount = JsonReader::toDouble(json.value(QLatin1String("amount")));
    t.withdrawalMethod = JsonReader::toString(json.value(QLatin1String("withdrawalMethod")));
    t.withdrawalDetails = JsonReader::toString(json.value(QLatin1String("withdrawalDetails")));
    t.referenceId = JsonReader::toString(json.value(QLatin1String("referenceId")));
    t.description = JsonReader::toString(json.value(QLatin1String("description")));
    t.status = JsonReader::toString(json.value(QLatin1String("status")));
    t.adminComment = JsonReader::toString(json.value(QLatin1String("adminComment")));
    t.createdAt = JsonReader::toDateTimeText(json.value(QLatin1String("createdAt")));
    return t;
}

// The first non-empty name wins, the request's own before the nested ones; with none, request 42
// shows as "#42".
QString WalletTransaction::requester() const
{
    for (const QString *name : {&clientUsername, &nestedClientUsername, &nestedUserUsername}) {
        if (!name->isEmpty())
            return *name;
    }
    return QStringLiteral("#%1").arg(id);
}
