/*
 * Builds the string ids of tree nodes and reads numbers and names back out of them. The id
 * builders and bareId() rely on the same prefixes, so a change to one must be made in both or
 * numericId() no longer finds the number.
 */
#include "app/navigator/navigatornode.h"

#include "model/jsonreader.h"

#include <limits>

QString NavigatorNode::dealerFlatId(qint64 userId)
{
    return QLatin1String("dealer-flat-") + QString::number(userId);
}

QString NavigatorNode::dealerHierId(qint64 userId)
{
    return QLatin1String("dealer-hier-") + QString::number(userId);
}

QString NavigatorNode::clientId(qint64 clientId)
{
    return QLatin1String("client-") + QString::number(clientId);
}

QString NavigatorNode::clientStandaloneId(qint64 clientId)
{
    return QLatin1String("client-standalone-") + QString::number(clientId);
}

NavigatorNode NavigatorNode::forClient(qint64 id, const QString &username)
{
    NavigatorNode node;
    node.id = clientId(id);
    // displayName() splits at this ": ", so the separator has to stay the same in both places.
    node.label = QStringLiteral("%1: %2").arg(id).arg(username.toUpper());
    node.type = Type::Client;
    // As a double the id is exact up to 2^53. The username keeps its own case here, unlike in the
    // label.
    node.raw = QJsonObject{{QStringLiteral("id"), double(id)}, {QStringLiteral("username"), username}};
    return node;
}

QString NavigatorNode::typeText(Type type)
{
    switch (type) {
    case Type::Root:
        return QStringLiteral("root");
    case Type::Dealer:
        return QStringLiteral("dealer");
    case Type::Client:
        return QStringLiteral("client");
    case Type::Admin:
        return QStringLiteral("admin");
    }
    return {};
}

std::optional<NavigatorNode::Type> NavigatorNode::typeFromText(const QString &text)
{
    // Searches typeText() for an exact match, case included. A new type has to be added to this
    // list too, or its text is not recognised.
    for (Type t : {Type::Root, Type::Dealer, Type::Client, Type::Admin}) {
        if (typeText(t) == text)
            return t;
    }
    return std::nullopt;
}

QString NavigatorNode::bareId(const QString &nodeId)
{
    // Longest prefixes first: "client-standalone-7" must not become "standalone-7".
    for (QLatin1StringView prefix : {QLatin1String("dealer-flat-"), QLatin1String("dealer-hier-"),
                                     QLatin1String("client-standalone-"), QLatin1String("client-")}) {
        if (nodeId.startsWith(prefix))
            return nodeId.mid(prefix.size());
    }
    return nodeId;
}

// Digits are gathered from anywhere in the id, so "client-ab7c2" gives 72, while numericId() gives
// nothing for it.
qint64 NavigatorNode::digitsNumber(const QString &nodeId)
{
    qint64 value = 0;
    for (QChar c : nodeId) {
        if (c < u'0' || c > u'9')
            continue;
        const int digit = c.unicode() - u'0';
        // Tested before multiplying, since signed overflow is undefined: value * 10 + digit fits
        // exactly when value is at most (max - digit) / 10.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

QString NavigatorNode::displayName() const
{
    const qsizetype at = label.indexOf(QLatin1String(": "));
    return at < 0 ? label : label.mid(at + 2);
}

std::optional<qint64> NavigatorNode::numericId() const
{
    bool ok = false;
    // The flag tells a real 0 from text that is no number, such as a root's id.
    const qint64 value = bareId(id).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<qint64> NavigatorNode::rawId() const
{
    if (!raw)
        return std::nullopt;
    return JsonReader::optId(raw->value(QLatin1String("id")));
}
