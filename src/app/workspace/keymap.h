#pragma once

// The one list of the terminal's keys. The views ask it what a key does where the focus is, and the "Keyboard
// Shortcuts" window lists it:
//     if (const auto b = KeyMap::find(KeyContext::Ticket, event->keyCombination()))
//         act(b->action);

#include <QKeyCombination>
#include <QList>
#include <QString>

#include <optional>

/// Where the focus is when a key is pressed; a key bound to none of the narrower places falls back to Workspace.
enum class KeyContext {
    Workspace,    ///< anywhere in the signed-in screen outside a dialog
    MarketWatch,  ///< on a row of the market watch
    SymbolSearch, ///< in the market watch's symbol search while its results are listed
    Ticket,       ///< in the New Position ticket
    Dialog,       ///< in a dialog window
    Orders,       ///< on a row of the orders view
    Table,        ///< in any other table
    Panel,        ///< in a maximised panel
};

/// What a key does.
enum class KeyAction {
    BuyTicket,         ///< the New Position ticket with BUY chosen (for the row in focus, else empty)
    SellTicket,        ///< the same with SELL chosen
    FocusSymbolSearch, ///< the market watch's symbol search
    BottomTab,         ///< the n-th tab of the bottom tab bar (argument: 0 for the first)
    ShowShortcuts,     ///< the "Keyboard Shortcuts" window
    NextField,         ///< the next control (Shift+Tab: the previous one)
    PreviousField,
    PreviousRow, ///< the row above
    NextRow,     ///< the row below
    OpenTicketForRow,
    RemoveRow,      ///< after a confirmation
    PreviousResult, ///< the result above
    NextResult,     ///< the result below
    ChooseResult,
    CloseResults,
    StepUp,   ///< quantity by one lot, price by one tick
    StepDown, ///< the same downwards
    PlaceOrder,
    CloseTicket,
    Submit,       ///< OK, or the focused button
    Cancel,       ///< Cancel; a changed form asks first
    RestorePanel, ///< leaves the maximised panel
    OpenRowMenu,  ///< the row's context menu, as a right click opens it (Up/Down and Enter choose in it)
    ModifyOrder,
    CancelOrder ///< after a confirmation
};

/// One key: where it works, what it does and how the shortcuts window names it.
struct KeyBinding
{
    QKeyCombination key;
    KeyContext context = KeyContext::Workspace;
    KeyAction action = KeyAction::Submit;
    int argument = 0; ///< BottomTab: the tab's index
    QString description;
};

/// One line of the shortcuts window: a place's title, the keys as read ("Alt+1 … Alt+9") and what they do.
struct KeyMapRow
{
    QString contextTitle;
    QString keys;
    QString description;
};

/// The keys of the signed-in screen as data: every key, the place it works in and its action.
class KeyMap
{
public:
    static const QList<KeyBinding> &bindings();
    /// The binding of a key in a place: keypad Enter counts as Return and the keypad flag is ignored. A place that
    /// does not bind a key passes it on: the rows of the market watch and the orders view to Table, every place but
    /// a dialog (modal) to Workspace.
    static std::optional<KeyBinding> find(KeyContext context, QKeyCombination key);
    /// The binding of an action in a place, for views that install it as a shortcut.
    static QList<KeyBinding> bindingsOf(KeyAction action);

    static QString contextTitle(KeyContext context);
    /// A key as the user reads it ("Ctrl+F", "Enter").
    static QString keyText(QKeyCombination key);
    /// The lines of the shortcuts window, grouped by place in the order of bindings(); consecutive keys that do the
    /// same thing share a line: numbered ones as a range ("Alt+1 … Alt+9"), others as a list ("Menu, Shift+F10").
    static QList<KeyMapRow> rows();
};
