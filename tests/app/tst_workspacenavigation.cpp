// The workspace's navigation rules without widgets: which groups, items and bottom tabs a user gets, the activation
// and toggle rules, remembered tabs, the pinned list in storage and the bottom panel's height.

#include "app/workspace/workspacenavigation.h"
#include "core/preferencesstorage.h"
#include "net/auth/permissions.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(User)

namespace {

User makeUser(const QString &role, const QStringList &codes)
{
    User u;
    u.id = QJsonValue(7);
    u.username = u"someone"_s;
    u.role = role;
    u.permissions = QStringList{role} + codes;
    return u;
}

QStringList allCodes()
{
    QStringList codes;
    for (const WorkspaceTab &t : WorkspaceNavigation::tabTable()) {
        if (!t.code.isEmpty() && !codes.contains(t.code))
            codes.append(t.code);
    }
    return codes + Permission::administrationCodes();
}

User client()
{
    return makeUser(u"ROLE_CLIENT"_s, {});
}
/// A client whose token happens to list staff codes: clients are never asked for codes.
User clientWithCodes()
{
    return makeUser(u"ROLE_CLIENT"_s, {u"REPORT_READ"_s, u"RISK_READ"_s});
}
User riskOnly()
{
    return makeUser(u"ROLE_DEALER"_s, {u"RISK_READ"_s});
}
User reporter()
{
    return makeUser(u"ROLE_MANAGER"_s, {u"REPORT_READ"_s});
}
User superAdmin()
{
    return makeUser(u"ROLE_SUPER_ADMIN"_s, allCodes());
}

QStringList ids(const QList<WorkspaceTab> &tabs)
{
    QStringList out;
    for (const WorkspaceTab &t : tabs)
        out.append(t.id);
    return out;
}

QStringList administrationIds()
{
    QStringList out;
    for (const WorkspaceTab &t : WorkspaceNavigation::tabTable()) {
        if (t.group == u"administration"_s)
            out.append(t.id);
    }
    return out;
}

/// Runs "group:x", "item:x", "activate:x", "toggle:x", "unpin:x" and "close" steps.
void run(WorkspaceNavigation &nav, const QStringList &steps)
{
    for (const QString &step : steps) {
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
            QFAIL(qPrintable(u"unknown step "_s + step));
    }
}

} // namespace

class TestWorkspaceNavigation : public QObject
{
    Q_OBJECT

    std::unique_ptr<PreferencesStorage> m_storage;

    QString stored() const { return m_storage->value(WorkspaceNavigation::kPinnedKey); }
    void store(const QString &json) { m_storage->setValue(WorkspaceNavigation::kPinnedKey, json); }

private Q_SLOTS:
    void init() { m_storage = std::make_unique<PreferencesStorage>(nullptr); }

    void visibility_data()
    {
        QTest::addColumn<User>("user");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QStringList>("adminItems");
        QTest::addColumn<QStringList>("bottomBar");

        const QStringList homeTabs{u"positions"_s, u"orders"_s, u"client-history"_s};
        QTest::newRow("client") << client() << QStringList{u"home"_s, u"help"_s} << administrationIds() << homeTabs;
        QTest::newRow("client whose token lists codes")
            << clientWithCodes() << QStringList{u"home"_s, u"help"_s} << administrationIds() << homeTabs;
        QTest::newRow("staff with RISK_READ only")
            << riskOnly() << QStringList{u"home"_s, u"help"_s} << QStringList{u"risk"_s} << homeTabs;
        QTest::newRow("staff with REPORT_READ") << reporter() << QStringList{u"home"_s, u"administration"_s, u"help"_s}
                                                << QStringList{u"reports"_s} << homeTabs + QStringList{u"reports"_s};
        QTest::newRow("super admin") << superAdmin() << QStringList{u"home"_s, u"administration"_s, u"help"_s}
                                     << administrationIds() << homeTabs + QStringList{u"reports"_s};
    }

