/*
 * Keeps the navigation state of one signed-in user and decides which groups, items and bottom tabs
 * that user gets. The fixed tab table supplies group, bottom label and permission code, and the
 * rules combine these with the user's role and codes. Operations such as activate(), chooseItem()
 * and unpin() end in a few private setters that store the value first and signal only a real
 * change. The active tab and the open bottom tab are separate states: a bottom tab can be active
 * while its panel is closed. Only the pinned list is written to storage.
 */
#include "app/workspace/workspacenavigation.h"

#include "core/preferencesstorage.h"
#include "net/auth/permissions.h"
#include "net/auth/roles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace {

const QString kHome = QStringLiteral("home");
const QString kView = QStringLiteral("view");
const QString kAdministration = QStringLiteral("administration");
const QString kHelp = QStringLiteral("help");

// Row order matters beyond display: chooseGroup() falls back to the first visible row of a group.
QList<WorkspaceTab> buildTable()
{
    auto t = [](const char *id, const char *label, const QString &group, const char *bottom, QLatin1StringView code) {
        return WorkspaceTab{QString::fromLatin1(id), QString::fromLatin1(label), group, QString::fromLatin1(bottom),
                            QString(code)};
    };
    using namespace Permission;
    const QLatin1StringView none;
    return {
        t("dashboard", "Dashboard", kHome, "", none),
        t("positions", "Positions", kHome, "Positions", none),
        t("orders", "Orders", kHome, "Orders", none),
        t("client-history", "Client History", kHome, "History", none),
        t("risk", "Risk Monitor", kAdministration, "Risk Monitor", RiskRead),
        t("audit", "Audit Logs", kAdministration, "Audit Logs", AuditRead),
        t("live-sessions", "Live Users", kAdministration, "Live Users", SessionRead),
        t("live-transactions", "Live Transactions", kAdministration, "Live Transactions", AuditRead),
        t("open-summary", "Open Summary", kAdministration, "Open Summary", TradingRead),
        t("closed-summary", "Closed Summary", kAdministration, "Closed Summary", TradingRead),
        t("settlements", "Settlements", kAdministration, "Settlements", SettlementRead),
        t("client-policy", "Client Policy", kAdministration, "Client Policy", PolicyRead),
        t("dealer-policy", "Dealer Policy", kAdministration, "Dealer Policy", PolicyRead),
        t("script-management", "Script Management", kAdministration, "Scripts", SymbolRead),
        t("bank-manager", "Bank Manager", kAdministration, "Banks", BankManage),
        t("pending-withdrawal", "Pending Withdrawal", kAdministration, "Withdrawals", FinanceRead),
        t("pending-deposit", "Pending Deposit", kAdministration, "Deposits", FinanceRead),
        t("reports", "Reports", kAdministration, "Reports", ReportRead),
        t("kite", "Kite", kAdministration, "Kite", KiteRead),
        t("app-update", "App Update", kAdministration, "Updates", AppUpdateRead),
        t("settings", "Settings", kAdministration, "Settings", SettingsRead),
        t("help", "About", kHelp, "", none),
    };
}

/// The bottom tabs a client may use, whatever the table says.
const QStringList &clientBottomTabs()
{
    static const QStringList ids{QStringLiteral("positions"), QStringLiteral("orders"),
                                 QStringLiteral("client-history")};
    return ids;
}

} // namespace

const QList<WorkspaceTab> &WorkspaceNavigation::tabTable()
{
    static const QList<WorkspaceTab> table = buildTable();
    return table;
}

std::optional<WorkspaceTab> WorkspaceNavigation::tab(const QString &id)
{
    for (const WorkspaceTab &t : tabTable()) {
        if (t.id == id)
            return t;
    }
    return std::nullopt;
}

bool WorkspaceNavigation::isBottomPanelId(const QString &id)
{
    const auto t = tab(id);
    return t && t->isBottomPanel();
}

// No table row belongs to the view group, so visibleItems() returns nothing for it.
QStringList WorkspaceNavigation::menuGroups()
{
    return {kHome, kView, kAdministration, kHelp};
}

QString WorkspaceNavigation::groupTitle(const QString &group)
{
    if (group.isEmpty())
        return group;
    return group.left(1).toUpper() + group.mid(1);
}

QString WorkspaceNavigation::groupOf(const QString &id)
{
    // A map of its own, as the menu reads it: the four home ids, help, and everything else of the table.
    static const QHash<QString, QString> groups = [] {
        QHash<QString, QString> map;
        for (const WorkspaceTab &t : tabTable())
            map.insert(t.id, t.group);
        return map;
    }();
    return groups.value(id, kHome);
}

