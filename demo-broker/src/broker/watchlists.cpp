/*
 * Holds the named watchlists of each user in a nested hash, together with the default items behind
 * the list called "Default". add and remove go through listOf, which stores a missing list on
 * first use, while list and size read without storing anything. The defaults are therefore copied
 * at a user's first add or remove, and a later setDefaultItems no longer reaches that user's list.
 */
#include "broker/watchlists.h"

#include <algorithm>

QJsonObject Watchlists::Item::toJson() const
{
    return QJsonObject{{QStringLiteral("instrumentToken"), instrumentToken},
                       {QStringLiteral("symbol"), symbol},
                       {QStringLiteral("exchange"), exchange},
                       {QStringLiteral("expiry"), expiry}};
}

QList<Watchlists::Item> &Watchlists::listOf(const QString &owner, const QString &name)
{
    auto &lists = m_lists[owner];
    // Emptying a list leaves it stored, so the defaults do not come back after the last item is
    // removed.
    if (!lists.contains(name))
        lists.insert(name, name == QLatin1String("Default") ? m_defaults : QList<Item>{});
    return lists[name];
}

QJsonArray Watchlists::list(const QString &owner, const QString &name) const
{
    const auto ownerIt = m_lists.constFind(owner);
    const QList<Item> *items = nullptr;
    if (ownerIt != m_lists.constEnd()) {
        const auto listIt = ownerIt->constFind(name);
        if (listIt != ownerIt->constEnd())
            items = &listIt.value();
    }
    QJsonArray array;
    // The conditional yields a temporary, which the const reference keeps alive until the function
    // ends. The copy is cheap because QList shares its data.
    const QList<Item> &source = items ? *items : (name == QLatin1String("Default") ? m_defaults : QList<Item>{});
    for (const Item &item : source)
        array.append(item.toJson());
    return array;
}

int Watchlists::size(const QString &owner, const QString &name) const
{
    // Counting through list gives a user without a stored "Default" the number of default items
    // instead of 0.
    return int(list(owner, name).size());
}

bool Watchlists::add(const QString &owner, const QString &name, const Item &item)
{
    QList<Item> &items = listOf(owner, name);
    // The token alone decides; an item with another symbol or expiry but the same token counts as
    // present.
    const bool present = std::any_of(items.cbegin(), items.cend(),
                                     [&](const Item &i) { return i.instrumentToken == item.instrumentToken; });
    if (present)
        return false;
    items.append(item);
    return true;
}

bool Watchlists::remove(const QString &owner, const QString &name, const QString &instrumentToken)
{
    // For a "Default" not stored yet, this copies the defaults first, so removing one item keeps
    // the others.
    QList<Item> &items = listOf(owner, name);
    return items.removeIf([&](const Item &i) { return i.instrumentToken == instrumentToken; }) > 0;
}
