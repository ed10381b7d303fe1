#pragma once

#include "app/navigator/navigatornode.h"

#include <QList>
#include <QString>

#include <functional>

/// One entry of the navigator's context menu.
struct NavigatorMenuItem
{
    enum class Action {
        AddDealer,
        AddClient,
        EditDealer,
        DeleteDealer,
        MoneyTransaction,
        EditClient,
        DeleteClient,
        HardDeleteClient,
        Separator
    };

    Action action = Action::Separator;
    QString label;       ///< empty for a separator
    bool danger = false; ///< drawn red

    bool isSeparator() const { return action == Action::Separator; }
    friend bool operator==(const NavigatorMenuItem &, const NavigatorMenuItem &) = default;
};

/// Which entries the navigator's context menu offers on a node.
namespace NavigatorMenu {

/// The entries for `node` that the user's permissions allow, in menu order. Separators are kept only between two
/// shown entries, so a menu never starts, ends or doubles with a line.
QList<NavigatorMenuItem> itemsFor(const NavigatorNode &node, const std::function<bool(const QString &)> &hasPermission);

} // namespace NavigatorMenu