QString WorkspaceNavigation::bottomLabel(const QString &id)
{
    const auto t = tab(id);
    return t ? t->bottomLabel : QString();
}

QStringList WorkspaceNavigation::defaultPinnedTabs()
{
    return {QStringLiteral("positions"), QStringLiteral("orders"), QStringLiteral("client-history"),
            QStringLiteral("reports")};
}

WorkspaceNavigation::WorkspaceNavigation(const User &user, PreferencesStorage &storage, QObject *parent)
    : QObject(parent)
    , m_user(user)
    , m_client(Roles::isClient(user.role))
    , m_storage(storage)
{
    m_pinned = readPinned();
    // Seeds the memory for home, so choosing that group before any other navigation leads back to
    // the dashboard.
    m_remembered.insert(groupOf(m_activeTab), m_activeTab);
}

// A missing key, text that is not a JSON array or a single entry that is not a string gives the
// defaults. An empty array is a valid choice and stays empty, so a user who unpinned everything
// keeps it that way. Repeated ids keep their first place.
QStringList WorkspaceNavigation::readPinned() const
{
    if (!m_storage.contains(kPinnedKey))
        return defaultPinnedTabs();
    const QJsonDocument doc = QJsonDocument::fromJson(m_storage.value(kPinnedKey).toUtf8());
    if (!doc.isArray())
        return defaultPinnedTabs();
    QStringList ids;
    for (const QJsonValue &v : doc.array()) {
        if (!v.isString())
            return defaultPinnedTabs();
        // Ids this build does not know are kept: they are never shown, and a newer build may know them.
        if (!ids.contains(v.toString()))
            ids.append(v.toString());
    }
    return ids;
}

// False for a client whatever the code, so rules that admit clients have to test m_client before
// asking here.
bool WorkspaceNavigation::holds(const QString &code) const
{
    return !m_client && m_user.permissions.contains(code);
}

QStringList WorkspaceNavigation::visibleGroups() const
{
    QStringList groups{kHome};
    if (!m_client) {
        const QStringList codes = Permission::administrationCodes();
        // One held administration code is enough to show the group; visibleItems() then filters
        // its rows one by one.
        if (std::any_of(codes.begin(), codes.end(), [this](const QString &c) { return holds(c); }))
            groups.append(kAdministration);
    }
    groups.append(kHelp);
    return groups;
}

bool WorkspaceNavigation::isGroupVisible(const QString &group) const
{
    return visibleGroups().contains(group);
}

QList<WorkspaceTab> WorkspaceNavigation::visibleItems(const QString &group) const
{
    QList<WorkspaceTab> items;
    for (const WorkspaceTab &t : tabTable()) {
        if (t.group != group)
            continue;
        // Clients skip the code test, so every row of the given group passes for them. It is
        // visibleGroups() that leaves administration out for clients.
        if (m_client || t.code.isEmpty() || holds(t.code))
            items.append(t);
    }
    return items;
}

bool WorkspaceNavigation::isBottomTabAvailable(const QString &id) const
{
    const auto t = tab(id);
    if (!t || !t->isBottomPanel())
        return false;
    if (m_client)
        return clientBottomTabs().contains(id);
    return t->code.isEmpty() || holds(t->code);
}

// Pinned ids the user may not open are skipped here but stay in the pinned list, so positions in
// the two lists can differ.
QStringList WorkspaceNavigation::shownBottomTabs() const
{
    QStringList shown;
    for (const QString &id : m_pinned) {
        if (isBottomTabAvailable(id))
            shown.append(id);
    }
    return shown;
}

bool WorkspaceNavigation::mayOpenManualPosition() const
{
    return holds(Permission::ManualTradeExecute);
}

// A bottom-panel item follows the open panel, not the active tab, so it loses its highlight when
// the panel closes.
bool WorkspaceNavigation::isItemHighlighted(const QString &id) const
{
    if (isBottomPanelId(id))
        return id == m_openBottomTab;
    return id == m_activeTab;
}

// Activating a bottom tab that is already open closes its panel, while the tab stays active. An
// unavailable bottom tab returns before any state changes.
void WorkspaceNavigation::activate(const QString &id)
{
    const bool bottom = isBottomPanelId(id);
    if (bottom && !isBottomTabAvailable(id))
        return;
    setActiveTab(id);
    if (bottom)
        toggleBottomTab(id);
}