    void visibility()
    {
        QFETCH(User, user);
        QFETCH(QStringList, groups);
        QFETCH(QStringList, adminItems);
        QFETCH(QStringList, bottomBar);

        WorkspaceNavigation nav(user, *m_storage);
        QCOMPARE(nav.visibleGroups(), groups);
        QVERIFY(!nav.isGroupVisible(u"view"_s));
        QCOMPARE(ids(nav.visibleItems(u"home"_s)),
                 (QStringList{u"dashboard"_s, u"positions"_s, u"orders"_s, u"client-history"_s}));
        QCOMPARE(ids(nav.visibleItems(u"administration"_s)), adminItems);
        QCOMPARE(ids(nav.visibleItems(u"help"_s)), QStringList{u"help"_s});
        // First run: the default list, of which only the available tabs show; Reports stays stored for a client.
        QCOMPARE(nav.pinnedTabs(), WorkspaceNavigation::defaultPinnedTabs());
        QCOMPARE(nav.shownBottomTabs(), bottomBar);
        QCOMPARE(nav.activeTab(), u"dashboard"_s);
        QCOMPARE(nav.currentGroup(), u"home"_s);
        QVERIFY(nav.openBottomTab().isEmpty());
    }

    void tabTable()
    {
        QCOMPARE(WorkspaceNavigation::tabTable().size(), 22);
        int bottom = 0;
        for (const WorkspaceTab &t : WorkspaceNavigation::tabTable())
            bottom += t.isBottomPanel() ? 1 : 0;
        QCOMPARE(bottom, 20);
        QCOMPARE(WorkspaceNavigation::bottomLabel(u"client-history"_s), u"History"_s);
        QCOMPARE(WorkspaceNavigation::bottomLabel(u"script-management"_s), u"Scripts"_s);
        QCOMPARE(WorkspaceNavigation::groupOf(QString()), u"home"_s);
        QCOMPARE(WorkspaceNavigation::groupOf(u"no-such-tab"_s), u"home"_s);
        QCOMPARE(WorkspaceNavigation::groupOf(u"help"_s), u"help"_s);
        QCOMPARE(WorkspaceNavigation::groupTitle(u"administration"_s), u"Administration"_s);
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
        QTest::newRow("administration twice opens then closes its remembered tab")
            << superAdmin() << QString() << QStringList{u"group:administration"_s} << u"risk"_s << u"risk"_s
            << defaults + QStringList{u"risk"_s};
        QTest::newRow("administration twice, second click")
            << superAdmin() << QString() << QStringList{u"group:administration"_s, u"group:administration"_s}
            << u"risk"_s << QString() << defaults + QStringList{u"risk"_s};
        QTest::newRow("strip item not pinned is appended and opened, active tab kept")
            << client() << u"[\"orders\",\"reports\"]"_s << QStringList{u"item:positions"_s} << u"dashboard"_s
            << u"positions"_s << QStringList{u"orders"_s, u"reports"_s, u"positions"_s};
        QTest::newRow("strip item toggles closed")
            << client() << QString() << QStringList{u"item:orders"_s, u"item:orders"_s} << u"dashboard"_s << QString()
            << defaults;
        QTest::newRow("another strip item replaces the open one")
            << client() << QString() << QStringList{u"item:orders"_s, u"item:client-history"_s} << u"dashboard"_s
            << u"client-history"_s << defaults;
        QTest::newRow("client cannot activate a staff tab")
            << client() << QString() << QStringList{u"activate:reports"_s, u"activate:app-update"_s} << u"dashboard"_s
            << QString() << defaults;
        QTest::newRow("client toggling a staff tab does nothing")
            << clientWithCodes() << QString() << QStringList{u"toggle:risk"_s} << u"dashboard"_s << QString()
            << defaults;
        QTest::newRow("risk-only staff: pinned risk tab shows and opens")
            << riskOnly() << u"[\"positions\",\"risk\"]"_s << QStringList{u"toggle:risk"_s} << u"dashboard"_s
            << u"risk"_s << QStringList{u"positions"_s, u"risk"_s};
        QTest::newRow("header settings button, then home keeps the panel")
            << superAdmin() << QString() << QStringList{u"activate:settings"_s, u"group:home"_s} << u"dashboard"_s
            << u"settings"_s << defaults + QStringList{u"settings"_s};
        QTest::newRow("remembered administration tab toggles on return")
            << superAdmin() << QString()
            << QStringList{u"activate:settings"_s, u"group:home"_s, u"group:administration"_s} << u"settings"_s
            << QString() << defaults + QStringList{u"settings"_s};
        QTest::newRow("help and back home") << reporter() << QString() << QStringList{u"group:help"_s, u"group:home"_s}
                                            << u"dashboard"_s << QString() << defaults;
        QTest::newRow("About is its group's first item")
            << client() << QString() << QStringList{u"group:help"_s} << u"help"_s << QString() << defaults;
        QTest::newRow("a group without items activates the empty id")
            << superAdmin() << QString() << QStringList{u"group:help"_s, u"group:view"_s} << QString() << QString()
            << defaults;
        QTest::newRow("unpinning the open tab closes the panel")
            << client() << QString() << QStringList{u"toggle:orders"_s, u"unpin:orders"_s} << u"dashboard"_s
            << QString() << QStringList{u"positions"_s, u"client-history"_s, u"reports"_s};
        QTest::newRow("unpinning another tab leaves the open one")
            << client() << QString() << QStringList{u"toggle:orders"_s, u"unpin:positions"_s} << u"dashboard"_s
            << u"orders"_s << QStringList{u"orders"_s, u"client-history"_s, u"reports"_s};
        QTest::newRow("unpinning a tab that is not shown keeps the bar")
            << client() << QString() << QStringList{u"unpin:reports"_s} << u"dashboard"_s << QString()
            << QStringList{u"positions"_s, u"orders"_s, u"client-history"_s};
        QTest::newRow("close mark closes without unpinning")
            << reporter() << QString() << QStringList{u"toggle:reports"_s, u"close"_s} << u"dashboard"_s << QString()
            << defaults;
    }

