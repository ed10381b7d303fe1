#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

/// What an editor needs of the navigator node it was opened on: the node id (with its prefix), the label shown in
/// the tree and the record the navigator loaded for it.
struct NodeRef
{
    QString id;         ///< "client-12", "client-standalone-12", "dealer-hier-3", "dealer-flat-3"
    QString label;      ///< "12: CLIENT12"
    QJsonObject record; ///< the Client or staff user record as loaded

    /// The decimal client id of a client node id ("client-standalone-" is removed before "client-").
    static QString clientId(const QString &nodeId);
    /// The decimal user id of a dealer node id (without "dealer-hier-" or "dealer-flat-"); a bare id stays.
    static QString dealerId(const QString &nodeId);
    /// dealerId() as a number; nullopt for an empty or non-numeric id.
    static std::optional<qint64> dealerNumber(const QString &nodeId);
};
