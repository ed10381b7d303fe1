/*
 * Assembles the signed-in screen as one vertical stack of bars around a stretching middle band,
 * and keeps the parts in step with the state behind them. The navigation and funding objects are
 * made first, because the bars are handed a reference to the navigation; the widgets come next,
 * then the signal connections and the keys. Clicks and shortcuts change the navigation or call a
 * service, and the navigation's signals come back here to refresh the bars and swap the bottom
 * panel's view. At most one bottom view is held at a time, with its id in m_shownTab.
 */
#include "workspace/workspace.h"

#include "app/trading/tradingstore.h"
#include "app/workspace/keymap.h"
#include "app/workspace/workspacefunding.h"
#include "app/workspace/workspacenavigation.h"
#include "app/workspace/workspacewindows.h"
#include "core/brokerstore.h"
#include "core/updatechecker.h"
#include "net/auth/authstore.h"
#include "net/auth/roles.h"
#include "workspace/bottompanel.h"
#include "workspace/bottomtabbar.h"
#include "workspace/keyboardshortcutswindow.h"
#include "workspace/lagmark.h"
#include "workspace/navigatorarea.h"
#include "workspace/workspaceheader.h"
#include "workspace/workspacestyle.h"
#include "workspace/workspacetabstrip.h"
#include "workspace/workspaceviewfactory.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QShortcut>
#include <QVBoxLayout>

// The services struct is copied, but its reference members still point at the caller's objects, so
// those must outlive the workspace. A null factory is replaced here, which lets the rest of the
// class use m_factory without a check.
Workspace::Workspace(const WorkspaceServices &services, std::unique_ptr<WorkspaceViewFactory> factory, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_factory(factory ? std::move(factory) : std::make_unique<WorkspaceViewFactory>(services))
{
    setObjectName(QStringLiteral("workspace"));
    setAttribute(Qt::WA_StyledBackground, true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, WorkspaceStyle::gutter());
    setPalette(pal);

    // With nobody signed in, a default User stands in, so the navigation and header still get a
    // value.
    const User user = m_services.auth.user().value_or(User{});
    m_nav = std::make_unique<WorkspaceNavigation>(user, m_services.preferences);
    BrokerStore &brokers = m_services.brokers;
    // Copied so the lambda below holds its own function. It is tested before the call because
    // calling an empty std::function throws.
    auto openUrl = m_services.openUrl;
    m_funding = std::make_unique<WorkspaceFunding>(
        m_services.rest, m_services.windows, m_services.clock, [&brokers] { return brokers.selectedBroker(); },
        m_services.openWindow,
        [openUrl](const QUrl &url) {
            if (openUrl)
                openUrl(url);
        });

    buildHeader(user);
    buildStrip();
    QWidget *middle = buildMiddle();
    // Remembered so that applyPanelHeight() can leave the band out of its sum: the band is what
    // gives way.
    m_middle = middle;
    // 4. bottom panel, 5. bottom tab bar
    m_panel = new BottomPanel(*m_nav, this);
    // An explicit hide keeps the panel from appearing together with its parent; syncBottomPanel()
    // shows it once a tab is open.
    m_panel->hide();
    m_bar = new BottomTabBar(*m_nav, this);
    if (m_services.lagMeter)
        new LagMark(*m_services.lagMeter, m_bar);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_strip);
    // The only row with a stretch factor, so it takes the height the other rows leave.
    layout->addWidget(middle, 1);
    layout->addWidget(m_panel);
    layout->addWidget(m_bar);
    // 6. account metrics, 7. news ticker (a hidden ticker takes no room)
    if (QWidget *metrics = m_factory->createMetricsBar(this))
        layout->addWidget(metrics);
    if (QWidget *ticker = m_factory->createNewsTicker(this))
        layout->addWidget(ticker);

    // Must follow the creation of the header, strip, panel and bar: it fills some of them at once,
    // not only on later signals.
    connectState();
    installKeys();

    // Over the layout: alerts and the workspace-wide windows.
    m_factory->createOverlays(this);
}

void Workspace::buildHeader(const User &user)
{
    // 1. header
    m_header = new WorkspaceHeader(*m_nav, this);
    m_header->setUserLine(QStringLiteral("%1 / %2").arg(user.username, Roles::displayName(user.role)));
    connect(m_header, &WorkspaceHeader::minimizeClicked, this, [this] {
        if (m_services.minimize)
            m_services.minimize();
    });
    connect(m_header, &WorkspaceHeader::exitClicked, this, [this] {
        if (m_services.close)
            m_services.close();
    });
    connect(m_header, &WorkspaceHeader::logoutClicked, this, [this] { m_services.auth.logout(); });
}

