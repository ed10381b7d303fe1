/*
 * Builds the JSON objects that describe roles, staff users, clients and wallet requests. Each
 * toJson reads only its own record plus what the caller passes in, and changes nothing. Ids are
 * written as doubles, the number type of JSON, and dates go through brokerDateTime so that they
 * share one format. Absent optional values are written as null, so their keys stay present. The
 * password hashes of staff and clients are left out of the output.
 */
#include "accounts/accountrecords.h"

#include "common/brokertime.h"

#include <QJsonArray>

namespace {
// Only an absent value becomes null; a present but empty string is written as "".
QJsonValue optionalText(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// A double holds whole numbers exactly up to 2^53, so ids below that survive the conversion.
QJsonValue optionalId(const std::optional<qint64> &id)
{
    return id ? QJsonValue(double(*id)) : QJsonValue(QJsonValue::Null);
}
} // namespace

QString brokerDateTime(const QDateTime &moment)
{
    return BrokerTime::text(moment);
}

QJsonObject Role::toJson(const QStringList &catalogue) const
{
    QJsonArray codes;
    // A code's id is its position in the catalogue plus one: the third code gets 3. A code that is
    // not in the catalogue gets 0, because indexOf returns -1. Reordering the catalogue therefore
    // changes the ids.
    for (const QString &code : permissions)
        codes.append(QJsonObject{{QStringLiteral("id"), catalogue.indexOf(code) + 1}, {QStringLiteral("name"), code}});
    // A default QJsonValue is null, so an empty description is written as null and not as "".
    return QJsonObject{{QStringLiteral("id"), double(id)},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("description"), description.isEmpty() ? QJsonValue() : QJsonValue(description)},
                       {QStringLiteral("permissions"), codes}};
}

QJsonObject StaffUser::toJson() const
{
    // "role" is built from the first role name: DEALER gives "ROLE_DEALER", and a user without
    // roles gets an empty string.
    return QJsonObject{{QStringLiteral("id"), double(id)},
                       {QStringLiteral("username"), username},
                       {QStringLiteral("email"), optionalText(email)},
                       {QStringLiteral("roles"), QJsonArray::fromStringList(roles)},
                       {QStringLiteral("role"), roles.isEmpty() ? QString() : QStringLiteral("ROLE_") + roles.first()},
                       {QStringLiteral("multiSession"), multiSession},
                       {QStringLiteral("parentId"), optionalId(parentId)},
                       {QStringLiteral("enabled"), enabled},
                       {QStringLiteral("createdAt"), brokerDateTime(createdAt)}};
}

QJsonObject ClientAccount::toJson() const
{
    // Ids start at 1, so 0 stands for no policy and is written as null.
    const QJsonValue policyId = tradingPolicyId > 0 ? QJsonValue(double(tradingPolicyId)) : QJsonValue();
    return QJsonObject{{QStringLiteral("id"), double(id)},
                       {QStringLiteral("userId"), double(id)},
                       {QStringLiteral("username"), username},
                       {QStringLiteral("email"), optionalText(email)},
                       {QStringLiteral("mobile"), optionalText(mobile)},
                       {QStringLiteral("parentId"), optionalId(parentId)},
                       {QStringLiteral("tradingPolicyId"), policyId},
                       {QStringLiteral("withdrawalAllowed"), withdrawalAllowed},
                       {QStringLiteral("depositAllowed"), depositAllowed},
                       {QStringLiteral("tradingFrozen"), tradingFrozen},
                       {QStringLiteral("ignoreLiquidation"), ignoreLiquidation},
                       {QStringLiteral("multiSession"), multiSession},
                       {QStringLiteral("enabled"), enabled},
                       {QStringLiteral("role"), QStringLiteral("ROLE_CLIENT")},
                       {QStringLiteral("createdAt"), brokerDateTime(createdAt)}};
}

QJsonObject WalletRequest::toJson(const QString &clientUsername) const
{
    QJsonObject json{{QStringLiteral("id"), double(id)},
                     {QStringLiteral("clientId"), double(clientId)},
                     {QStringLiteral("clientUsername"), clientUsername},
                     {QStringLiteral("type"), type},
                     {QStringLiteral("amount"), amount},
                     {QStringLiteral("referenceId"), referenceId},
                     {QStringLiteral("status"), status},
                     {QStringLiteral("adminComment"), adminComment},
                     {QStringLiteral("createdAt"), brokerDateTime(createdAt)}};
    // The type decides the key that carries the method, and only withdrawals carry details. Any
    // type other than exactly "WITHDRAWAL" takes the deposit branch.
    if (type == QLatin1String("WITHDRAWAL")) {
        json.insert(QStringLiteral("withdrawalMethod"), method);
        json.insert(QStringLiteral("withdrawalDetails"), details);
    } else {
        json.insert(QStringLiteral("depositMethod"), method);
    }
    // The text is derived on each call, not stored: a deposit with method UPI reads "Deposit
    // request via UPI".
    json.insert(QStringLiteral("description"),
                type == QLatin1String("WITHDRAWAL") ? QStringLiteral("Withdrawal request via %1").arg(method)
                                                    : QStringLiteral("Deposit request via %1").arg(method));
    return json;
}
