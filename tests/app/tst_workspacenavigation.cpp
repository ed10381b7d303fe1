// The workspace's navigation rules without widgets: which groups, items and bottom tabs a user gets, the activation
// and toggle rules, remembered tabs, the pinned list in storage and the bottom panel's height.

#include "app/workspace/workspacenavigation.h"
#include "core/preferencesstorage.h"
#include "net/auth/permissions.h"

#include <QSignalSpy>
#include <QTest>

// Checks WorkspaceNavigation through its public calls, with users built by small role helpers and
// the pinned list held in a preferences store. The tables supply a user, sometimes a stored list,
// and steps as text; the test bodies seed the store, construct the navigation, run the steps and
// compare the resulting state. The order matters: the store must be filled before the navigation
// is constructed, because the pinned list is expected to be there straight after construction.
// Pinned-list results are compared both in memory and as raw JSON in the store. The macro here
// makes User a metatype, which the User columns of the tables rely on.
Q_DECLARE_METATYPE(User)

namespace {

// Builds a user whose role is also the first entry of the permission list. For example,
// ROLE_MANAGER with REPORT_READ gives the permissions ROLE_MANAGER, REPORT_READ, so code that
// looks only at the list still finds the role.
User makeUser(const QString &role, const QStringList &codes)
{
    User u;
    u.id = QJsonValue(7);
    u.username = QStringLiteral("someone");
    u.role = role;
    u.permissions = QStringList{role} + codes;
    return u;
}

// Gathers the codes from the tab table itself, so a tab added there with a new code is covered for
// the super admin without touching this helper. Tabs with an empty code are skipped, as they
// contribute no permission.
QStringList allCodes()
{
    QStringList codes;
    for (const WorkspaceTab &t : WorkspaceNavigation::tabTable()) {
        if (!t.code.isEmpty() && !codes.contains(t.code))
            codes.append(t.code);
    }
    // Only the table's codes are deduplicated; the administration codes are appended as they come,
    // so a code may occur twice, which does not matter for a membership test.
    return codes + Permission::administrationCodes();
}

User client()
{
    return makeUser(QStringLiteral("ROLE_CLIENT"), {});
}
/// A client whose token happens to list staff codes: clients are never asked for codes.
User clientWithCodes()
{
    return makeUser(QStringLiteral("ROLE_CLIENT"), {QStringLiteral("REPORT_READ"), QStringLiteral("RISK_READ")});
}
// The case between client and full staff: one administration item is available to this user, yet
// the visibility table expects no administration group for it. It can still open that item as a
// bottom tab.
User riskOnly()
{
    return makeUser(QStringLiteral("ROLE_DEALER"), {QStringLiteral("RISK_READ")});
}
User reporter()
{
    return makeUser(QStringLiteral("ROLE_MANAGER"), {QStringLiteral("REPORT_READ")});
}
User superAdmin()
{
    return makeUser(QStringLiteral("ROLE_SUPER_ADMIN"), allCodes());
}

QStringList ids(const QList<WorkspaceTab> &tabs)
{
    QStringList out;
    for (const WorkspaceTab &t : tabs)
        out.append(t.id);
    return out;
}

// Expected administration items in table order, taken without any permission filter. It is the
// expectation for the super admin and also for both client rows, whose navigation hides the group
// but does not filter the item list by code.
QStringList administrationIds()
{
    QStringList out;
    for (const WorkspaceTab &t : WorkspaceNavigation::tabTable()) {
        if (t.group == QStringLiteral("administration"))
            out.append(t.id);
    }
    return out;
}

/// Runs "group:x", "item:x", "activate:x", "toggle:x", "unpin:x" and "close" steps.
void run(WorkspaceNavigation &nav, const QStringList &steps)
{
    // Steps run strictly in order, since later ones depend on the active tab and open panel left
    // by earlier ones. An unknown verb fails the test and skips the remaining steps, so a typing
    // error in a table row cannot pass as a step that did nothing.
    for (const QString &step : steps) {
        // Splits at the first colon: "group:help" gives the verb "group" and the argument "help",
        // while "close" has no colon and gives an empty argument.
        const QString verb = step.section(u':', 0, 0);
        const QString arg = step.section(u':', 1);
        if (verb == u"group")
            nav.chooseGroup(arg);
        else if (verb == u"item")
            nav.chooseItem(arg);
        else if (verb == u"activate")
            nav.activate(arg);
        else if (verb == u"toggle")
            nav.toggleBottomTab(arg);
        else if (verb == u"unpin")
            nav.unpin(arg);
        else if (verb == u"close")
            nav.closeBottomPanel();
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

} // namespace

// Qt Test calls the private slots as tests and pairs each one with the slot of the same name
// ending in _data, so renaming one of a pair means renaming the other.
class TestWorkspaceNavigation : public QObject
{
    Q_OBJECT

    std::unique_ptr<PreferencesStorage> m_storage;

    // Reads the raw text under the navigation's own key, past the navigation object, so a test can
    // tell what was written from what is merely held in memory.
    QString stored() const { return m_storage->value(WorkspaceNavigation::kPinnedKey); }
    void store(const QString &json) { m_storage->setValue(WorkspaceNavigation::kPinnedKey, json); }

private Q_SLOTS:
    // Runs before each test function and before each data row, so a pinned list written by one row
    // cannot become the starting list of the next.
    void init() { m_storage = std::make_unique<PreferencesStorage>(nullptr); }

    void visibility_data()
    {
        QTest::addColumn<User>("user");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QStringList>("adminItems");
        QTest::addColumn<QStringList>("bottomBar");

        const QStringList homeTabs{QStringLiteral("positions"), QStringLiteral("orders"),
                                   QStringLiteral("client-history")};
        QTest::newRow("client") << client() << QStringList{QStringLiteral("home"), QStringLiteral("help")}
                                << administrationIds() << homeTabs;
        QTest::newRow("client whose token lists codes")
            << clientWithCodes() << QStringList{QStringLiteral("home"), QStringLiteral("help")} << administrationIds()
            << homeTabs;
        // Group and item visibility are separate answers: the risk item is listed for this user
        // while the administration group is not. The bottom bar shows only the home tabs because
        // risk is not in the default pinned list.
        QTest::newRow("staff with RISK_READ only")
            << riskOnly() << QStringList{QStringLiteral("home"), QStringLiteral("help")}
            << QStringList{QStringLiteral("risk")} << homeTabs;
        QTest::newRow("staff with REPORT_READ")
            << reporter()
            << QStringList{QStringLiteral("home"), QStringLiteral("administration"), QStringLiteral("help")}
            << QStringList{QStringLiteral("reports")} << homeTabs + QStringList{QStringLiteral("reports")};
        QTest::newRow("super admin") << superAdmin()
                                     << QStringList{QStringLiteral("home"), QStringLiteral("administration"),
                                                    QStringLiteral("help")}
                                     << administrationIds() << homeTabs + QStringList{QStringLiteral("reports")};
    }

    void visibility()
    {
        QFETCH(User, user);
        QFETCH(QStringList, groups);
        QFETCH(QStringList, adminItems);
        QFETCH(QStringList, bottomBar);

        WorkspaceNavigation nav(user, *m_storage);
        QCOMPARE(nav.visibleGroups(), groups);
        // Holds for all rows, the super admin included: the view group has no items to offer, as
        // the activation row that chooses it also shows.
        QVERIFY(!nav.isGroupVisible(QStringLiteral("view")));
        QCOMPARE(ids(nav.visibleItems(QStringLiteral("home"))),
                 (QStringList{QStringLiteral("dashboard"), QStringLiteral("positions"), QStringLiteral("orders"),
                              QStringLiteral("client-history")}));
        // Asks for the items even where the group itself is hidden, so callers must check the
        // group's visibility separately and not infer it from a non-empty item list.
        QCOMPARE(ids(nav.visibleItems(QStringLiteral("administration"))), adminItems);
        QCOMPARE(ids(nav.visibleItems(QStringLiteral("help"))), QStringList{QStringLiteral("help")});
        // First run: the default list, of which only the available tabs show; Reports stays stored for a client.
        QCOMPARE(nav.pinnedTabs(), WorkspaceNavigation::defaultPinnedTabs());
        QCOMPARE(nav.shownBottomTabs(), bottomBar);
        QCOMPARE(nav.activeTab(), QStringLiteral("dashboard"));
        QCOMPARE(nav.currentGroup(), QStringLiteral("home"));
        QVERIFY(nav.openBottomTab().isEmpty());
    }

    void tabTable()
    {
        // The counts are a guard on the table: 22 tabs, of which 20 open in the bottom panel,
        // leaving two that do not. Adding or removing a tab means changing these numbers on
        // purpose.
        QCOMPARE(WorkspaceNavigation::tabTable().size(), 22);
        int bottom = 0;
        for (const WorkspaceTab &t : WorkspaceNavigation::tabTable())
            bottom += t.isBottomPanel() ? 1 : 0;
        QCOMPARE(bottom, 20);
        QCOMPARE(WorkspaceNavigation::bottomLabel(QStringLiteral("client-history")), QStringLiteral("History"));
        QCOMPARE(WorkspaceNavigation::bottomLabel(QStringLiteral("script-management")), QStringLiteral("Scripts"));
        // Empty and unknown ids both fall back to home. The activation test depends on this when a
        // group without items leaves the active id empty, because it derives the expected group
        // from that id.
        QCOMPARE(WorkspaceNavigation::groupOf(QString()), QStringLiteral("home"));
        QCOMPARE(WorkspaceNavigation::groupOf(QStringLiteral("no-such-tab")), QStringLiteral("home"));
        QCOMPARE(WorkspaceNavigation::groupOf(QStringLiteral("help")), QStringLiteral("help"));
        QCOMPARE(WorkspaceNavigation::groupTitle(QStringLiteral("administration")), QStringLiteral("Administration"));
    }

    void activation_data()
    {
        QTest::addColumn<User>("user");
        QTest::addColumn<QString>("pinned"); // stored list, empty: absent
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("active");
        QTest::addColumn<QString>("open");
        QTest::addColumn<QStringList>("pinnedAfter");

        const QStringList defaults = WorkspaceNavigation::defaultPinnedTabs();
        // A single click: administration has no remembered tab yet, so its first item, risk,
        // becomes active, is appended to the pinned list and opens in the panel.
        QTest::newRow("administration twice opens then closes its remembered tab")
            << superAdmin() << QString() << QStringList{QStringLiteral("group:administration")}
            << QStringLiteral("risk") << QStringLiteral("risk") << defaults + QStringList{QStringLiteral("risk")};
        // The second click activates risk again while its panel is open, which closes the panel.
        // The active tab and the new pin both remain, so only the open id becomes empty.
        QTest::newRow("administration twice, second click")
            << superAdmin() << QString()
            << QStringList{QStringLiteral("group:administration"), QStringLiteral("group:administration")}
            << QStringLiteral("risk") << QString() << defaults + QStringList{QStringLiteral("risk")};
        // Reports is hidden from a client but keeps its place in the list, so positions goes after
        // it, at the end of the whole stored list.
        QTest::newRow("strip item not pinned is appended and opened, active tab kept")
            << client() << QStringLiteral("[\"orders\",\"reports\"]") << QStringList{QStringLiteral("item:positions")}
            << QStringLiteral("dashboard") << QStringLiteral("positions")
            << QStringList{QStringLiteral("orders"), QStringLiteral("reports"), QStringLiteral("positions")};
        QTest::newRow("strip item toggles closed")
            << client() << QString() << QStringList{QStringLiteral("item:orders"), QStringLiteral("item:orders")}
            << QStringLiteral("dashboard") << QString() << defaults;
        QTest::newRow("another strip item replaces the open one")
            << client() << QString()
            << QStringList{QStringLiteral("item:orders"), QStringLiteral("item:client-history")}
            << QStringLiteral("dashboard") << QStringLiteral("client-history") << defaults;
        QTest::newRow("client cannot activate a staff tab")
            << client() << QString()
            << QStringList{QStringLiteral("activate:reports"), QStringLiteral("activate:app-update")}
            << QStringLiteral("dashboard") << QString() << defaults;
        // Listing RISK_READ does not open the staff tab for a client: the role decides, and the
        // refused toggle must not pin the tab either.
        QTest::newRow("client toggling a staff tab does nothing")
            << clientWithCodes() << QString() << QStringList{QStringLiteral("toggle:risk")}
            << QStringLiteral("dashboard") << QString() << defaults;
        QTest::newRow("risk-only staff: pinned risk tab shows and opens")
            << riskOnly() << QStringLiteral("[\"positions\",\"risk\"]") << QStringList{QStringLiteral("toggle:risk")}
            << QStringLiteral("dashboard") << QStringLiteral("risk")
            << QStringList{QStringLiteral("positions"), QStringLiteral("risk")};
        // Going home changes the active tab to dashboard but leaves the settings panel open,
        // because dashboard has no panel content to put in its place. The next row builds on this
        // state.
        QTest::newRow("header settings button, then home keeps the panel")
            << superAdmin() << QString()
            << QStringList{QStringLiteral("activate:settings"), QStringLiteral("group:home")}
            << QStringLiteral("dashboard") << QStringLiteral("settings")
            << defaults + QStringList{QStringLiteral("settings")};
        // Settings is still open when administration is chosen again, so returning to the
        // remembered tab counts as a second activation and closes the panel, while settings
        // becomes the active tab.
        QTest::newRow("remembered administration tab toggles on return")
            << superAdmin() << QString()
            << QStringList{QStringLiteral("activate:settings"), QStringLiteral("group:home"),
                           QStringLiteral("group:administration")}
            << QStringLiteral("settings") << QString() << defaults + QStringList{QStringLiteral("settings")};
        QTest::newRow("help and back home")
            << reporter() << QString() << QStringList{QStringLiteral("group:help"), QStringLiteral("group:home")}
            << QStringLiteral("dashboard") << QString() << defaults;
        QTest::newRow("About is its group's first item")
            << client() << QString() << QStringList{QStringLiteral("group:help")} << QStringLiteral("help") << QString()
            << defaults;
        QTest::newRow("a group without items activates the empty id")
            << superAdmin() << QString() << QStringList{QStringLiteral("group:help"), QStringLiteral("group:view")}
            << QString() << QString() << defaults;
        // The default list is positions, orders, client-history, reports; taking out orders leaves
        // the other three in their order, and the panel closes because its tab has left the bar.
        QTest::newRow("unpinning the open tab closes the panel")
            << client() << QString() << QStringList{QStringLiteral("toggle:orders"), QStringLiteral("unpin:orders")}
            << QStringLiteral("dashboard") << QString()
            << QStringList{QStringLiteral("positions"), QStringLiteral("client-history"), QStringLiteral("reports")};
        QTest::newRow("unpinning another tab leaves the open one")
            << client() << QString() << QStringList{QStringLiteral("toggle:orders"), QStringLiteral("unpin:positions")}
            << QStringLiteral("dashboard") << QStringLiteral("orders")
            << QStringList{QStringLiteral("orders"), QStringLiteral("client-history"), QStringLiteral("reports")};
        QTest::newRow("unpinning a tab that is not shown keeps the bar")
            << client() << QString() << QStringList{QStringLiteral("unpin:reports")} << QStringLiteral("dashboard")
            << QString()
            << QStringList{QStringLiteral("positions"), QStringLiteral("orders"), QStringLiteral("client-history")};
        QTest::newRow("close mark closes without unpinning")
            << reporter() << QString() << QStringList{QStringLiteral("toggle:reports"), QStringLiteral("close")}
            << QStringLiteral("dashboard") << QString() << defaults;
    }

    void activation()
    {
        QFETCH(User, user);
        QFETCH(QString, pinned);
        QFETCH(QStringList, steps);
        QFETCH(QString, active);
        QFETCH(QString, open);
        QFETCH(QStringList, pinnedAfter);

        // An empty column means the key is not written at all. Stored empty text is a different
        // case, covered by the stored-list test.
        if (!pinned.isEmpty())
            store(pinned);
        WorkspaceNavigation nav(user, *m_storage);
        // Taken before the steps, so the stored text is compared only in rows that change the
        // list; an unchanged default list need not be in storage. The hand-built JSON fits lists
        // with at least one id, since joining an empty list would give an array holding one empty
        // string.
        const QStringList initial = nav.pinnedTabs();
        run(nav, steps);
        QCOMPARE(nav.activeTab(), active);
        QCOMPARE(nav.currentGroup(), WorkspaceNavigation::groupOf(active));
        QCOMPARE(nav.openBottomTab(), open);
        QCOMPARE(nav.pinnedTabs(), pinnedAfter);
        // Whenever the list changed, the whole list was written back.
        if (pinnedAfter != initial)
            QCOMPARE(stored(),
                     QStringLiteral("[\"") + pinnedAfter.join(QStringLiteral("\",\"")) + QStringLiteral("\"]"));
    }

    void highlighting()
    {
        WorkspaceNavigation nav(superAdmin(), *m_storage);
        nav.activate(QStringLiteral("settings"));
        QVERIFY(nav.isGroupHighlighted(QStringLiteral("administration")));
        QVERIFY(!nav.isGroupHighlighted(QStringLiteral("home")));
        QVERIFY(nav.isItemHighlighted(QStringLiteral("settings")));
        QVERIFY(nav.isBottomTabHighlighted(QStringLiteral("settings")));

        // Home: Dashboard is highlighted as the active tab, Positions while its panel is open, Settings still open.
        nav.chooseGroup(QStringLiteral("home"));
        // Positions takes the panel over from settings but does not become the active tab, so two
        // items are highlighted at once: dashboard as active and positions as open.
        nav.chooseItem(QStringLiteral("positions"));
        QVERIFY(nav.isItemHighlighted(QStringLiteral("dashboard")));
        QVERIFY(nav.isItemHighlighted(QStringLiteral("positions")));
        QVERIFY(nav.isBottomTabHighlighted(QStringLiteral("positions")));
        QVERIFY(!nav.isItemHighlighted(QStringLiteral("settings")));
        QVERIFY(!nav.isItemHighlighted(QStringLiteral("orders")));
        // The remembered tab is kept per group. Administration still answers settings while home
        // is active, and home answers dashboard because opening positions in the panel did not
        // activate it.
        QCOMPARE(nav.rememberedTab(QStringLiteral("administration")), QStringLiteral("settings"));
        QCOMPARE(nav.rememberedTab(QStringLiteral("home")), QStringLiteral("dashboard"));
    }

    void storedPinnedList_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("pinned");

        const QStringList defaults = WorkspaceNavigation::defaultPinnedTabs();
        // An empty array is a valid choice of no pinned tabs and is respected, unlike empty text
        // further down, which falls back to the defaults.
        QTest::newRow("empty array") << QStringLiteral("[]") << QStringList{};
        QTest::newRow("order kept") << QStringLiteral("[\"reports\",\"orders\"]")
                                    << QStringList{QStringLiteral("reports"), QStringLiteral("orders")};
        QTest::newRow("unknown ids kept, duplicates dropped")
            << QStringLiteral("[\"kite\",\"later-tab\",\"kite\"]")
            << QStringList{QStringLiteral("kite"), QStringLiteral("later-tab")};
        QTest::newRow("not JSON") << QStringLiteral("positions,orders") << defaults;
        QTest::newRow("empty text") << QString() << defaults;
        QTest::newRow("an object") << QStringLiteral("{\"0\":\"orders\"}") << defaults;
        // One entry that is not a string rejects the whole list: the valid "orders" is not
        // salvaged, and all the defaults come back.
        QTest::newRow("a number inside") << QStringLiteral("[\"orders\",3]") << defaults;
    }

    void storedPinnedList()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, pinned);
        // The local variable fetched above hides the method of the same name, which is why the
        // last comparison needs this-> to read the store.
        store(stored);
        WorkspaceNavigation nav(client(), *m_storage);
        QCOMPARE(nav.pinnedTabs(), pinned);
        // Reading never writes.
        QCOMPARE(this->stored(), stored);
    }

    void reorderKeepsHiddenTabsInTheirSlots_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("stored");

        // Indexes count shown tabs only. A client sees positions, orders, client-history; moving 0
        // to 2 gives orders, client-history, positions. These refill stored slots 0, 2 and 3,
        // while the hidden reports stays in slot 1.
        QTest::newRow("first to last") << 0 << 2
                                       << QStringList{QStringLiteral("orders"), QStringLiteral("client-history"),
                                                      QStringLiteral("positions")}
                                       << QStringLiteral("[\"orders\",\"reports\",\"client-history\",\"positions\"]");
        QTest::newRow("last to first") << 2 << 0
                                       << QStringList{QStringLiteral("client-history"), QStringLiteral("positions"),
                                                      QStringLiteral("orders")}
                                       << QStringLiteral("[\"client-history\",\"reports\",\"positions\",\"orders\"]");
        // The target 3 would be a valid index in the stored list of four, but only three tabs are
        // shown, so the last valid index is 2.
        QTest::newRow("out of range does nothing")
            << 0 << 3
            << QStringList{QStringLiteral("positions"), QStringLiteral("orders"), QStringLiteral("client-history")}
            << QStringLiteral("[\"positions\",\"reports\",\"orders\",\"client-history\"]");
    }

    void reorderKeepsHiddenTabsInTheirSlots()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, shown);
        QFETCH(QString, stored);

        store(QStringLiteral("[\"positions\",\"reports\",\"orders\",\"client-history\"]"));
        WorkspaceNavigation nav(client(), *m_storage);
        QSignalSpy changed(&nav, &WorkspaceNavigation::pinnedTabsChanged);
        nav.moveShownTab(from, to);
        QCOMPARE(nav.shownBottomTabs(), shown);
        QCOMPARE(this->stored(), stored);
        // The change signal must be absent for the out-of-range row and present for the others. A
        // new row that moves nothing has to be added to this condition.
        QCOMPARE(changed.isEmpty(), from == 0 && to == 3);
    }

    void pinnedListSurvivesTheNextSignIn()
    {
        {
            // The inner scope destroys the first navigation before the second is built, so the
            // storage object is the only link between the two.
            WorkspaceNavigation first(reporter(), *m_storage);
            first.unpin(QStringLiteral("orders"));
            first.toggleBottomTab(QStringLiteral("reports"));
            first.setPanelHeight(500);
        }
        WorkspaceNavigation next(reporter(), *m_storage);
        QCOMPARE(
            next.pinnedTabs(),
            (QStringList{QStringLiteral("positions"), QStringLiteral("client-history"), QStringLiteral("reports")}));
        // Everything else starts anew.
        QVERIFY(next.openBottomTab().isEmpty());
        QCOMPARE(next.panelHeight(), WorkspaceNavigation::kStartPanelHeight);
        QCOMPARE(next.activeTab(), QStringLiteral("dashboard"));
    }

    void panelResize_data()
    {
        QTest::addColumn<QList<int>>("pointerYs"); // press, then each move
        QTest::addColumn<int>("height");

        // Pointer y grows downwards, so the height is 260 plus the press position minus the
        // current one, held between 100 and 700: 260 + 600 - 550 = 310.
        QTest::newRow("up by 50") << QList<int>{600, 550} << 310;
        QTest::newRow("down by 60") << QList<int>{600, 660} << 200;
        QTest::newRow("far up stops at 700") << QList<int>{600, 100, -2000} << 700;
        QTest::newRow("far down stops at 100") << QList<int>{600, 5000} << 100;
        // The height is worked out from the press point, not from the last clamped value: the move
        // to -2000 stops at 700, then 590 gives 260 + 600 - 590 = 270.
        QTest::newRow("back from the limit follows the pointer") << QList<int>{600, -2000, 590} << 270;
    }

    void panelResize()
    {
        QFETCH(QList<int>, pointerYs);
        QFETCH(int, height);
        WorkspaceNavigation nav(client(), *m_storage);
        // The expected heights in the table are computed from 260, so a different start height
        // means recalculating the rows.
        QCOMPARE(nav.panelHeight(), 260);
        nav.beginPanelResize(pointerYs.first());
        for (int y : pointerYs.mid(1))
            nav.dragPanelResize(y);
        // Ends the drag before the extra move below. If that move still counted, y = 0 would ask
        // for 260 + 600 = 860 and end at the limit of 700.
        nav.endPanelResize();
        QCOMPARE(nav.panelHeight(), height);
        // After release the pointer no longer moves it.
        nav.dragPanelResize(0);
        QCOMPARE(nav.panelHeight(), height);
    }
};

// A main without a GUI application is enough, as no widget is created here. The moc include that
// follows is needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestWorkspaceNavigation)
#include "tst_workspacenavigation.moc"