    void activation()
    {
        QFETCH(User, user);
        QFETCH(QString, pinned);
        QFETCH(QStringList, steps);
        QFETCH(QString, active);
        QFETCH(QString, open);
        QFETCH(QStringList, pinnedAfter);

        if (!pinned.isEmpty())
            store(pinned);
        WorkspaceNavigation nav(user, *m_storage);
        const QStringList initial = nav.pinnedTabs();
        run(nav, steps);
        QCOMPARE(nav.activeTab(), active);
        QCOMPARE(nav.currentGroup(), WorkspaceNavigation::groupOf(active));
        QCOMPARE(nav.openBottomTab(), open);
        QCOMPARE(nav.pinnedTabs(), pinnedAfter);
        // Whenever the list changed, the whole list was written back.
        if (pinnedAfter != initial)
            QCOMPARE(stored(), u"[\""_s + pinnedAfter.join(u"\",\""_s) + u"\"]"_s);
    }

    void highlighting()
    {
        WorkspaceNavigation nav(superAdmin(), *m_storage);
        nav.activate(u"settings"_s);
        QVERIFY(nav.isGroupHighlighted(u"administration"_s));
        QVERIFY(!nav.isGroupHighlighted(u"home"_s));
        QVERIFY(nav.isItemHighlighted(u"settings"_s));
        QVERIFY(nav.isBottomTabHighlighted(u"settings"_s));

        // Home: Dashboard is highlighted as the active tab, Positions while its panel is open, Settings still open.
        nav.chooseGroup(u"home"_s);
        nav.chooseItem(u"positions"_s);
        QVERIFY(nav.isItemHighlighted(u"dashboard"_s));
        QVERIFY(nav.isItemHighlighted(u"positions"_s));
        QVERIFY(nav.isBottomTabHighlighted(u"positions"_s));
        QVERIFY(!nav.isItemHighlighted(u"settings"_s));
        QVERIFY(!nav.isItemHighlighted(u"orders"_s));
        QCOMPARE(nav.rememberedTab(u"administration"_s), u"settings"_s);
        QCOMPARE(nav.rememberedTab(u"home"_s), u"dashboard"_s);
    }

    void storedPinnedList_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("pinned");

