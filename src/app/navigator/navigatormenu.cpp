/*
 * Builds a context menu in two stages: a node is mapped to its candidate entries, each paired with
 * the permission it needs, and a filter then drops those the user may not use. Separators travel
 * in the same list as markers and become lines only where entries remain on both sides.
 */
#include "app/navigator/navigatormenu.h"

#include "net/auth/permissions.h"

namespace NavigatorMenu {

namespace {

struct Candidate
{
    NavigatorMenuItem item;
    QLatin1StringView permission; // empty for a separator
};

QList<Candidate> candidatesFor(const NavigatorNode &node)
{
    using A = NavigatorMenuItem::Action;
    const auto entry = [](A action, const char *label, QLatin1StringView permission, bool danger = false) {
        return Candidate{NavigatorMenuItem{action, QString::fromLatin1(label), danger}, permission};
    };
    const Candidate line{NavigatorMenuItem{}, {}};

    // Type Root alone can't tell DEALERS from CLIENTS, so the ids are checked first. Other root
    // and admin nodes end up with an empty menu.
    if (node.id == NavigatorNode::rootDealersId)
        return {entry(A::AddDealer, "Add Dealer", Permission::UserCreate)};
    if (node.id == NavigatorNode::rootClientsId)
        return {entry(A::AddClient, "Add Client", Permission::ClientCreate)};
    switch (node.type) {
    case NavigatorNode::Type::Dealer:
        return {entry(A::AddDealer, "Add Dealer", Permission::UserCreate),
                entry(A::AddClient, "Add Client", Permission::ClientCreate), line,
                entry(A::EditDealer, "Edit Dealer", Permission::UserUpdate),
                entry(A::DeleteDealer, "Delete Dealer", Permission::UserDelete, true)};
    case NavigatorNode::Type::Client:
        return {entry(A::MoneyTransaction, "Money Transaction", Permission::FinanceManage), line,
                entry(A::EditClient, "Edit Client", Permission::ClientUpdate),
                entry(A::DeleteClient, "Delete Client", Permission::ClientDelete, true),
                entry(A::HardDeleteClient, "Hard Delete Client", Permission::ClientHardDelete, true)};
    case NavigatorNode::Type::Root:
    case NavigatorNode::Type::Admin:
        break;
    }
    return {};
}

} // namespace

QList<NavigatorMenuItem> itemsFor(const NavigatorNode &node, const std::function<bool(const QString &)> &hasPermission)
{
    QList<NavigatorMenuItem> items;
    bool lineWanted = false;
    for (const Candidate &c : candidatesFor(node)) {
        if (c.item.isSeparator()) {
            // Only remembers the line; it is added once a permitted entry follows, and forgotten
            // if nothing precedes it.
            lineWanted = !items.isEmpty();
            continue;
        }
        // An empty callback denies every entry, which gives an empty menu.
        if (!hasPermission || !hasPermission(QString(c.permission)))
            continue;
        // A dealer node with only UserUpdate gives Edit Dealer and no line; with ClientCreate too,
        // it gives Add Client, a line, Edit Dealer.
        if (lineWanted)
            items.append(NavigatorMenuItem{});
        lineWanted = false;
        items.append(c.item);
    }
    return items;
}

} // namespace NavigatorMenu