void Workspace::buildStrip()
{
    // 2. tab strip of the current group
    m_strip = new WorkspaceTabStrip(*m_nav, this);
    connect(m_strip, &WorkspaceTabStrip::newPositionClicked, this, [this] { m_services.windows.toggleTicket(); });
    connect(m_strip, &WorkspaceTabStrip::depositClicked, this, [this] { startFunding(true); });
    connect(m_strip, &WorkspaceTabStrip::withdrawClicked, this, [this] { startFunding(false); });
    connect(m_strip, &WorkspaceTabStrip::manualPositionClicked, this,
            [this] { m_services.windows.openManualPosition(); });
    connect(m_strip, &WorkspaceTabStrip::shortcutsClicked, this, &Workspace::showShortcuts);
}

void Workspace::installKeys()
{
    // Window-wide: they work wherever the focus is in the window, except under an open dialog (its layer drops
    // them). Places with keys of their own (a market-watch row, the ticket) take F1/F2 before these see them.
    for (const KeyBinding &b : KeyMap::bindings()) {
        if (b.context != KeyContext::Workspace)
            continue;
        // Set by the cases below; a binding that reaches the default branch skips the rest of the
        // loop body and gets no shortcut.
        std::function<void()> act;
        switch (b.action) {
        case KeyAction::BuyTicket:
        case KeyAction::SellTicket: {
            const QString side = b.action == KeyAction::SellTicket ? QStringLiteral("SELL") : QStringLiteral("BUY");
            act = [this, side] { m_services.windows.openTicketForSide(std::nullopt, side); };
            break;
        }
        case KeyAction::BottomTab:
            // The argument is copied into the lambda, so the shortcut doesn't depend on the
            // binding after the loop has moved on.
            act = [this, index = b.argument] { chooseBottomTab(index); };
            break;
        case KeyAction::ShowShortcuts:
            act = [this] { showShortcuts(); };
            break;
        default:
            continue; // Tab and the like are the widgets' own
        }
        auto *shortcut = new QShortcut(QKeySequence(b.key), this);
        connect(shortcut, &QShortcut::activated, this, act);
    }
}

void Workspace::showShortcuts()
{
    // The guarded pointer turns null when the window is deleted, so the next request builds a new
    // one.
    if (!m_shortcuts) {
        m_shortcuts = new KeyboardShortcutsWindow(this);
        m_shortcuts->setOpen(true);
    }
}

void Workspace::chooseBottomTab(int index)
{
    const QStringList shown = m_nav->shownBottomTabs();
    // Fewer tabs may be shown than there are number keys: with four tabs, index 4 and above do
    // nothing.
    if (index < 0 || index >= shown.size())
        return;
    // Toggled only when another tab, or none, is open, so repeating the key moves the focus
    // without toggling the tab again.
    if (m_nav->openBottomTab() != shown.at(index))
        m_nav->toggleBottomTab(shown.at(index));
    // The toggle's change signal runs syncBottomPanel() directly, before the toggle returns, so
    // the panel already holds the new view here.
    QWidget *view = m_panel->view();
    if (!view)
        return;
    // The keyboard goes to the view's table when it has one, else to its first control.
    QWidget *target = nullptr;
    for (auto *table : view->findChildren<QAbstractItemView *>()) {
        // Visibility is judged relative to the view, so a table on a hidden inner page is passed
        // over whatever the state of the window.
        if (table->isVisibleTo(view) && (table->focusPolicy() & Qt::TabFocus)) {
            target = table;
            break;
        }
    }
    // The focus chain is a ring. The walk starts just after the view and ends at the first usable
    // control, at the first widget outside the view, or back at the view itself. If a table was
    // found above, the loop doesn't run.
    for (QWidget *w = view->nextInFocusChain(); !target && w && w != view; w = w->nextInFocusChain()) {
        if (!view->isAncestorOf(w))
            break;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(view) && w->isEnabled())
            target = w;
    }
    (target ? target : view)->setFocus(Qt::ShortcutFocusReason);
}

QWidget *Workspace::buildMiddle()
{
    // 3. middle band: navigator and market watch
    auto *middle = new QWidget(this);
    middle->setObjectName(QStringLiteral("workspaceMiddle"));
    middle->setAttribute(Qt::WA_StyledBackground, true);
    auto *band = new QHBoxLayout(middle);
    const int g = WorkspaceStyle::gutterPx;
    band->setContentsMargins(g, g, g, g);
    band->setSpacing(0);
    m_navigator = new NavigatorArea(middle);
    m_navigator->setContent(m_factory->createNavigator(m_navigator));
    m_main = m_factory->createMainArea(middle);
    band->addWidget(m_navigator);
    // Without a main area a stretch fills its place, which keeps the navigator at the left edge.
    if (m_main)
        band->addWidget(m_main, 1);
    else
        band->addStretch(1);
    return middle;
}