        const QStringList defaults = WorkspaceNavigation::defaultPinnedTabs();
        QTest::newRow("empty array") << u"[]"_s << QStringList{};
        QTest::newRow("order kept") << u"[\"reports\",\"orders\"]"_s << QStringList{u"reports"_s, u"orders"_s};
        QTest::newRow("unknown ids kept, duplicates dropped")
            << u"[\"kite\",\"later-tab\",\"kite\"]"_s << QStringList{u"kite"_s, u"later-tab"_s};
        QTest::newRow("not JSON") << u"positions,orders"_s << defaults;
        QTest::newRow("empty text") << QString() << defaults;
        QTest::newRow("an object") << u"{\"0\":\"orders\"}"_s << defaults;
        QTest::newRow("a number inside") << u"[\"orders\",3]"_s << defaults;
    }

    void storedPinnedList()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, pinned);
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

        QTest::newRow("first to last") << 0 << 2 << QStringList{u"orders"_s, u"client-history"_s, u"positions"_s}
                                       << u"[\"orders\",\"reports\",\"client-history\",\"positions\"]"_s;
        QTest::newRow("last to first") << 2 << 0 << QStringList{u"client-history"_s, u"positions"_s, u"orders"_s}
                                       << u"[\"client-history\",\"reports\",\"positions\",\"orders\"]"_s;
        QTest::newRow("out of range does nothing")
            << 0 << 3 << QStringList{u"positions"_s, u"orders"_s, u"client-history"_s}
            << u"[\"positions\",\"reports\",\"orders\",\"client-history\"]"_s;
    }

    void reorderKeepsHiddenTabsInTheirSlots()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, shown);
        QFETCH(QString, stored);

        store(u"[\"positions\",\"reports\",\"orders\",\"client-history\"]"_s);
        WorkspaceNavigation nav(client(), *m_storage);
        QSignalSpy changed(&nav, &WorkspaceNavigation::pinnedTabsChanged);
        nav.moveShownTab(from, to);
        QCOMPARE(nav.shownBottomTabs(), shown);
        QCOMPARE(this->stored(), stored);
        QCOMPARE(changed.isEmpty(), from == 0 && to == 3);
    }

    void pinnedListSurvivesTheNextSignIn()
    {
        {
            WorkspaceNavigation first(reporter(), *m_storage);
            first.unpin(u"orders"_s);
            first.toggleBottomTab(u"reports"_s);
            first.setPanelHeight(500);
        }
        WorkspaceNavigation next(reporter(), *m_storage);
        QCOMPARE(next.pinnedTabs(), (QStringList{u"positions"_s, u"client-history"_s, u"reports"_s}));
        // Everything else starts anew.
        QVERIFY(next.openBottomTab().isEmpty());
        QCOMPARE(next.panelHeight(), WorkspaceNavigation::kStartPanelHeight);
        QCOMPARE(next.activeTab(), u"dashboard"_s);
    }

    void panelResize_data()
    {
        QTest::addColumn<QList<int>>("pointerYs"); // press, then each move
        QTest::addColumn<int>("height");

        QTest::newRow("up by 50") << QList<int>{600, 550} << 310;
        QTest::newRow("down by 60") << QList<int>{600, 660} << 200;
        QTest::newRow("far up stops at 700") << QList<int>{600, 100, -2000} << 700;
        QTest::newRow("far down stops at 100") << QList<int>{600, 5000} << 100;
        QTest::newRow("back from the limit follows the pointer") << QList<int>{600, -2000, 590} << 270;
    }

    void panelResize()
    {
        QFETCH(QList<int>, pointerYs);
        QFETCH(int, height);
        WorkspaceNavigation nav(client(), *m_storage);
        QCOMPARE(nav.panelHeight(), 260);
        nav.beginPanelResize(pointerYs.first());
        for (int y : pointerYs.mid(1))
            nav.dragPanelResize(y);
        nav.endPanelResize();
        QCOMPARE(nav.panelHeight(), height);
        // After release the pointer no longer moves it.
        nav.dragPanelResize(0);
        QCOMPARE(nav.panelHeight(), height);
    }
};

QTEST_GUILESS_MAIN(TestWorkspaceNavigation)
#include "tst_workspacenavigation.moc"
