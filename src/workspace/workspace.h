#pragma once

// The signed-in screen. The run builds it at sign-in with its services and drops it at sign-out:
//
//     auto *workspace = new Workspace(services, std::make_unique<WorkspaceViewFactory>(services), parent);

#include "workspace/keyboardshortcutswindow.h"
#include "workspace/workspaceservices.h"
#include "workspace/workspaceviewfactory.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class BottomPanel;
class BottomTabBar;
class NavigatorArea;
class UpdateChecker;
class WorkspaceFunding;
class WorkspaceHeader;
class WorkspaceNavigation;
class WorkspaceTabStrip;
struct User;

/// The signed-in screen: header, tab strip, navigator and market watch, bottom panel and tab bar, account metrics
/// and news ticker, with the workspace-wide windows over them.
class Workspace : public QWidget
{
    Q_OBJECT
public:
    /// Without a factory the workspace builds the default one over `services`.
    explicit Workspace(const WorkspaceServices &services, std::unique_ptr<WorkspaceViewFactory> factory = nullptr,
                       QWidget *parent = nullptr);
    ~Workspace() override;

    WorkspaceNavigation &navigation() const { return *m_nav; }
    WorkspaceFunding &funding() const { return *m_funding; }
    WorkspaceViewFactory &factory() const { return *m_factory; }

    WorkspaceHeader *header() const { return m_header; }
    WorkspaceTabStrip *tabStrip() const { return m_strip; }
    NavigatorArea *navigatorArea() const { return m_navigator; }
    QWidget *mainArea() const { return m_main; }
    BottomPanel *bottomPanel() const { return m_panel; }
    BottomTabBar *bottomTabBar() const { return m_bar; }
    /// The id whose view the bottom panel shows now (empty while closed).
    QString shownBottomView() const { return m_shownTab; }
    /// The "Keyboard Shortcuts" window while it is open.
    KeyboardShortcutsWindow *shortcutsWindow() const { return m_shortcuts; }
    /// Opens the "Keyboard Shortcuts" window (or raises the open one).
    void showShortcuts();
    /// Alt+1…9: opens the n-th tab of the bottom tab bar (0 for the first) and puts the keyboard in its view.
    void chooseBottomTab(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    /// The space the middle band keeps however tall the bottom panel is asked to be: the navigator's and the
    /// market watch's headings and a few rows.
    static constexpr int kMinMiddleHeight = 140;

    void buildHeader(const User &user);
    void buildStrip();
    QWidget *buildMiddle();
    void connectState();
    void syncBottomPanel();
    /// Gives the panel the height asked for, or less when the window leaves no room for it beside the rest.
    void applyPanelHeight();
    void syncActiveClient();
    void syncPositions();
    void syncUpdate();
    void startFunding(bool deposit);
    /// The workspace's own keys of the key map (the ticket's side keys, bottom tabs, the shortcuts window).
    void installKeys();

    WorkspaceServices m_services;
    std::unique_ptr<WorkspaceViewFactory> m_factory;
    std::unique_ptr<WorkspaceNavigation> m_nav;
    std::unique_ptr<WorkspaceFunding> m_funding;
    std::unique_ptr<UpdateChecker> m_ownUpdates;
    UpdateChecker *m_updates = nullptr;

    WorkspaceHeader *m_header = nullptr;
    WorkspaceTabStrip *m_strip = nullptr;
    NavigatorArea *m_navigator = nullptr;
    QWidget *m_middle = nullptr;
    QPointer<QWidget> m_main;
    BottomPanel *m_panel = nullptr;
    BottomTabBar *m_bar = nullptr;
    QString m_shownTab;
    QPointer<KeyboardShortcutsWindow> m_shortcuts;
};