void WorkspaceNavigation::toggleBottomTab(const QString &id)
{
    if (!isBottomTabAvailable(id))
        return;
    // Pin before opening, so the tab is already in the pinned list when openBottomTabChanged is
    // sent.
    if (!m_pinned.contains(id))
        setPinned(m_pinned + QStringList{id});
    setOpenBottomTab(id == m_openBottomTab ? QString() : id);
}

// A bottom-panel item only toggles its panel here and leaves the active tab alone, unlike
// activate().
void WorkspaceNavigation::chooseItem(const QString &id)
{
    if (isBottomPanelId(id))
        toggleBottomTab(id);
    else
        activate(id);
}

// Choosing view has no remembered tab and no items, so it activates the empty id. That id counts
// as home and overwrites home's memory, which is why an empty memory is treated as none: choosing
// home next falls through to the dashboard.
void WorkspaceNavigation::chooseGroup(const QString &group)
{
    const QString remembered = m_remembered.value(group);
    if (!remembered.isEmpty()) {
        activate(remembered);
        return;
    }
    const QList<WorkspaceTab> items = visibleItems(group);
    activate(items.isEmpty() ? QString() : items.first().id);
}

void WorkspaceNavigation::closeBottomPanel()
{
    setOpenBottomTab(QString());
}

void WorkspaceNavigation::unpin(const QString &id)
{
    if (!m_pinned.contains(id))
        return;
    QStringList pinned = m_pinned;
    pinned.removeAll(id);
    setPinned(pinned);
    if (m_openBottomTab == id)
        setOpenBottomTab(QString());
}

// Positions count shown tabs only. With pinned A, X, B, C and X not shown, moving 0 to 2 turns the
// shown list A, B, C into B, C, A, and the pinned list becomes B, X, C, A.
void WorkspaceNavigation::moveShownTab(int from, int to)
{
    QStringList shown = shownBottomTabs();
    if (from < 0 || from >= shown.size() || to < 0 || to >= shown.size() || from == to)
        return;
    shown.move(from, to);
    // The shown tabs fill their old slots in the new order; the others stay where they were.
    QStringList pinned = m_pinned;
    int next = 0;
    for (QString &slot : pinned) {
        // Each slot is tested by its old id before it is replaced. The same test built `shown`, so
        // `next` stays within its bounds.
        if (isBottomTabAvailable(slot))
            slot = shown.at(next++);
    }
    setPinned(pinned);
}

void WorkspaceNavigation::setPanelHeight(int height)
{
    // Out-of-range heights are clamped, not refused: 50 becomes 100 and 900 becomes 700.
    height = qBound(kMinPanelHeight, height, kMaxPanelHeight);
    if (height == m_panelHeight)
        return;
    m_panelHeight = height;
    Q_EMIT panelHeightChanged(height);
}

void WorkspaceNavigation::beginPanelResize(int pointerY)
{
    m_resizeStartY = pointerY;
    m_resizeStartHeight = m_panelHeight;
}

void WorkspaceNavigation::dragPanelResize(int pointerY)
{
    if (!m_resizeStartY)
        return;
    // Window y grows downwards, so dragging up enlarges the panel: from y 500 and height 260, a
    // pointer at 450 gives 310. Measuring from the start of the drag, not the last step, keeps the
    // bar aligned with the pointer after it has overshot a limit.
    setPanelHeight(m_resizeStartHeight + (*m_resizeStartY - pointerY));
}

void WorkspaceNavigation::endPanelResize()
{
    m_resizeStartY.reset();
}

void WorkspaceNavigation::setActiveTab(const QString &id)
{
    // The group's memory is updated before the signal, so a slot that reads rememberedTab() sees
    // the new id.
    m_remembered.insert(groupOf(id), id);
    if (id == m_activeTab)
        return;
    m_activeTab = id;
    Q_EMIT activeTabChanged(id);
}

// The empty id stands for a closed panel, so closing sends the signal with an empty string.
void WorkspaceNavigation::setOpenBottomTab(const QString &id)
{
    if (id == m_openBottomTab)
        return;
    m_openBottomTab = id;
    Q_EMIT openBottomTabChanged(id);
}

// An unchanged list causes neither a write nor a signal. The new list is stored as the JSON array
// of strings that readPinned() expects, before listeners hear of it.
void WorkspaceNavigation::setPinned(const QStringList &pinned)
{
    if (pinned == m_pinned)
        return;
    m_pinned = pinned;
    m_storage.setValue(
        kPinnedKey,
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(pinned)).toJson(QJsonDocument::Compact)));
    Q_EMIT pinnedTabsChanged();
}
