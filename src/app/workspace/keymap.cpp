/*
 * Builds one table of key bindings on first use and answers both lookups and the shortcut listing
 * from it. A lookup compares normalised keys inside one context and, on a miss, repeats itself in
 * the next wider context until a binding is found or the chain ends. The listing walks the same
 * table and merges neighbouring entries that share context, action and description. The order of
 * entries therefore decides what the user sees, and entries meant to share a line must stay
 * adjacent.
 */
#include "app/workspace/keymap.h"

#include <QKeySequence>

namespace {

KeyBinding bind(QKeyCombination key, KeyContext context, KeyAction action, const char *description, int argument = 0)
{
    return KeyBinding{key, context, action, argument, QString::fromUtf8(description)};
}

QList<KeyBinding> buildBindings()
{
    using C = KeyContext;
    using A = KeyAction;
    // A key may appear in several contexts, since find() looks in the given context before a wider
    // one. Within one context the first matching entry wins, so a second entry for the same key
    // there would have no effect on lookups.
    QList<KeyBinding> b;
    // Anywhere in the workspace. (F5, F12, Ctrl+R, Ctrl+U and Ctrl+Shift+I/J/C stay swallowed by the input guard.)
    b << bind(Qt::Key_F1, C::Workspace, A::BuyTicket, "New Position ticket, BUY");
    b << bind(Qt::Key_F2, C::Workspace, A::SellTicket, "New Position ticket, SELL");
    b << bind(Qt::CTRL | Qt::Key_F, C::Workspace, A::FocusSymbolSearch, "Search a symbol for the market watch");
    // The argument counts from zero: Alt+1 carries 0 and Alt+9 carries 8. The shared description
    // lets rows() fold all nine into one line.
    for (int i = 0; i < 9; ++i)
        b << bind(Qt::ALT | Qt::Key(Qt::Key_1 + i), C::Workspace, A::BottomTab, "Open a bottom tab, in bar order", i);
    b << bind(Qt::CTRL | Qt::Key_Slash, C::Workspace, A::ShowShortcuts, "This list of keys");
    b << bind(Qt::Key_Tab, C::Workspace, A::NextField, "Next control, tab or button");
    // Qt reports Shift+Tab as Key_Backtab, not as Key_Tab with Shift, so the binding has to name
    // that key.
    b << bind(Qt::SHIFT | Qt::Key_Backtab, C::Workspace, A::PreviousField, "Previous control");

    // A row of the market watch.
    b << bind(Qt::Key_Up, C::MarketWatch, A::PreviousRow, "Row above");
    b << bind(Qt::Key_Down, C::MarketWatch, A::NextRow, "Row below");
    b << bind(Qt::Key_F1, C::MarketWatch, A::BuyTicket, "BUY ticket for the row");
    b << bind(Qt::Key_F2, C::MarketWatch, A::SellTicket, "SELL ticket for the row");
    b << bind(Qt::Key_Return, C::MarketWatch, A::OpenTicketForRow, "Ticket for the row");
    b << bind(Qt::Key_Delete, C::MarketWatch, A::RemoveRow, "Remove the row (asks first)");

    // The symbol search while its results are listed.
    b << bind(Qt::Key_Up, C::SymbolSearch, A::PreviousResult, "Result above");
    b << bind(Qt::Key_Down, C::SymbolSearch, A::NextResult, "Result below");
    b << bind(Qt::Key_Return, C::SymbolSearch, A::ChooseResult, "Add the result");
    b << bind(Qt::Key_Escape, C::SymbolSearch, A::CloseResults, "Close the results");

    // The New Position ticket.
    b << bind(Qt::Key_F1, C::Ticket, A::BuyTicket, "Choose BUY");
    b << bind(Qt::Key_F2, C::Ticket, A::SellTicket, "Choose SELL");
    b << bind(Qt::Key_Up, C::Ticket, A::StepUp, "Quantity +1 lot, price +1 tick");
    b << bind(Qt::Key_Down, C::Ticket, A::StepDown, "Quantity -1 lot, price -1 tick");
    b << bind(Qt::Key_Return, C::Ticket, A::PlaceOrder, "Place the order (the focused button: press it)");
    b << bind(Qt::Key_Escape, C::Ticket, A::CloseTicket, "Close the ticket");

    // Dialogs.
    b << bind(Qt::Key_Return, C::Dialog, A::Submit, "OK (the focused button: press it)");
    b << bind(Qt::Key_Escape, C::Dialog, A::Cancel, "Cancel (asks before dropping changed entries)");

    // A row of the orders view.
    b << bind(Qt::Key_Return, C::Orders, A::ModifyOrder, "Modify the order");
    b << bind(Qt::Key_Delete, C::Orders, A::CancelOrder, "Cancel the order (asks first)");

    // Every table (the market watch and the orders view too).
    b << bind(Qt::Key_Up, C::Table, A::PreviousRow, "Row above");
    b << bind(Qt::Key_Down, C::Table, A::NextRow, "Row below");
    b << bind(Qt::Key_Menu, C::Table, A::OpenRowMenu, "Row menu (positions: Close Position)");
    b << bind(Qt::SHIFT | Qt::Key_F10, C::Table, A::OpenRowMenu, "Row menu (positions: Close Position)");

    // A maximised panel.
    b << bind(Qt::Key_Escape, C::Panel, A::RestorePanel, "Restore the panel");
    return b;
}

// Brings a key to one form so that equal presses compare equal. Keypad Enter arrives as Key_Enter
// with the keypad flag; the flag is dropped and the key renamed, which leaves a plain Key_Return.
QKeyCombination normalised(QKeyCombination key)
{
    Qt::KeyboardModifiers mods = key.keyboardModifiers() & ~Qt::KeypadModifier;
    Qt::Key k = key.key();
    if (k == Qt::Key_Enter)
        k = Qt::Key_Return;
    // Backtab already implies Shift, so it matches whether or not the event carries the modifier.
    if (k == Qt::Key_Backtab)
        mods |= Qt::ShiftModifier;
    return QKeyCombination(mods, k);
}

} // namespace

