// The signed-in screen from the keyboard alone, offscreen, against a loopback backend: the key map's keys where the
// focus is (market-watch row, strip buttons, the search), the ticket's keys (side, steps, Tab order, Enter refused
// while a field is missing, Escape wherever the focus is), the search results, Tab out of a table, Escape out of a
// maximised panel, the "Keyboard Shortcuts" window, and the input guard's keys still swallowed.

#include "app/ticket/ticketmodel.h"
#include "app/trading/accountlist.h"
#include "app/trading/tradingstore.h"
#include "app/workspace/keymap.h"
#include "app/workspace/workspacenavigation.h"
#include "app/workspace/workspacewindows.h"
#include "core/brokerstore.h"
#include "core/clock.h"
#include "core/directoryfetch.h"
#include "core/updatechecker.h"
#include "net/auth/authstore.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"
#include "shell/inputguard.h"
#include "trading/marketwatch/marketwatchview.h"
#include "trading/marketwatch/symbolsearchpopup.h"
#include "trading/ticket/ticketwindow.h"
#include "ui/kit/confirmdialog.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/theme.h"
#include "workspace/bottompanel.h"
#include "workspace/keyboardshortcutswindow.h"
#include "workspace/workspace.h"
#include "workspace/workspaceservices.h"
#include "workspace/workspaceviewfactory.h"

#include "accessfixture.h"
#include "envelope.h"
#include "loopbackserver.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTest>

namespace {

// The claims put into the login token. With ROLE_CLIENT the requests go to the /trader/ paths that
// answer() serves.
const QJsonObject kClientClaims{{"userId", 101}, {"sub", "client1"}, {"roles", "ROLE_CLIENT"}, {"sid", "s1"}};

QJsonObject item(const QString &token, const QString &symbol, const QString &exchange)
{
    return {{"instrumentToken", token}, {"symbol", symbol}, {"exchange", exchange}, {"expiry", QString()}};
}

/// The real market watch, navigator stand-in and overlays; bottom views are labels named after their tab.
class KeyFactory : public WorkspaceViewFactory
{
public:
    using WorkspaceViewFactory::WorkspaceViewFactory;
    QWidget *createNavigator(QWidget *parent) override { return placeholder(QStringLiteral("Navigator"), parent); }
    QWidget *createBottomView(const QString &tabId, QWidget *parent) override
    {
        auto *l = new QLabel(tabId, parent);
        l->setObjectName(QStringLiteral("view_") + tabId);
        l->setFocusPolicy(Qt::StrongFocus);
        return l;
    }
};

/// With QUORVEX_SCREENSHOTS set to a folder, the widget is saved there as a PNG for a look.
void shoot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
    if (!dir.isEmpty())
        widget->grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

} // namespace

