#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

/// Named watchlists per user. A user without a stored list starts from the broker's default list.
class Watchlists
{
public:
    /// The watchlist item: instrumentToken (text), symbol, exchange, expiry.
    struct Item
    {
        QString instrumentToken;
        QString symbol;
        QString exchange;
        QString expiry;
        QJsonObject toJson() const;
    };

    void setDefaultItems(QList<Item> items) { m_defaults = std::move(items); }

    QJsonArray list(const QString &owner, const QString &name) const;
    /// False when the token is already on the list (nothing changes).
    bool add(const QString &owner, const QString &name, const Item &item);
    /// False when the token is not on the list.
    bool remove(const QString &owner, const QString &name, const QString &instrumentToken);

    static constexpr int kMaxItems = 500;
    int size(const QString &owner, const QString &name) const;

private:
    QList<Item> &listOf(const QString &owner, const QString &name);

    QList<Item> m_defaults;
    QHash<QString, QHash<QString, QList<Item>>> m_lists; // owner -> watchlist name -> items
};
