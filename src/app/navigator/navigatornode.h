#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

/// One node of the navigator tree: a root, a dealer (staff user) or a client, with its children.
///
/// Node id forms: "root-dealers-only", "root-clients", "dealer-flat-{user id}" (under DEALERS),
/// "dealer-hier-{user id}" (under CLIENTS), "client-{client id}" (under its dealer), "client-standalone-{client id}"
/// (directly under CLIENTS) and "client-{username}" (a signed-in client's own node).
struct NavigatorNode
{
    /// Admin only exists for drawing: the tree builder never makes one.
    enum class Type { Root, Dealer, Client, Admin };

    QString id;
    QString label;
    Type type = Type::Root;
    bool expanded = false;
    /// The staff user record of a dealer or the Client record of a client; absent on roots and on a client's own
    /// node.
    std::optional<QJsonObject> raw;
    QList<NavigatorNode> children;

    static inline const QString rootDealersId = QStringLiteral("root-dealers-only");
    static inline const QString rootClientsId = QStringLiteral("root-clients");
    static QString dealerFlatId(qint64 userId);
    static QString dealerHierId(qint64 userId);
    static QString clientId(qint64 clientId);
    static QString clientStandaloneId(qint64 clientId);
    /// A client's node as a view that lists the client by id and login name makes it: id "client-{id}", label
    /// "{id}: {USERNAME}", not expanded, raw `id` and `username`.
    static NavigatorNode forClient(qint64 clientId, const QString &username);

    /// "root", "dealer", "client" or "admin".
    static QString typeText(Type type);
    /// The type named by text; nullopt for anything else.
    static std::optional<Type> typeFromText(const QString &text);

    /// The id without its form's prefix ("dealer-flat-", "dealer-hier-", "client-standalone-" or "client-");
    /// other ids are returned unchanged.
    static QString bareId(const QString &nodeId);
    /// Every digit of the id, read together as one number ("dealer-hier-12" → 12); 0 when there is none or the
    /// number does not fit.
    static qint64 digitsNumber(const QString &nodeId);

    bool hasChildren() const { return !children.isEmpty(); }
    bool isClient() const { return type == Type::Client; }
    bool isDealer() const { return type == Type::Dealer; }
    /// The label's text after ": ", else the whole label ("101: CLIENT1" → "CLIENT1").
    QString displayName() const;
    /// The numeric form of bareId(), when it is a number.
    std::optional<qint64> numericId() const;
    /// The `id` of the raw record, when there is one.
    std::optional<qint64> rawId() const;

    friend bool operator==(const NavigatorNode &, const NavigatorNode &) = default;
};
