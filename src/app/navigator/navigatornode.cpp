#include "app/navigator/navigatornode.h"

#include "model/jsonreader.h"

#include <limits>

using namespace Qt::Literals::StringLiterals;

QString NavigatorNode::dealerFlatId(qint64 userId)
{
    return "dealer-flat-"_L1 + QString::number(userId);
}

QString NavigatorNode::dealerHierId(qint64 userId)
{
    return "dealer-hier-"_L1 + QString::number(userId);
}

QString NavigatorNode::clientId(qint64 clientId)
{
    return "client-"_L1 + QString::number(clientId);
}

QString NavigatorNode::clientStandaloneId(qint64 clientId)
{
    return "client-standalone-"_L1 + QString::number(clientId);
}

QString NavigatorNode::typeText(Type type)
{
    switch (type) {
    case Type::Root:
        return u"root"_s;
    case Type::Dealer:
        return u"dealer"_s;
    case Type::Client:
        return u"client"_s;
    case Type::Admin:
        return u"admin"_s;
    }
    return {};
}

std::optional<NavigatorNode::Type> NavigatorNode::typeFromText(const QString &text)
{
    for (Type t : {Type::Root, Type::Dealer, Type::Client, Type::Admin}) {
        if (typeText(t) == text)
            return t;
    }
    return std::nullopt;
}

QString NavigatorNode::bareId(const QString &nodeId)
{
    // Longest prefixes first: "client-standalone-7" must not become "standalone-7".
    for (QLatin1StringView prefix : {"dealer-flat-"_L1, "dealer-hier-"_L1, "client-standalone-"_L1, "client-"_L1}) {
        if (nodeId.startsWith(prefix))
            return nodeId.mid(prefix.size());
    }
    return nodeId;
}

qint64 NavigatorNode::digitsNumber(const QString &nodeId)
{
    qint64 value = 0;
    for (QChar c : nodeId) {
        if (c < u'0' || c > u'9')
            continue;
        const int digit = c.unicode() - u'0';
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

QString NavigatorNode::displayName() const
{
    const qsizetype at = label.indexOf(": "_L1);
    return at < 0 ? label : label.mid(at + 2);
}

std::optional<qint64> NavigatorNode::numericId() const
{
    bool ok = false;
    const qint64 value = bareId(id).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<qint64> NavigatorNode::rawId() const
{
    if (!raw)
        return std::nullopt;
    return JsonReader::optId(raw->value("id"_L1));
}