const QList<KeyBinding> &KeyMap::bindings()
{
    // Built once, on the first call; the returned reference stays valid for later calls.
    static const QList<KeyBinding> all = buildBindings();
    return all;
}

// Resolves from the narrow place outwards by recursion. F1 on an orders row misses in Orders, then
// in Table, and ends at the Workspace entry for BuyTicket.
std::optional<KeyBinding> KeyMap::find(KeyContext context, QKeyCombination key)
{
    const QKeyCombination wanted = normalised(key);
    for (const KeyBinding &b : bindings()) {
        if (b.context == context && normalised(b.key) == wanted)
            return b;
    }
    // Workspace must stop here, or the default branch would call find() for Workspace without end.
    // Dialog stops too, so F1 in a dialog finds nothing.
    switch (context) {
    case KeyContext::Workspace:
    case KeyContext::Dialog:
        return std::nullopt;
    case KeyContext::MarketWatch:
    case KeyContext::Orders:
        return find(KeyContext::Table, key); // a row of a table is in a table
    default:
        return find(KeyContext::Workspace, key);
    }
}

// Collects across all contexts: BuyTicket gives three entries (Workspace, MarketWatch, Ticket) and
// BottomTab gives nine. A caller that wants one place has to look at each entry's context.
QList<KeyBinding> KeyMap::bindingsOf(KeyAction action)
{
    QList<KeyBinding> out;
    for (const KeyBinding &b : bindings())
        if (b.action == action)
            out.append(b);
    return out;
}

QString KeyMap::contextTitle(KeyContext context)
{
    switch (context) {
    case KeyContext::Workspace:
        return QStringLiteral("Anywhere");
    case KeyContext::MarketWatch:
        return QStringLiteral("Market Watch");
    case KeyContext::SymbolSearch:
        return QStringLiteral("Symbol search results");
    case KeyContext::Ticket:
        return QStringLiteral("New Position ticket");
    case KeyContext::Dialog:
        return QStringLiteral("Dialogs");
    case KeyContext::Orders:
        return QStringLiteral("Orders");
    case KeyContext::Table:
        return QStringLiteral("Tables");
    case KeyContext::Panel:
        return QStringLiteral("Maximised panel");
    }
    return QString();
}

QString KeyMap::keyText(QKeyCombination key)
{
    const QKeyCombination k = normalised(key);
    // The named cases return fixed text and leave out other modifiers, which suits a table where
    // Return and Escape are bound without any.
    switch (k.key()) {
    case Qt::Key_Return:
        return QStringLiteral("Enter");
    case Qt::Key_Backtab:
        return QStringLiteral("Shift+Tab");
    case Qt::Key_Escape:
        return QStringLiteral("Esc");
    default:
        return QKeySequence(k).toString(QKeySequence::PortableText);
    }
}

QList<KeyMapRow> KeyMap::rows()
{
    QList<KeyMapRow> out;
    const QList<KeyBinding> &all = bindings();
    for (int i = 0; i < all.size(); ++i) {
        const KeyBinding &first = all[i];
        // Extend the run while the next entry does the same thing in the same place; `last` ends
        // on its final entry.
        int last = i;
        while (last + 1 < all.size() && all[last + 1].context == first.context &&
               all[last + 1].action == first.action && all[last + 1].description == first.description)
            ++last;
        QString keys = keyText(first.key);
        // Numbered keys (Alt+1 to Alt+9) read as a range; two keys for one thing as a list.
        const bool range = last - i > 1 && all[last].argument - first.argument == last - i;
        // A range needs at least three entries whose arguments rise with their positions. For
        // Alt+1 to Alt+9 both differences are 8; Menu and Shift+F10 differ by one position only
        // and become a list.
        if (range) {
            keys += QStringLiteral(" \u2026 ") + keyText(all[last].key);
        } else {
            for (int k = i + 1; k <= last; ++k)
                keys += QStringLiteral(", ") + keyText(all[k].key);
        }
        out.append(KeyMapRow{contextTitle(first.context), keys, first.description});
        // Skip the entries already merged; the loop's own increment then moves to the next run.
        i = last;
    }
    return out;
}
