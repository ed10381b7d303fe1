// The key map as data: what a key does where the focus is, how places pass keys on, and the lines the "Keyboard
// Shortcuts" window lists. The ticket's keyboard steps (a lot, a tick) are checked on their own rule.

#include "app/ticket/ticketmodel.h"
#include "app/workspace/keymap.h"

#include <QSet>
#include <QTest>

// Checks the key map as plain data, with no widgets and no key events. One table asks what a
// context, a key and its modifiers resolve to; further tests walk the binding list for duplicates,
// the display rows built from it and the text of single keys. A last table runs the ticket's
// stepping arithmetic. Each data function fills columns that the test function named without the
// suffix fetches, and the declarations here let the two enums travel through them.
Q_DECLARE_METATYPE(KeyContext)
Q_DECLARE_METATYPE(KeyAction)

class TestKeyMap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows with bound set to false still need an action and an argument, so they carry Submit and
    // 0 as fillers; find() returns before it compares them.
    void find_data()
    {
        QTest::addColumn<KeyContext>("context");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("bound");
        QTest::addColumn<KeyAction>("action");
        QTest::addColumn<int>("argument");

        using C = KeyContext;
        using A = KeyAction;
        // Held as an int because Qt Test checks the type of each streamed value against its
        // column, and a bare Qt::NoModifier would not match the int column.
        const int none = Qt::NoModifier;
        QTest::newRow("F1 anywhere") << C::Workspace << int(Qt::Key_F1) << none << true << A::BuyTicket << 0;
        QTest::newRow("F2 on a row") << C::MarketWatch << int(Qt::Key_F2) << none << true << A::SellTicket << 0;
        QTest::newRow("F2 in the ticket") << C::Ticket << int(Qt::Key_F2) << none << true << A::SellTicket << 0;
        QTest::newRow("Ctrl+F") << C::Workspace << int(Qt::Key_F) << int(Qt::ControlModifier) << true
                                << A::FocusSymbolSearch << 0;
        QTest::newRow("plain F is typing") << C::Workspace << int(Qt::Key_F) << none << false << A::Submit << 0;
        // The argument counts tabs from 0 while the keys count from 1: Alt+1 gives 0, Alt+3 gives
        // 2 and Alt+9 gives 8.
        QTest::newRow("Alt+1") << C::Workspace << int(Qt::Key_1) << int(Qt::AltModifier) << true << A::BottomTab << 0;
        QTest::newRow("Alt+9") << C::Workspace << int(Qt::Key_9) << int(Qt::AltModifier) << true << A::BottomTab << 8;
        QTest::newRow("Alt+0 is free") << C::Workspace << int(Qt::Key_0) << int(Qt::AltModifier) << false << A::Submit
                                       << 0;
        // Asked from the ticket, the key gives the same kind of action as from the workspace, so
        // focus in the ticket must not hide the workspace keys.
        QTest::newRow("Alt+3 passes from the ticket")
            << C::Ticket << int(Qt::Key_3) << int(Qt::AltModifier) << true << A::BottomTab << 2;
        QTest::newRow("Ctrl+/") << C::Workspace << int(Qt::Key_Slash) << int(Qt::ControlModifier) << true
                                << A::ShowShortcuts << 0;
        QTest::newRow("Delete on a row") << C::MarketWatch << int(Qt::Key_Delete) << none << true << A::RemoveRow << 0;
        QTest::newRow("Enter on a row") << C::MarketWatch << int(Qt::Key_Return) << none << true << A::OpenTicketForRow
                                        << 0;
        // The keypad key differs twice from the main one, in its key code and in the
        // KeypadModifier bit, yet has to give the same action.
        QTest::newRow("keypad Enter on a row")
            << C::MarketWatch << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << A::OpenTicketForRow << 0;
        QTest::newRow("menu key on a row passes to the table")
            << C::MarketWatch << int(Qt::Key_Menu) << none << true << A::OpenRowMenu << 0;
        QTest::newRow("Shift+F10 on an order")
            << C::Orders << int(Qt::Key_F10) << int(Qt::ShiftModifier) << true << A::OpenRowMenu << 0;
        QTest::newRow("Enter on an order") << C::Orders << int(Qt::Key_Return) << none << true << A::ModifyOrder << 0;
        QTest::newRow("Delete on an order") << C::Orders << int(Qt::Key_Delete) << none << true << A::CancelOrder << 0;
        QTest::newRow("Delete in a table") << C::Table << int(Qt::Key_Delete) << none << false << A::Submit << 0;
        QTest::newRow("Down in the results")
            << C::SymbolSearch << int(Qt::Key_Down) << none << true << A::NextResult << 0;
        QTest::newRow("Enter in the results")
            << C::SymbolSearch << int(Qt::Key_Return) << none << true << A::ChooseResult << 0;
        QTest::newRow("Up in the ticket") << C::Ticket << int(Qt::Key_Up) << none << true << A::StepUp << 0;
        QTest::newRow("Enter in the ticket") << C::Ticket << int(Qt::Key_Return) << none << true << A::PlaceOrder << 0;
        QTest::newRow("Escape in the ticket")
            << C::Ticket << int(Qt::Key_Escape) << none << true << A::CloseTicket << 0;
        QTest::newRow("Enter in a dialog") << C::Dialog << int(Qt::Key_Return) << none << true << A::Submit << 0;
        QTest::newRow("Escape in a dialog") << C::Dialog << int(Qt::Key_Escape) << none << true << A::Cancel << 0;
        // Unlike the ticket, a dialog does not pass keys on to the workspace, where F1 opens a buy
        // ticket.
        QTest::newRow("a dialog is modal: no F1") << C::Dialog << int(Qt::Key_F1) << none << false << A::Submit << 0;
        QTest::newRow("Escape in a maximised panel")
            << C::Panel << int(Qt::Key_Escape) << none << true << A::RestorePanel << 0;
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier still set, so the binding
        // has to match that pair and not Key_Tab.
        QTest::newRow("Shift+Tab") << C::Ticket << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << true
                                   << A::PreviousField << 0;
    }

    void find()
    {
        QFETCH(KeyContext, context);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, bound);
        QFETCH(KeyAction, action);
        QFETCH(int, argument);
        const auto b = KeyMap::find(context, QKeyCombination(Qt::KeyboardModifiers(modifiers), Qt::Key(key)));
        QCOMPARE(b.has_value(), bound);
        // An unbound key gives an empty optional, so the comparisons below must not be reached.
        if (!bound)
            return;
        QCOMPARE(b->action, action);
        QCOMPARE(b->argument, argument);
    }

    // Collects pairs of context and key. One key may serve several places, as Return does for
    // market watch rows and orders, but a second entry for the same pair would make a lookup
    // ambiguous.
    void everyKeyIsSaidOncePerPlace()
    {
        QSet<QPair<int, int>> seen;
        for (const KeyBinding &b : KeyMap::bindings()) {
            QVERIFY2(!b.description.isEmpty(), qPrintable(KeyMap::keyText(b.key)));
            const QPair<int, int> place{int(b.context), int(b.key.toCombined())};
            QVERIFY2(!seen.contains(place),
                     qPrintable(KeyMap::keyText(b.key) + u' ' + KeyMap::contextTitle(b.context)));
            seen.insert(place);
        }
    }

    void rowsJoinRangesAndKeepPlaces()
    {
        const QList<KeyMapRow> rows = KeyMap::rows();
        const auto bottom = std::find_if(rows.cbegin(), rows.cend(),
                                         [](const KeyMapRow &r) { return r.keys.startsWith(QLatin1String("Alt+1")); });
        QVERIFY(bottom != rows.cend());
        QCOMPARE(bottom->keys, QStringLiteral("Alt+1 \u2026 Alt+9"));
        QCOMPARE(bottom->contextTitle, KeyMap::contextTitle(KeyContext::Workspace));
        // Two keys for one thing share a line as a list.
        const auto menu = std::find_if(rows.cbegin(), rows.cend(),
                                       [](const KeyMapRow &r) { return r.keys.startsWith(QLatin1String("Menu")); });
        QVERIFY(menu != rows.cend());
        QCOMPARE(menu->keys, QStringLiteral("Menu, Shift+F10"));
        // Every key appears once: the nine of the range and the two of the list count as one line each.
        int keys = 0;
        // A range is taken as nine keys whatever its ends are, so a range of another length would
        // upset the sum. Other rows count their separators plus one: "Menu, Shift+F10" has one
        // separator and gives 2.
        for (const KeyMapRow &r : rows)
            keys += r.keys.contains(u'\u2026') ? 9 : int(r.keys.count(QLatin1String(", "))) + 1;
        QCOMPARE(keys, KeyMap::bindings().size());
        // Places come in blocks, so the window can head each once.
        QStringList order;
        // Adds a title only when it differs from the one before. Rows titled A, A, B, A would give
        // the list A, B, A, with 3 entries against 2 in the set, and the comparison below would
        // fail.
        for (const KeyMapRow &r : rows)
            if (order.isEmpty() || order.last() != r.contextTitle)
                order.append(r.contextTitle);
        QCOMPARE(QSet<QString>(order.cbegin(), order.cend()).size(), order.size());
    }

    void keyText_data()
    {
        QTest::addColumn<int>("combined");
        QTest::addColumn<QString>("text");
        QTest::newRow("Enter") << int(Qt::Key_Return) << "Enter";
        // The keypad bit is left out of the text, so both Enter keys read alike.
        QTest::newRow("keypad Enter") << (Qt::KeypadModifier | Qt::Key_Enter).toCombined() << "Enter";
        QTest::newRow("Escape") << int(Qt::Key_Escape) << "Esc";
        QTest::newRow("Ctrl+F") << (Qt::CTRL | Qt::Key_F).toCombined() << "Ctrl+F";
        QTest::newRow("Alt+3") << (Qt::ALT | Qt::Key_3).toCombined() << "Alt+3";
        QTest::newRow("Shift+Tab") << (Qt::SHIFT | Qt::Key_Backtab).toCombined() << "Shift+Tab";
    }
    void keyText()
    {
        QFETCH(int, combined);
        QFETCH(QString, text);
        QCOMPARE(KeyMap::keyText(QKeyCombination::fromCombined(combined)), text);
    }

    // A step goes to the next multiple of the step size, not simply by that size: from 75 with a
    // step of 50, up gives 100 and not 125, down gives 50 and not 25.
    void ticketSteps_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("expected");
        QTest::newRow("one lot up from 0") << 0.0 << 50.0 << 1 << 50.0;
        QTest::newRow("one lot down") << 100.0 << 50.0 << -1 << 50.0;
        QTest::newRow("between lots up") << 75.0 << 50.0 << 1 << 100.0;
        QTest::newRow("between lots down") << 75.0 << 50.0 << -1 << 50.0;
        QTest::newRow("never below 0") << 0.0 << 50.0 << -1 << 0.0;
        QTest::newRow("units") << 3.0 << 1.0 << 1 << 4.0;
        // Prices such as 1532.65 have no exact binary form, so dividing by the tick can land just
        // beside a whole number. The value must still count as on a tick, or a step could stay put
        // or go too far.
        QTest::newRow("a tick up") << 1532.65 << TicketModel::kPriceTick << 1 << 1532.70;
        QTest::newRow("a tick down") << 1532.65 << TicketModel::kPriceTick << -1 << 1532.60;
        QTest::newRow("off the ticks up") << 1532.63 << TicketModel::kPriceTick << 1 << 1532.65;
        QTest::newRow("off the ticks down") << 1532.63 << TicketModel::kPriceTick << -1 << 1532.60;
        QTest::newRow("0.10 down") << 0.10 << TicketModel::kPriceTick << -1 << 0.05;
        QTest::newRow("a tick from 0") << 0.0 << TicketModel::kPriceTick << 1 << 0.05;
        // The fuzzy comparison of doubles is relative, so an expected 0.0 leaves no tolerance: a
        // tiny remainder from the arithmetic would fail here.
        QTest::newRow("a tick below 0.05") << 0.05 << TicketModel::kPriceTick << -1 << 0.0;
    }
    void ticketSteps()
    {
        QFETCH(double, value);
        QFETCH(double, step);
        QFETCH(int, direction);
        QFETCH(double, expected);
        QCOMPARE(TicketModel::stepped(value, step, direction), expected);
    }
};

// The class with Q_OBJECT lives in a .cpp file, so the moc output has to be included after it.
QTEST_GUILESS_MAIN(TestKeyMap)
#include "tst_keymap.moc"
