#pragma once

#include "app/navigator/navigatornode.h"

#include <functional>
#include <optional>

/// How the navigator's context menu opens the editors of other features. Each action gets `saved`, to be called
/// once when the editor reports success: the navigator then reloads its tree (and, after a money transaction on the
/// active client, that client's trading data). An action left empty makes its entry do nothing.
struct NavigatorActions
{
    using Saved = std::function<void()>;

    /// Dealer editor for a new dealer; `parentDealerId` is the dealer the entry was chosen on, none from the
    /// DEALERS root.
    std::function<void(std::optional<qint64> parentDealerId, Saved saved)> newDealer;
    /// Client editor for a new client; `parentDealerId` as for newDealer (none from the CLIENTS root).
    std::function<void(std::optional<qint64> parentDealerId, Saved saved)> newClient;
    /// Dealer editor on a dealer node (`raw` is its staff user record; the id is NavigatorNode::numericId()).
    std::function<void(const NavigatorNode &dealer, Saved saved)> editDealer;
    /// Client editor on a client node (`raw` is its Client record).
    std::function<void(const NavigatorNode &client, Saved saved)> editClient;
    /// Money transaction dialog on a client node.
    std::function<void(const NavigatorNode &client, Saved saved)> clientTransaction;
};
