/*
 * Parses one activity message and derives the texts and the classification shown for it. A single
 * table maps each known type to a badge label and a hue, and the trade and wallet tests are worked
 * out from that same table, so adding a type there affects all of them. A type outside the table
 * is neither trade nor wallet, keeps its raw name as its label and gets the hue Other. The detail
 * text depends on this split, since trades are described by quantity and price and everything else
 * by amount.
 */
#include "app/livetransactions/liveactivityevent.h"

#include "model/format.h"
#include "model/jsonreader.h"

#include <QHash>

namespace {

struct Badge
{
    QString label;
    ActivityHue hue;
};

// Built on the first call and shared from then on. A type added here counts as a wallet type
// unless its hue is one of those listed in isTradeType(), so a new trade hue must be added there
// too.
const QHash<QString, Badge> &badges()
{
    static const QHash<QString, Badge> table{
        {QStringLiteral("ORDER_PLACED"), {QStringLiteral("ORDER"), ActivityHue::Placed}},
        {QStringLiteral("ORDER_FILLED"), {QStringLiteral("FILLED"), ActivityHue::Filled}},
        {QStringLiteral("ORDER_REJECTED"), {QStringLiteral("REJECTED"), ActivityHue::Rejected}},
        {QStringLiteral("ORDER_CANCELLED"), {QStringLiteral("CANCEL"), ActivityHue::Cancelled}},
        {QStringLiteral("POSITION_CLOSED"), {QStringLiteral("CLOSED"), ActivityHue::Closed}},
        {QStringLiteral("DEPOSIT_REQUESTED"), {QStringLiteral("DEP REQ"), ActivityHue::DepositPending}},
        {QStringLiteral("DEPOSIT_APPROVED"), {QStringLiteral("DEPOSIT"), ActivityHue::Deposit}},
        {QStringLiteral("WITHDRAWAL_REQUESTED"), {QStringLiteral("WD REQ"), ActivityHue::WithdrawPending}},
        {QStringLiteral("WITHDRAWAL_APPROVED"), {QStringLiteral("WITHDRAW"), ActivityHue::Withdraw}},
        {QStringLiteral("WITHDRAWAL_REJECTED"), {QStringLiteral("WD REJ"), ActivityHue::WithdrawRefused}},
        {QStringLiteral("LIQUIDATION"), {QStringLiteral("\u26a0 LIQ"), ActivityHue::Liquidation}},
    };
    return table;
}

} // namespace

LiveActivityEvent LiveActivityEvent::fromJson(const QJsonObject &o, const QDateTime &receivedAt)
{
    using namespace JsonReader;
    LiveActivityEvent e;
    e.type = toString(o.value(QLatin1String("type")));
    e.timestamp = toDateTimeText(o.value(QLatin1String("timestamp")));
    e.clientId = toIdText(o.value(QLatin1String("clientId")));
    e.clientName = toString(o.value(QLatin1String("clientName")));
    const QString actor = toString(o.value(QLatin1String("actorName")));
    // An empty name leaves actorName unset, so createdBy() has to test only for presence before it
    // answers "System".
    if (!actor.isEmpty())
        e.actorName = actor;
    e.symbol = toString(o.value(QLatin1String("symbol")));
    e.side = toString(o.value(QLatin1String("side")));
    e.quantity = optDouble(o.value(QLatin1String("quantity")));
    e.price = optDouble(o.value(QLatin1String("price")));
    e.amount = optDouble(o.value(QLatin1String("amount")));
    e.description = toString(o.value(QLatin1String("description")));
    e.receivedAt = receivedAt;
    return e;
}

bool LiveActivityEvent::isTradeType(const QString &type)
{
    // The hue stands in for the type: ORDER_FILLED gives Filled and so true, DEPOSIT_APPROVED
    // gives Deposit and so false. Unknown types come back as Other, which is not in the list.
    const ActivityHue hue = badgeHue(type);
    return hue == ActivityHue::Placed || hue == ActivityHue::Filled || hue == ActivityHue::Rejected ||
        hue == ActivityHue::Cancelled || hue == ActivityHue::Closed || hue == ActivityHue::Liquidation;
}

bool LiveActivityEvent::isWalletType(const QString &type)
{
    // The table lookup is needed to shut out unknown types, because isTradeType() is false for
    // those as well.
    return badges().contains(type) && !isTradeType(type);
}

QString LiveActivityEvent::badgeLabel(const QString &type)
{
    const auto it = badges().constFind(type);
    return it == badges().constEnd() ? type : it->label;
}

ActivityHue LiveActivityEvent::badgeHue(const QString &type)
{
    const auto it = badges().constFind(type);
    return it == badges().constEnd() ? ActivityHue::Other : it->hue;
}

QString LiveActivityEvent::timeText() const
{
    return Format::time24(timestamp);
}

QString LiveActivityEvent::actionDetails() const
{
    QString text;
    if (isTrade()) {
        QStringList parts;
        // This tests for presence, not value, so a quantity of 0 is printed. Format 'g' with 15
        // digits drops trailing zeros: 2.50 becomes "2.5" and 100 stays "100".
        if (quantity)
            parts.append(QString::number(*quantity, 'g', 15));
        if (price && *price > 0)
            parts.append(QStringLiteral("@ ") + Format::money(*price));
        text = quantity || price ? parts.join(QLatin1Char(' ')) : description;
    } else {
        text = amount && *amount > 0 ? Format::money(*amount) : description;
    }
    return text.isEmpty() ? Format::missing() : text;
}

QString LiveActivityEvent::createdBy() const
{
    if (!actorName)
        return QStringLiteral("System");
    // The actor is the client when it carries the account's name or its id: with clientId "42", an
    // actorName of "42" gives "Client". An absent id is an empty string and is left out of the
    // comparison.
    if (*actorName == clientName || (!clientId.isEmpty() && *actorName == clientId))
        return QStringLiteral("Client");
    return *actorName;
}