// init() builds the services against the loopback server, open() signs in and creates the
// workspace on top of them, and cleanup() takes everything down again. The tests then send keys to
// whichever widget has the focus and look at the workspace, the ticket's model and the request
// bodies the server kept.
class TestKeyboard : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoopbackServer> m_server;
    // This object, m_sounds and m_clock live as long as the test class; the services held by
    // pointer are made anew for each test.
    QNetworkAccessManager m_network;
    std::unique_ptr<TestSettings> m_settings;
    RecordingSounds m_sounds;
    Clock m_clock;
    std::unique_ptr<DirectoryFetch> m_directory;
    std::unique_ptr<BrokerStore> m_brokers;
    std::unique_ptr<UpdateChecker> m_updates;
    std::unique_ptr<RestClient> m_rest;
    std::unique_ptr<AuthStore> m_auth;
    std::unique_ptr<LiveChannel> m_live;
    std::unique_ptr<QuoteBook> m_quotes;
    std::unique_ptr<TradingStore> m_trading;
    std::unique_ptr<WorkspaceWindows> m_windows;
    std::unique_ptr<AccountList> m_accounts;
    std::unique_ptr<Workspace> m_workspace;
    // Bodies of the orders posted to the server, in the order they came. m_added does the same for
    // additions to the watch list. An empty list means that nothing was sent.
    QList<QJsonObject> m_orders;
    QList<QJsonObject> m_added;

    // Plays the backend. Paths are matched by their ending, so the base address need not be
    // repeated, and the method separates reading the watch list from adding to it. Whatever is not
    // listed gets a 404 with a failure envelope.
    LoopbackResponse answer(const LoopbackRequest &r, const QString &token)
    {
        const QByteArray path = r.path();
        if (path.endsWith("/auth/login"))
            return {200, envelope(QJsonObject{{"token", token}})};
        // These two items are the rows the tests rely on: RELIANCE is row 0 and NIFTY25DECFUT row
        // 1.
        if (path.endsWith("/trader/watchlist/db") && r.method == "GET")
            return {200, envelope(QJsonArray{item("11", "RELIANCE", "NSE"), item("12", "NIFTY25DECFUT", "NFO")})};
        if (path.endsWith("/trader/watchlist/db") && r.method == "POST") {
            m_added.append(QJsonDocument::fromJson(r.body).object());
            return {200, envelope(QJsonValue())};
        }
        // The same two results come back whatever was typed. The first has token 12, the future
        // already in the watch list, and the second is not listed yet. The lot size of 50 given
        // here becomes the ticket's quantity step.
        if (path.endsWith("/market/search"))
            return {200,
                    envelope(QJsonArray{QJsonObject{{"instrumentToken", 12},
                                                    {"tradingsymbol", "NIFTY25DECFUT"},
                                                    {"exchange", "NFO"},
                                                    {"segment", "NFO-FUT"},
                                                    {"lotSize", 50}},
                                        QJsonObject{{"instrumentToken", 13},
                                                    {"tradingsymbol", "NIFTY25DEC24000CE"},
                                                    {"exchange", "NFO"},
                                                    {"segment", "NFO-OPT"},
                                                    {"lotSize", 50}}})};
        if (path.endsWith("/market/ticks"))
            return {200, envelope(QJsonArray{QJsonObject{{"token", 12}, {"ltp", 24010.5}, {"close", 24000}}})};
        if (path.endsWith("/trader/orders") && r.method == "POST") {
            // Kept before the answer goes out, so a test that has seen the success text can
            // already read the order.
            m_orders.append(QJsonDocument::fromJson(r.body).object());
            return {200, envelope(QJsonObject{{"status", "OPEN"}})};
        }
        if (path.endsWith("/market/subscribe"))
            return {200, envelope(QJsonValue())};
        return {404, envelope(QJsonValue(), false)};
    }

    /// Signs a client in and builds the workspace at 1400x860 with the market watch loaded.
    bool open()
    {
        const QString token = makeToken(kClientClaims);
        m_server->setHandler([this, token](const LoopbackRequest &r) { return answer(r, token); });
        // Empty until the login callback has run, which keeps "no answer yet" apart from a refused
        // login.
        std::optional<bool> ok;
        m_auth->login(QStringLiteral("client1"), QStringLiteral("pw"), QJsonValue(1), false, [&](bool r) { ok = r; });
        if (!QTest::qWaitFor([&] { return ok.has_value(); }, 5000) || !*ok)
            return false;
        m_updates = std::make_unique<UpdateChecker>(*m_directory, m_clock, 60 * 60 * 1000, QStringLiteral("1.0.0"));
        // The workspace works on the members themselves, so init() must have made them before this
        // point and cleanup() must drop the workspace ahead of them.
        WorkspaceServices services{
            *m_rest,  *m_live, *m_auth,    *m_trading, *m_quotes,  **m_settings, *m_settings->preferences,
            m_sounds, m_clock, *m_brokers, *m_updates, *m_windows, *m_accounts};
        m_workspace = std::make_unique<Workspace>(services, std::make_unique<KeyFactory>(services));
        m_workspace->resize(1400, 860);
        m_workspace->show();
        m_workspace->activateWindow();
        // focusWidget() gives nothing useful without an active window, and each key in these tests
        // is sent to the focused widget.
        if (!QTest::qWaitForWindowActive(m_workspace.get()))
            return false;
        // The list arrives over the network. Both rows have to be there, because focusRow(1)
        // addresses the second.
        return QTest::qWaitFor([this] { return table()->model()->rowCount() == 2; }, 5000);
    }

    template <typename T = QWidget>
    T *find(const QString &name)
    {
        // Gives null when the name or the type T does not match, and searches only inside the
        // current workspace.
        return m_workspace->findChild<T *>(name);
    }
    QTableView *table() { return find<QTableView>(QStringLiteral("marketWatchTable")); }
    TicketWindow *ticket() { return find<TicketWindow>(QStringLiteral("orderTicket")); }
    // Follows the pointer from ticket() unchecked, so it may be used only after open() has
    // succeeded.
    TicketModel &ticketModel() { return ticket()->model(); }
    QWidget *focused() { return QApplication::focusWidget(); }

    /// Puts the keyboard on a market-watch row (0 or 1).
    void focusRow(int row)
    {
        // Focus first, row second: a table that gains the focus without a current row may pick one
        // itself, and setting the index last makes the requested row win.
        table()->setFocus(Qt::TabFocusReason);
        table()->setCurrentIndex(table()->model()->index(row, 0));
    }
    void press(int key, int modifiers = Qt::NoModifier)
    {
        // The target is looked up for each key, so a series of presses follows the focus as it
        // moves. Some widget must hold the focus when this is called.
        QTest::keyClick(focused(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    }
    /// Names of the ticket's focus stops as Tab visits them, starting from the focused one.
    QStringList tabStops(int count, bool forward = true)
    {
        // A name is noted after each press, so the starting widget is not in the list. Without a
        // focused widget an empty string is added.
        QStringList names;
        for (int i = 0; i < count; ++i) {
            // Going backwards uses Key_Backtab together with Shift, as a keyboard delivers it.
            press(forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
            names.append(focused() ? focused()->objectName() : QString());
        }
        return names;
    }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    // Builds the services from the bottom up, each handed the ones made before it. The workspace
    // and the update checker are left to open(), after the sign-in.
    void init()
    {
        m_server = std::make_unique<LoopbackServer>();
        m_settings = std::make_unique<TestSettings>();
        m_directory =
            std::make_unique<DirectoryFetch>(m_network, m_server->url(QStringLiteral("/companies/companies.json")));
        m_brokers = std::make_unique<BrokerStore>(*m_directory, **m_settings);
        const QString base = m_server->url(QStringLiteral("/demo1/api")).toString();
        SettingsStorage &settings = **m_settings;
        // The token is read from the settings each time it is asked for, so one stored after this
        // line is picked up. The lambda holds a reference to the settings, which therefore must
        // outlive the client.
        m_rest = std::make_unique<RestClient>(
            m_network, [base] { return base; }, [&settings] { return settings.readToken(); }, [] {});
        m_auth = std::make_unique<AuthStore>(*m_rest, settings);
        m_auth->initialize();
        m_live =
            std::make_unique<LiveChannel>([] { return QString(); }, [] { return QString(); }, [] { return QString(); });
        AuthStore *auth = m_auth.get();
        m_quotes = std::make_unique<QuoteBook>(*m_rest, *m_live);
        m_accounts = std::make_unique<AccountList>(*m_rest);
        // The last argument asks the auth store for its user at the time of the call. It holds a
        // plain pointer, so m_auth must outlive m_trading.
        m_trading = std::make_unique<TradingStore>(*m_rest, *m_live, *m_quotes, *m_accounts, settings, m_clock,
                                                   [auth] { return auth->user(); });
        m_windows = std::make_unique<WorkspaceWindows>();
        // The test object is shared by all tests and data rows, so entries left by an earlier one
        // have to be cleared by hand.
        m_orders.clear();
        m_added.clear();
    }

    void cleanup()
    {
        // Users go before what they use: the workspace first, then the trading store, which was
        // given the accounts, quotes, live channel, rest client and auth store, and the server
        // last.
        m_workspace.reset();
        m_trading.reset();
        m_accounts.reset();
        m_quotes.reset();
        m_live.reset();
        m_auth.reset();
        m_rest.reset();
        m_updates.reset();
        m_brokers.reset();
        m_directory.reset();
        m_settings.reset();
        m_server.reset();
    }

    // The first word of "expected" picks the branch in keyMap() and the rest is its argument:
    // "bottom orders" means that the bottom view with the id "orders" is shown, "row 0" that the
    // table's current row is 0.
    void keyMap_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("focus"); // objectName; "row" for the market watch's second row
        QTest::addColumn<QString>("expected");

        const int none = Qt::NoModifier;
        QTest::newRow("F1 on a row") << int(Qt::Key_F1) << none << "row"
                                     << "ticket BUY NIFTY25DECFUT";
        QTest::newRow("F2 on a row") << int(Qt::Key_F2) << none << "row"
                                     << "ticket SELL NIFTY25DECFUT";
        QTest::newRow("Enter on a row") << int(Qt::Key_Return) << none << "row"
                                        << "ticket BUY NIFTY25DECFUT";
        // The blank at the end matters: "ticket BUY " splits into "ticket", "BUY" and an empty
        // third part, which stands for a ticket without an instrument. Without the blank there
        // would be no third part to read.
        QTest::newRow("F1 on a strip button") << int(Qt::Key_F1) << none << "newPositionButton"
                                              << "ticket BUY ";
        QTest::newRow("F2 on a group button") << int(Qt::Key_F2) << none << "group_home"
                                              << "ticket SELL ";
        QTest::newRow("F2 in the search") << int(Qt::Key_F2) << none << "marketWatchSearch"
                                          << "ticket SELL ";
        QTest::newRow("Delete on a row") << int(Qt::Key_Delete) << none << "row"
                                         << "confirm remove";
        QTest::newRow("Ctrl+F on a row") << int(Qt::Key_F) << int(Qt::ControlModifier) << "row"
                                         << "search";
        QTest::newRow("Ctrl+F on a group button") << int(Qt::Key_F) << int(Qt::ControlModifier) << "group_home"
                                                  << "search";
        QTest::newRow("Alt+1 on a row") << int(Qt::Key_1) << int(Qt::AltModifier) << "row"
                                        << "bottom positions";
        QTest::newRow("Alt+2 in the search") << int(Qt::Key_2) << int(Qt::AltModifier) << "marketWatchSearch"
                                             << "bottom orders";
        QTest::newRow("Alt+3 on a strip button") << int(Qt::Key_3) << int(Qt::AltModifier) << "newPositionButton"
                                                 << "bottom client-history";
        // The workspace has no ninth tab, so the key must leave ticket, bottom panel and
        // everything else checked below as they were.
        QTest::newRow("Alt+9: no such tab") << int(Qt::Key_9) << int(Qt::AltModifier) << "row"
                                            << "nothing";
        QTest::newRow("Ctrl+/ on a row") << int(Qt::Key_Slash) << int(Qt::ControlModifier) << "row"
                                         << "shortcuts";
        QTest::newRow("Tab leaves the table") << int(Qt::Key_Tab) << none << "row"
                                              << "left table";
        QTest::newRow("Down moves the row") << int(Qt::Key_Down) << none << "row"
                                            << "row 1";
        QTest::newRow("Up moves the row") << int(Qt::Key_Up) << none << "row"
                                          << "row 0";
    }

    void keyMap()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, focus);
        QFETCH(QString, expected);
        QVERIFY(open());
        if (focus == u"row")
            focusRow(1);
        else
            find(focus)->setFocus(Qt::TabFocusReason);
        // Down from the last row stays on it; Up goes to the first.
        press(key, modifiers);

        // For "ticket SELL NIFTY25DECFUT" the parts are the word itself, the side and the symbol;
        // the last two are compared with the ticket's model.
        if (expected.startsWith(u"ticket ")) {
            const QStringList parts = expected.split(u' ');
            QTRY_VERIFY(m_windows->isTicketOpen());
            QVERIFY(ticket()->isVisible());
            QCOMPARE(ticketModel().side(), parts.at(1));
            QCOMPARE(ticketModel().instrument() ? ticketModel().instrument()->tradingsymbol : QString(), parts.at(2));
            // The keyboard is in the ticket: on the quantity with an instrument, else on the symbol search.
            QCOMPARE(focused()->objectName(),
                     parts.at(2).isEmpty() ? QStringLiteral("ticketSymbolSearch") : QStringLiteral("ticketQuantity"));
        } else if (expected == u"confirm remove") {
            auto *confirm = find<ConfirmDialog>(QStringLiteral("marketWatchRemoveConfirm"));
            QVERIFY(confirm && confirm->isOpen());
            QVERIFY(confirm->message().contains(QStringLiteral("NIFTY")));
        } else if (expected == u"search") {
            QCOMPARE(focused(), find(QStringLiteral("marketWatchSearch")));
        } else if (expected.startsWith(u"bottom ")) {
            // Cuts off "bottom ", which is seven characters, so "bottom client-history" leaves
            // "client-history". The row case does the same with the four characters of "row ".
            const QString id = expected.mid(7);
            QCOMPARE(m_workspace->shownBottomView(), id);
            QVERIFY(m_workspace->bottomPanel()->isVisible());
            QCOMPARE(focused(), find(QStringLiteral("view_") + id)); // the keyboard went along
        } else if (expected == u"shortcuts") {
            QVERIFY(m_workspace->shortcutsWindow());
            QVERIFY(m_workspace->shortcutsWindow()->isOpen());
        } else if (expected == u"left table") {
            QVERIFY(focused() != table());
        } else if (expected.startsWith(u"row ")) {
            QCOMPARE(focused(), table());
            QCOMPARE(table()->currentIndex().row(), expected.mid(4).toInt());
        } else {
            // Catches a misspelt expectation in the table: a word that no branch above knows must
            // be "nothing", or the row fails.
            QCOMPARE(expected, QStringLiteral("nothing"));
        }
        // Besides its own effect a key must have no other, so each row that does not expect a
        // ticket or a bottom view also checks that none appeared.
        if (!expected.startsWith(u"ticket "))
            QVERIFY(!m_windows->isTicketOpen());
        if (!expected.startsWith(u"bottom "))
            QVERIFY(m_workspace->shownBottomView().isEmpty());
    }

    void sideKeysWithoutARowEmptyTheTicket()
    {
        // Contrasts the side keys inside and outside the ticket: inside they change only the side,
        // outside without a row they start an empty ticket.
        QVERIFY(open());
        focusRow(1);
        press(Qt::Key_F1);
        QTRY_VERIFY(ticketModel().instrument().has_value());
        // F2 inside the ticket only turns it to SELL; the instrument stays.
        press(Qt::Key_F2);
        QCOMPARE(ticketModel().side(), QStringLiteral("SELL"));
        QVERIFY(ticketModel().instrument().has_value());
        // F1 from outside, without a row, opens it empty with BUY.
        find(QStringLiteral("group_home"))->setFocus(Qt::TabFocusReason);
        // The ticket still holds NIFTY25DECFUT from the first F1, so the empty instrument below
        // shows that the old one was dropped.
        press(Qt::Key_F1);
        QCOMPARE(ticketModel().side(), QStringLiteral("BUY"));
        QVERIFY(!ticketModel().instrument().has_value());
        QCOMPARE(focused()->objectName(), QStringLiteral("ticketSymbolSearch"));
    }

    void guardKeysStaySwallowed_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("F5") << int(Qt::Key_F5) << int(Qt::NoModifier);
        QTest::newRow("F12") << int(Qt::Key_F12) << int(Qt::NoModifier);
        QTest::newRow("Ctrl+R") << int(Qt::Key_R) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+U") << int(Qt::Key_U) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+Shift+I") << int(Qt::Key_I) << int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("Ctrl+Shift+C") << int(Qt::Key_C) << int(Qt::ControlModifier | Qt::ShiftModifier);
    }

    void guardKeysStaySwallowed()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        // The key map never claims a key the guard swallows ...
        for (const KeyBinding &b : KeyMap::bindings())
            QVERIFY2(!InputGuard::isBlockedKey(b.key.key(), b.key.keyboardModifiers()),
                     qPrintable(KeyMap::keyText(b.key)));
        // ... and with the guard in place the key reaches nothing, wherever the focus is.
        InputGuard guard;
        // Installed before the workspace exists, so the guard is in place for its very first key.
        qApp->installEventFilter(&guard);
        QVERIFY(open());
        int reached = 0;
        // A shortcut for the very same key, valid in the whole window. If the guard let the key
        // through, this would fire and raise the counter.
        auto *spy = new QShortcut(QKeySequence(QKeyCombination(Qt::KeyboardModifiers(modifiers), Qt::Key(key))),
                                  m_workspace.get());
        connect(spy, &QShortcut::activated, this, [&reached] { ++reached; });
        for (const QString &name : {QStringLiteral("marketWatchSearch"), QStringLiteral("group_home")}) {
            find(name)->setFocus(Qt::TabFocusReason);
            // The text is compared before and after, since a key such as Ctrl+U could otherwise
            // edit the field without firing a shortcut.
            const QString before = find<QLineEdit>(QStringLiteral("marketWatchSearch"))->text();
            press(key, modifiers);
            QCOMPARE(find<QLineEdit>(QStringLiteral("marketWatchSearch"))->text(), before);
        }
        // The third place to try is a table row, where side keys and Delete normally act.
        focusRow(0);
        press(key, modifiers);
        QCOMPARE(reached, 0);
        QVERIFY(!m_windows->isTicketOpen());
        QVERIFY(m_workspace->shownBottomView().isEmpty());
        qApp->removeEventFilter(&guard);
    }

    void ticketEnterIsRefusedWhileInvalid()
    {
        // The path runs from an empty SELL ticket through two refusals, first with nothing filled
        // in and then with an instrument but no quantity, to an accepted order.
        QVERIFY(open());
        find(QStringLiteral("group_home"))->setFocus(Qt::TabFocusReason);
        press(Qt::Key_F2);
        QTRY_COMPARE(focused()->objectName(), QStringLiteral("ticketSymbolSearch"));
        // No instrument, no quantity: Enter shows why and sends nothing.
        press(Qt::Key_Return);
        QCOMPARE(ticketModel().errorText(), TicketModel::missingFieldsText());
        QVERIFY(find(QStringLiteral("ticketError"))->isVisible());
        // An instrument, still no quantity: refused again.
        QTest::keyClicks(focused(), QStringLiteral("NI"));
        // The results come from the server, so Down must wait until the list is showing.
        QTRY_VERIFY(find(QStringLiteral("ticketSymbolResults"))->isVisible());
        press(Qt::Key_Down);
        press(Qt::Key_Return); // chooses the result, the keyboard moves to the quantity
        QTRY_COMPARE(ticketModel().instrument()->tradingsymbol, QStringLiteral("NIFTY25DECFUT"));
        QCOMPARE(focused()->objectName(), QStringLiteral("ticketQuantity"));
        press(Qt::Key_Return);
        QCOMPARE(ticketModel().errorText(), TicketModel::missingFieldsText());
        // Leaves time for an order sent by mistake to reach the server before the list is found
        // empty.
        QTest::qWait(100);
        QVERIFY(m_orders.isEmpty());
        // One lot up (the script's lot of 50), then Enter places the SELL that F2 chose.
        press(Qt::Key_Up);
        // Starting without a quantity, one step up gives a full lot of 50, not 1.
        QCOMPARE(ticketModel().quantity(), 50.0);
        QCOMPARE(find<QLineEdit>(QStringLiteral("ticketQuantity"))->text(), QStringLiteral("50"));
        press(Qt::Key_Return);
        QTRY_COMPARE(m_orders.size(), 1);
        // The side was set by F2 before anything else was chosen, so this also shows that picking
        // an instrument and a quantity leaves it alone.
        QCOMPARE(m_orders.first().value("side").toString(), QStringLiteral("SELL"));
        QCOMPARE(m_orders.first().value("quantity").toDouble(), 50.0);
        QCOMPARE(m_orders.first().value("symbol").toString(), QStringLiteral("NIFTY25DECFUT"));
        QTRY_COMPARE(ticketModel().successText(), TicketModel::placedText());
    }

    void ticketStepsAndTabOrder()
    {
        QVERIFY(open());
        focusRow(1);
        press(Qt::Key_F1);
        QTRY_COMPARE(focused()->objectName(), QStringLiteral("ticketQuantity"));
        QTRY_COMPARE(ticketModel().quantityStep(), 50.0); // the script's lot size arrives from the search
        // From an empty quantity the three keys give 50, 100 and 50 again.
        press(Qt::Key_Up);
        press(Qt::Key_Up);
        press(Qt::Key_Down);
        QCOMPARE(ticketModel().quantity(), 50.0);
        // MARKET: the price is "Market" and skipped; Tab goes on to the product and the sides, then round again.
        QCOMPARE(tabStops(4),
                 (QStringList{QStringLiteral("ticketProductNRML"), QStringLiteral("ticketProductMIS"),
                              QStringLiteral("ticketSell"), QStringLiteral("ticketBuy")}));
        // Goes on from BUY, the last stop reached above; the focus must wrap around inside the
        // ticket and not move on to the workspace behind it.
        for (int i = 0; i < 12; ++i) {
            press(Qt::Key_Tab);
            QVERIFY(ticket()->isAncestorOf(focused())); // never out of the ticket
        }
        // PENDING (LIMIT): the price follows the quantity and steps by a tick.
        ticketModel().setOrderType(QStringLiteral("LIMIT"));
        // tabStops() walks on from the focused widget, so the walk has to start at the quantity
        // again.
        find(QStringLiteral("ticketQuantity"))->setFocus(Qt::TabFocusReason);
        QCOMPARE(tabStops(1), QStringList{QStringLiteral("ticketPrice")});
        auto *price = find<QLineEdit>(QStringLiteral("ticketPrice"));
        // Selected first so that the typed price replaces what the field already holds.
        price->selectAll();
        QTest::keyClicks(price, QStringLiteral("24010.5"));
        QCOMPARE(ticketModel().price(), 24010.5);
        // One tick is 0.05: 24010.5 goes up to 24010.55, and two steps down from there give
        // 24010.45.
        press(Qt::Key_Up);
        QCOMPARE(ticketModel().price(), 24010.55);
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        QCOMPARE(ticketModel().price(), 24010.45);
        QCOMPARE(price->text(), QStringLiteral("24010.45"));
        // Shift+Tab must take the same way back, from the price to the quantity.
        QCOMPARE(tabStops(1, false), QStringList{QStringLiteral("ticketQuantity")});
        shoot(m_workspace.get(), QStringLiteral("keyboard-ticket"));
    }

    void enterPressesTheFocusedTicketButton()
    {
        QVERIFY(open());
        focusRow(1);
        press(Qt::Key_F1);
        QTRY_COMPARE(focused()->objectName(), QStringLiteral("ticketQuantity"));
        find(QStringLiteral("ticketProductMIS"))->setFocus(Qt::TabFocusReason);
        // On the quantity Enter tries to place the order; on a focused button it must press that
        // button instead and send nothing.
        press(Qt::Key_Return);
        QCOMPARE(ticketModel().product(), QStringLiteral("MIS"));
        QVERIFY(m_orders.isEmpty());
    }

    void escapeClosesTheTicketWhereverTheFocusIs_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("symbol search") << "ticketSymbolSearch";
        QTest::newRow("quantity") << "ticketQuantity";
        QTest::newRow("product") << "ticketProductMIS";
        QTest::newRow("BUY") << "ticketBuy";
    }

    void escapeClosesTheTicketWhereverTheFocusIs()
    {
        QFETCH(QString, focus);
        QVERIFY(open());
        focusRow(0);
        press(Qt::Key_F1);
        QTRY_VERIFY(ticket()->isVisible());
        // Escape is then sent to this child and not to the ticket window, so the ticket has to act
        // on it even when a field or a button has the keyboard.
        find(focus)->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Escape);
        QVERIFY(!m_windows->isTicketOpen());
        QVERIFY(!ticket()->isVisible());
        QCOMPARE(focused(), table()); // back on the row it was opened from
    }

    // With the same two results, Down and Enter pick the future in the ticket's search but the
    // option here, because the market watch does not offer a symbol it already lists.
    void searchResultsByKeyboard()
    {
        QVERIFY(open());
        focusRow(0);
        press(Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(focused(), QStringLiteral("NIF"));
        auto *view = find<MarketWatchView>(QStringLiteral("marketWatch"));
        // The popup opens only once the search has been answered; keys sent earlier would not
        // reach its results.
        QTRY_VERIFY(view->searchPopup() && view->searchPopup()->isVisible());
        // NIFTY25DECFUT is listed already ("ADDED"): Down skips it to the option, Enter adds that.
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QTRY_COMPARE(m_added.size(), 1);
        QCOMPARE(m_added.first().value("symbol").toString(), QStringLiteral("NIFTY25DEC24000CE"));
        QVERIFY(!view->searchPopup()->isVisible());
    }

    void escapeLeavesAMaximisedPanel()
    {
        QVERIFY(open());
        auto *frame = find<PanelFrame>(QStringLiteral("marketWatchPanel"));
        // Maximised by a call and not by a key, since only the way out by Escape is under test.
        frame->setMaximized(true);
        QVERIFY(frame->body()->isAncestorOf(focused())); // the keyboard went along with the panel
        focusRow(0);
        // Sent while a table row has the focus, so Escape must work from deep inside the panel and
        // leave the focus on the table.
        press(Qt::Key_Escape);
        QVERIFY(!frame->isMaximized());
        QCOMPARE(focused(), table());
    }

    void shortcutsWindowListsEveryKey()
    {
        QVERIFY(open());
        find(QStringLiteral("group_help"))->setFocus(Qt::TabFocusReason);
        // Space presses a focused button, so both the group and the strip button are worked
        // without the mouse.
        press(Qt::Key_Space); // the Help group: its strip offers the window
        auto *button = find<QPushButton>(QStringLiteral("shortcutsButton"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral(" KEYBOARD SHORTCUTS"));
        button->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        KeyboardShortcutsWindow *window = m_workspace->shortcutsWindow();
        QVERIFY(window && window->isOpen());
        QCOMPARE(window->title(), QStringLiteral("Keyboard Shortcuts"));
        QStringList shown;
        // The window's key labels all share one object name, so findChildren() collects the whole
        // list.
        for (QLabel *l : window->findChildren<QLabel *>(QStringLiteral("shortcutKeys")))
            shown.append(l->text());
        // Compared with the key map's own rows and not with a fixed number, so a key added to the
        // map must also appear in the window.
        QCOMPARE(shown.size(), KeyMap::rows().size());
        QVERIFY(shown.contains(QStringLiteral("F1")));
        // The nine Alt keys share a single row, written with an ellipsis character.
        QVERIFY(shown.contains(QStringLiteral("Alt+1 \u2026 Alt+9")));
        shoot(m_workspace.get(), QStringLiteral("keyboard-shortcuts"));
        // The window is a kit dialog: Escape closes it.
        QTRY_VERIFY(window->isSettled());
        press(Qt::Key_Escape);
        QTRY_VERIFY(!m_workspace->shortcutsWindow());
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
