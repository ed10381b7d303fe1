#pragma once

#include <QJsonObject>
#include <QString>

/// One instrument of a watchlist (server list or the locally kept list).
struct WatchlistItem
{
    QString instrumentToken; ///< as text; numbers on the wire are turned into text
    QString symbol;          ///< trading symbol
    QString exchange;
    QString expiry; ///< may be empty
    QJsonObject raw;

    static WatchlistItem fromJson(const QJsonObject &o);
    /// The four fields, as the local list stores them.
    QJsonObject toJson() const;
    /// The token as an integer (0 when not a number), as streaming requests send it.
    qint64 tokenValue() const;
};
