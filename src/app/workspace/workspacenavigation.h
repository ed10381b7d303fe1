#pragma once

#include "net/auth/user.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class PreferencesStorage;

/// One entry of the workspace's tab table: which menu group lists it, its bottom-bar label and the code staff need.
struct WorkspaceTab
{
    QString id;
    QString label;       // menu label
    QString group;       // home, administration or help
    QString bottomLabel; // empty: not a bottom-panel tab
    QString code;        // empty: no permission code needed

    bool isBottomPanel() const { return !bottomLabel.isEmpty(); }
};

/// The signed-in screen's navigation state and rules (menu groups, tab strip, bottom tabs, pinned list, panel
/// height), without any widget. Built per sign-in for one user; only the pinned list outlives it (in storage).
class WorkspaceNavigation : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMinPanelHeight = 100;
    static constexpr int kMaxPanelHeight = 700;
    static constexpr int kStartPanelHeight = 260;
    static inline const QString kPinnedKey = QStringLiteral("pinned_bottom_tabs");

    // The tab table, in menu order.
    static const QList<WorkspaceTab> &tabTable();
    static std::optional<WorkspaceTab> tab(const QString &id);
    static bool isBottomPanelId(const QString &id);
    /// Menu groups in menu-bar order: home, view, administration, help.
    static QStringList menuGroups();
    /// The group key with its first letter in upper case ("Administration").
    static QString groupTitle(const QString &group);
    /// The group of a tab id; ids the table lacks (the empty id too) count as home.
    static QString groupOf(const QString &id);
    /// The bottom-bar label of an id ("History" for client-history); empty for other ids.
    static QString bottomLabel(const QString &id);
    static QStringList defaultPinnedTabs();

    WorkspaceNavigation(const User &user, PreferencesStorage &storage, QObject *parent = nullptr);

    const User &user() const { return m_user; }
    bool isClient() const { return m_client; }
    /// Staff hold a code when their token lists it; clients are never asked for codes.
    bool holds(const QString &code) const;

    // Visibility.
    QStringList visibleGroups() const;
    bool isGroupVisible(const QString &group) const;
    /// The items of a group shown in the tab strip, in table order.
    QList<WorkspaceTab> visibleItems(const QString &group) const;
    bool isBottomTabAvailable(const QString &id) const;
    /// The pinned ids the user may use, in pinned order: what the bottom tab bar shows.
    QStringList shownBottomTabs() const;
    bool mayOpenManualPosition() const;

    // State.
    QString activeTab() const { return m_activeTab; }
    /// The group of the active tab.
    QString currentGroup() const { return groupOf(m_activeTab); }
    QString rememberedTab(const QString &group) const { return m_remembered.value(group); }
    QStringList pinnedTabs() const { return m_pinned; }
    QString openBottomTab() const { return m_openBottomTab; }
    int panelHeight() const { return m_panelHeight; }

    // Highlighting.
    bool isGroupHighlighted(const QString &group) const { return group == currentGroup(); }
    bool isItemHighlighted(const QString &id) const;
    bool isBottomTabHighlighted(const QString &id) const { return !id.isEmpty() && id == m_openBottomTab; }

    // Operations.
    /// The activation rule (group buttons, Dashboard, About, the header's icon buttons).
    void activate(const QString &id);
    /// Pins the id when it is not pinned, then opens it or, when it is the open tab, closes the panel.
    void toggleBottomTab(const QString &id);
    /// A tab-strip item: bottom-panel items toggle their tab, others go through the activation rule.
    void chooseItem(const QString &id);
    /// Activates the group's remembered tab, else its first visible item, else the empty id.
    void chooseGroup(const QString &group);
    void closeBottomPanel();
    /// Removes the id from the pinned list and closes the panel when it showed that tab.
    void unpin(const QString &id);
    /// Moves a tab of the bottom bar from one shown position to another; tabs kept but not shown keep their slots.
    void moveShownTab(int from, int to);
    void setPanelHeight(int height);

    // Dragging the bottom panel's resize bar (window y coordinates).
    void beginPanelResize(int pointerY);
    void dragPanelResize(int pointerY);
    void endPanelResize();
    bool isResizingPanel() const { return m_resizeStartY.has_value(); }

Q_SIGNALS:
    void activeTabChanged(const QString &id);
    void openBottomTabChanged(const QString &id);
    void pinnedTabsChanged();
    void panelHeightChanged(int height);

private:
    void setActiveTab(const QString &id);
    void setOpenBottomTab(const QString &id);
    void setPinned(const QStringList &pinned);
    QStringList readPinned() const;

    User m_user;
    bool m_client = false;
    PreferencesStorage &m_storage;
    QString m_activeTab = QStringLiteral("dashboard");
    QHash<QString, QString> m_remembered;
    QStringList m_pinned;
    QString m_openBottomTab;
    int m_panelHeight = kStartPanelHeight;
    std::optional<int> m_resizeStartY;
    int m_resizeStartHeight = kStartPanelHeight;
};