void Workspace::connectState()
{
    connect(m_nav.get(), &WorkspaceNavigation::activeTabChanged, this, [this] {
        m_header->refresh();
        m_strip->refresh();
    });
    connect(m_nav.get(), &WorkspaceNavigation::openBottomTabChanged, this, [this] {
        m_strip->refresh();
        m_bar->refresh();
        syncBottomPanel();
    });
    connect(m_nav.get(), &WorkspaceNavigation::pinnedTabsChanged, m_bar, &BottomTabBar::refresh);
    connect(m_nav.get(), &WorkspaceNavigation::panelHeightChanged, this, &Workspace::applyPanelHeight);

    TradingStore &trading = m_services.trading;
    connect(&trading, &TradingStore::selectedClientChanged, this, &Workspace::syncActiveClient);
    connect(&trading, &TradingStore::positionsChanged, this, &Workspace::syncPositions);
    // The signals report only later changes, so the present client and positions are read once
    // here.
    syncActiveClient();
    syncPositions();

    if (m_services.createUpdateChecker)
        m_ownUpdates = m_services.createUpdateChecker();
    // The workspace's own checker wins when the service creates one; otherwise, also when the
    // creator returns null, the shared checker is followed.
    m_updates = m_ownUpdates ? m_ownUpdates.get() : &m_services.updates;
    connect(m_updates, &UpdateChecker::stateChanged, this, &Workspace::syncUpdate);
    syncUpdate();

    connect(m_funding.get(), &WorkspaceFunding::flagsChanged, this,
            [this] { m_strip->setFunding(m_funding->depositAllowed(), m_funding->withdrawalAllowed()); });
    // Asked for only after flagsChanged is connected, so even an immediate answer reaches the
    // strip.
    if (m_nav->isClient())
        m_funding->loadFlags();
}

Workspace::~Workspace()
{
    // The views and bars go first, while the navigation and factory they use still exist.
    // (One child may delete another, so each is looked at through a guard.)
    QList<QPointer<QWidget>> children;
    // Left to QWidget's own destructor, the children would outlive this class's members, which are
    // destroyed before the base class. A guard that has turned null makes the delete below a
    // no-op.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        children.append(child);
    for (const QPointer<QWidget> &child : children)
        delete child.data();
}

void Workspace::syncBottomPanel()
{
    const QString open = m_nav->openBottomTab();
    if (open.isEmpty()) {
        m_panel->hide();
        m_panel->setView(nullptr);
        m_shownTab.clear();
        return;
    }
    // If the same tab is still open, its view is kept along with its state, and only the height
    // and visibility are settled again.
    if (open != m_shownTab) {
        // The old view is released before the factory makes the next one, so the two never share
        // the panel.
        m_panel->setView(nullptr);
        m_shownTab = open;
        m_panel->setView(m_factory->createBottomView(open, m_panel));
    }
    // Sized before it is shown, so the panel doesn't first appear at an outdated height.
    applyPanelHeight();
    m_panel->show();
}

// Example: in a window 800 high whose other bars take 130, the room is 800 - 130 - 140 = 530, so a
// request for 600 gives 530 and one for 300 gives 300. At a height of 300 the room is only 30, and
// the panel's minimum applies instead: the outer qMax puts that minimum before the middle band's
// reserve.
void Workspace::applyPanelHeight()
{
    int others = 0;
    for (int i = 0; i < layout()->count(); ++i) {
        QWidget *w = layout()->itemAt(i)->widget();
        // isHidden() is true only for widgets hidden themselves, so the bars count even before the
        // window is first shown. The minimum height matters for bars of fixed height, whose size
        // hint may be smaller.
        if (w && w != m_panel && w != m_middle && !w->isHidden())
            others += qMax(w->sizeHint().height(), w->minimumHeight());
    }
    const int room = height() - others - kMinMiddleHeight;
    m_panel->setFixedHeight(qMax(WorkspaceNavigation::kMinPanelHeight, qMin(m_nav->panelHeight(), room)));
}

void Workspace::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The room depends on the window's height, so the panel is fitted again from the height the
    // navigation holds, and it can grow back after a shrink.
    applyPanelHeight();
}

void Workspace::syncActiveClient()
{
    const TradingStore &trading = m_services.trading;
    QString name;
    // A client without a name is shown by id; with no client selected the name stays empty, which
    // hides the badge.
    if (trading.hasSelectedClient())
        name = trading.selectedClientName().isEmpty() ? trading.selectedClientId() : trading.selectedClientName();
    m_header->setActiveClient(name);
}

void Workspace::syncPositions()
{
    m_bar->setPositionsCount(int(m_services.trading.positions().size()));
}

void Workspace::syncUpdate()
{
    m_header->setUpdateAvailable(m_updates->updateAvailable());
}

void Workspace::startFunding(bool deposit)
{
    m_funding->start(deposit ? WorkspaceFunding::Kind::Deposit : WorkspaceFunding::Kind::Withdrawal,
                     m_nav->user().username);
}
