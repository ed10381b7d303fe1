#pragma once

#include "ui/kit/icons.h"

#include <QString>

#include <functional>
#include <optional>

/// One entry of a context menu: a label with an optional icon and action, or a separator line.
struct ContextMenuEntry
{
    QString label;
    std::optional<Icons::Name> icon;
    std::function<void()> action;
    bool danger = false;    // icon and label in red
    bool visible = true;    // invisible entries are left out
    bool separator = false; // a thin line and nothing else

    static ContextMenuEntry item(const QString &label, std::optional<Icons::Name> icon, std::function<void()> action,
                                 bool danger = false)
    {
        ContextMenuEntry e;
        e.label = label;
        e.icon = icon;
        e.action = std::move(action);
        e.danger = danger;
        return e;
    }
    static ContextMenuEntry line()
    {
        ContextMenuEntry e;
        e.separator = true;
        return e;
    }
};
