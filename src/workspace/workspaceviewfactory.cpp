/*
 * Builds the widgets that fill the workspace's slots, handing each the stores and clients it needs
 * out of one stored WorkspaceServices bundle. Bottom tabs go through createBottomView, which has
 * buildBottomView pick the view by tab id and then adds the CSV export to the tables found in it.
 * Views that let the user pick a client report it by signal, and the connections made here pass it
 * on to the trading store, and for some views to the navigator store too. createOverlays records
 * the workspace widget and its toast; the navigator's editor actions look both up when they run,
 * so they follow whichever workspace is current.
 */
#include "workspace/workspaceviewfactory.h"

#include "admin/appupdate/appupdateview.h"
#include "admin/audit/auditlogsview.h"
#include "admin/banks/bankmanagerview.h"
#include "admin/kite/kitebridgeview.h"
#include "admin/livetransactions/livetransactionsview.h"
#include "admin/policies/clientpoliciesview.h"
#include "admin/reports/reportsview.h"
#include "admin/risk/riskmonitorview.h"
#include "admin/roles/dealerconfigurationview.h"
#include "admin/scripts/scriptmanagementview.h"
#include "admin/sessions/sessionsview.h"
#include "admin/settings/brokersettingsview.h"
#include "admin/settlements/settlementsview.h"
#include "admin/summaries/closedsummaryview.h"
#include "admin/summaries/opensummaryview.h"
#include "admin/wallet/walletqueueview.h"
#include "app/navigator/navigatoractions.h"
#include "app/navigator/navigatorstore.h"
#include "app/sessions/sessionsmodel.h"
#include "app/trading/tradingstore.h"
#include "app/workspace/workspacenavigation.h"
#include "clients/editors/clienteditorwindow.h"
#include "clients/editors/dealereditorwindow.h"
#include "clients/editors/moneytransactionwindow.h"
#include "clients/history/historyview.h"
#include "clients/navigator/navigatorpanel.h"
#include "net/auth/authstore.h"
#include "net/auth/permissions.h"
#include "screens/alerts/alertstack.h"
#include "screens/ticker/newsticker.h"
#include "screens/ticker/newstickerbar.h"
#include "trading/manualposition/manualpositionwindow.h"
#include "trading/marketwatch/marketwatchview.h"
#include "trading/metrics/accountmetricsbar.h"
#include "trading/modifyorder/modifyorderwindow.h"
#include "trading/orders/ordersview.h"
#include "trading/positions/positionsview.h"
#include "trading/ticket/ticketwindow.h"
#include "trading/traderfunds/traderfundswindow.h"
#include "ui/kit/datatable.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/tableexportentry.h"
#include "ui/kit/theme.h"
#include "ui/kit/toast.h"
#include "workspace/navigatorarea.h"
#include "workspace/workspaceservices.h"
#include "workspace/workspacestyle.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QTreeView>

#include <memory>

namespace {

/// Makes a client chosen in a view that lists clients by id and login name the navigator's node and the active
/// client. Only the stores are captured: a view's connection must not copy the whole services bundle.
auto clientSelector(const WorkspaceServices &sv)
{
    // Both captures are plain pointers to the stores, so the closure stays usable after `sv` has
    // gone out of scope, for as long as the stores themselves live.
    return [navigator = sv.navigator, trading = &sv.trading](qint64 clientId, const QString &username) {
        // The trading store takes its id and label from this node rather than from the arguments,
        // so both stores hold the same identity for the client.
        const NavigatorNode node = NavigatorNode::forClient(clientId, username);
        if (navigator)
            navigator->setSelectedNode(node);
        trading->setSelectedClient(QJsonValue(node.id), node.label);
    };
}

/// The Live Sessions view; a client double-clicked there becomes the navigator's node and the active client.
QWidget *createSessionsView(const WorkspaceServices &sv, QWidget *parent)
{
    auto *view = new SessionsView(sv.rest, sv.live, sv.auth, parent);
    // The signal carries a whole Session, so a small lambda unpacks the two values the selector
    // takes. With the view as context object, the connection ends when the view is deleted.
    QObject::connect(
        view->model(), &SessionsModel::clientChosen, view,
        [select = clientSelector(sv)](const Session &session) { select(session.userId, session.username); });
    return view;
}

/// A pending withdrawals or deposits queue; a request double-clicked there makes its client the active client.
QWidget *createWalletQueueView(const WorkspaceServices &sv, WalletQueueModel::Kind kind, QWidget *parent)
{
    auto *view = new WalletQueueView(sv.rest, sv.live, sv.auth, kind, parent);
    TradingStore *trading = &sv.trading;
    // Unlike clientSelector, this changes the trading store alone and leaves the navigator's
    // selection where it was.
    QObject::connect(view->model(), &WalletQueueModel::clientChosen, view,
                     [trading](qint64 clientId, const QString &requester) {
                         // The id goes in as a JSON number held as a double, which is exact for
                         // whole numbers up to 2^53.
                         trading->setSelectedClient(QJsonValue(double(clientId)), requester);
                     });
    return view;
}

/// Offers "Export to CSV…" on every data table of a view, the files named after `title`, the card over the view.
void offerTableExport(QWidget *view, const QString &title, const WorkspaceServices &sv)
{
    if (!view)
        return;
    // findChildren searches the whole subtree, so tables nested in inner panels are covered. It
    // sees just the tables that exist now: one that a view creates later gets no export entry from
    // here.
    for (DataTable *table : view->findChildren<DataTable *>())
        TableExportEntry::attach(table, sv.downloadsDir, title, sv.clock, view);
}

} // namespace

// The bundle is copied, but its stores are held by reference, so they must outlive the factory and
// the views it builds.
WorkspaceViewFactory::WorkspaceViewFactory(const WorkspaceServices &services)
    : m_services(services)
{
}

WorkspaceViewFactory::~WorkspaceViewFactory() = default;

// Stands in where no real view can be built: for the navigator when there is no navigator store,
// and for a bottom tab whose id has no branch in buildBottomView.
QWidget *WorkspaceViewFactory::placeholder(const QString &title, QWidget *parent)
{
    auto *frame = new PanelFrame(parent);
    frame->setTitle(title);
    auto *note = new QLabel(QStringLiteral("Coming soon"));
    note->setObjectName(QStringLiteral("placeholderNote"));
    note->setProperty("kitRole", QStringLiteral("muted"));
    note->setAlignment(Qt::AlignCenter);
    frame->setContent(note);
    return frame;
}

QWidget *WorkspaceViewFactory::createMainArea(QWidget *parent)
{
    const WorkspaceServices &sv = m_services;
    auto *view = new MarketWatchView(sv.rest, sv.live, sv.quotes, sv.preferences, sv.windows, parent);
    // This view does not pass through createBottomView, so its export entry is attached here.
    offerTableExport(view, QStringLiteral("Market Watch"), sv);
    return view;
}

QWidget *WorkspaceViewFactory::hostFor(QWidget *fallback) const
{
    // The QPointer turns null when the workspace is deleted, so between two sign-ins this falls
    // back instead of returning a dangling pointer. `fallback` must be non-null whenever no host
    // is set.
    return m_host ? m_host.data() : fallback->window();
}

QWidget *WorkspaceViewFactory::createNavigator(QWidget *parent)
{
    const WorkspaceServices &sv = m_services;
    // The navigator store is optional in the bundle; past this check the rest of the method can
    // use it as a reference.
    if (!sv.navigator)
        return placeholder(QStringLiteral("Navigator"), parent);
    NavigatorStore &store = *sv.navigator;

    // The editors open over the whole workspace, not over the narrow navigator column.
    QPointer<QWidget> anchor(parent);
    // Evaluated each time an editor opens, so an action finds the host even if createOverlays ran
    // after this method. It captures `this`, so the factory must outlive the panel that holds the
    // actions.
    auto host = [this, anchor]() { return hostFor(anchor); };
    // A node without raw data yields an empty JSON object, so the editors receive an object either
    // way.
    auto nodeRef = [](const NavigatorNode &node) {
        return NodeRef{node.id, node.label, node.raw.value_or(QJsonObject())};
    };
    // A missing parent becomes an empty string, the same value the edit actions pass; a parent id
    // of 12 becomes "12".
    auto parentText = [](std::optional<qint64> id) { return id ? QString::number(*id) : QString(); };
    // The lambdas capture these local references by reference, which binds them to the services
    // themselves. They therefore stay valid after this method returns.
    RestClient &rest = sv.rest;
    const Clock &clock = sv.clock;

    NavigatorActions actions;
    // std::nullopt in the node's place marks a new record; the optional parent id says under whom
    // it is to be created.
    actions.newDealer = [=, &rest](std::optional<qint64> parentId, NavigatorActions::Saved saved) {
        (new DealerEditorWindow(host(), rest, std::nullopt, parentText(parentId), std::move(saved)))->setOpen(true);
    };
    actions.newClient = [=, &rest](std::optional<qint64> parentId, NavigatorActions::Saved saved) {
        (new ClientEditorWindow(host(), rest, std::nullopt, parentText(parentId), std::move(saved)))->setOpen(true);
    };
    // Editing is the reverse of creating: the node is given and the parent text is left empty.
    actions.editDealer = [=, &rest](const NavigatorNode &node, NavigatorActions::Saved saved) {
        (new DealerEditorWindow(host(), rest, nodeRef(node), QString(), std::move(saved)))->setOpen(true);
    };
    actions.editClient = [=, &rest](const NavigatorNode &node, NavigatorActions::Saved saved) {
        (new ClientEditorWindow(host(), rest, nodeRef(node), QString(), std::move(saved)))->setOpen(true);
    };
    actions.clientTransaction = [=, this, &rest, &clock](const NavigatorNode &node, NavigatorActions::Saved saved) {
        auto *window = new MoneyTransactionWindow(host(), rest, clock, nodeRef(node), std::move(saved));
        // m_notices is read when the action runs, not when it is built, because createOverlays may
        // set it later. The toast belongs to the workspace, so its message can outlast this
        // dialog.
        window->setSuccessToast(m_notices);
        window->setOpen(true);
    };

    // The actions are moved into the panel, so all of them must be assigned before this line.
    auto *panel = new NavigatorPanel(store, sv.rest, sv.live, sv.auth, sv.trading, std::move(actions), parent);
    // The card shows over the workspace: the navigator's column is too narrow for it.
    TableExportEntry::attach(panel->treeView(), sv.downloadsDir, QStringLiteral("Navigator"), sv.clock, host());
    // The store owns the width, so it survives the panel being rebuilt at the next sign-in.
    if (auto *area = qobject_cast<NavigatorArea *>(parent)) {
        // A drag goes in a circle: the area passes the x position to the store, the store works
        // out the width and emits widthChanged, and the area then applies it. The area does not
        // set its own width from the drag handler.
        area->setDragHandler([&store](int x) { store.dragTo(x); });
        // The signal reports later changes, so the width the store already holds has to be applied
        // once by hand.
        area->setPanelWidth(store.width());
        QObject::connect(&store, &NavigatorStore::widthChanged, area, &NavigatorArea::setPanelWidth);
    }
    return panel;
}

QWidget *WorkspaceViewFactory::createBottomView(const QString &tabId, QWidget *parent)
{
    QWidget *view = buildBottomView(tabId, parent);
    // History and Reports write their own files from their menus ("Export as CSV", "Export to CSV").
    if (tabId != QLatin1String("client-history") && tabId != QLatin1String("reports")) {
        // The tab lookup can come back empty; the raw id then serves as the export title.
        const auto tab = WorkspaceNavigation::tab(tabId);
        offerTableExport(view, tab ? tab->label : tabId, m_services);
    }
    return view;
}

// The ids are compared exactly, including case, and each match returns at once, so a call builds a
// single view. A new tab needs a branch here, or it falls through to the placeholder.
QWidget *WorkspaceViewFactory::buildBottomView(const QString &tabId, QWidget *parent)
{
    const WorkspaceServices &sv = m_services;
    if (tabId == QLatin1String("positions"))
        return new PositionsView(sv.rest, sv.trading, sv.auth, sv.sounds, parent);
    if (tabId == QLatin1String("orders")) {
        // The view needs openModify in its constructor while openModify needs the view. A shared
        // QPointer breaks the circle: the lambda holds it empty, and it is filled once the view
        // exists.
        RestClient &rest = sv.rest;
        TradingStore &trading = sv.trading;
        AuthStore &auth = sv.auth;
        // The view is known only once built; the modify window reloads it silently after a change.
        auto view = std::make_shared<QPointer<OrdersView>>();
        // The modify window belongs to the orders view: closing the tab closes it.
        auto openModify = [view, &rest, &trading, &auth](const Order &order) {
            // Empty until the constructor below has returned, and again after the view is deleted.
            if (!*view)
                return;
            // The endpoint is chosen from the auth store each time the window opens. The
            // completion callback keeps its own share of the pointer and tests it again, since the
            // view may be gone by the time the change is done.
            ModifyOrderWindow::open(view->data(), rest, trading, order, ModifyOrderModel::endpointFor(auth), [view] {
                if (*view)
                    (*view)->reloadSilently();
            });
        };
        *view = new OrdersView(sv.rest, sv.trading, sv.auth, sv.live, sv.clock, openModify, parent);
        return *view;
    }
    if (tabId == QLatin1String("client-history"))
        return new HistoryView(sv.rest, sv.trading, sv.auth, sv.clock, sv.downloadsDir, parent);
    if (tabId == QLatin1String("settlements"))
        return new SettlementsView(sv.rest, sv.auth, sv.navigator, sv.downloadsDir, parent);
    if (tabId == QLatin1String("client-policy"))
        return new ClientPoliciesView(sv.rest, sv.auth, parent);
    if (tabId == QLatin1String("dealer-policy"))
        return new DealerConfigurationView(sv.rest, sv.auth, parent);
    if (tabId == QLatin1String("live-sessions"))
        return createSessionsView(sv, parent);
    if (tabId == QLatin1String("risk"))
        return new RiskMonitorView(sv.rest, sv.live, sv.auth, sv.clock, parent);
    if (tabId == QLatin1String("pending-withdrawal"))
        return createWalletQueueView(sv, WalletQueueModel::Kind::Withdrawals, parent);
    if (tabId == QLatin1String("pending-deposit"))
        return createWalletQueueView(sv, WalletQueueModel::Kind::Deposits, parent);
    if (tabId == QLatin1String("audit"))
        return new AuditLogsView(sv.rest, parent);
    if (tabId == QLatin1String("bank-manager"))
        return new BankManagerView(sv.rest, parent);
    if (tabId == QLatin1String("open-summary")) {
        auto *view = new OpenSummaryView(sv.rest, sv.quotes, sv.clock, parent);
        // This signal already delivers the id and name the selector takes, so no unpacking lambda
        // is needed.
        QObject::connect(view->viewModel(), &OpenSummaryModel::clientChosen, view, clientSelector(sv));
        return view;
    }
    if (tabId == QLatin1String("closed-summary")) {
        auto *view = new ClosedSummaryView(sv.rest, sv.clock, sv.downloadsDir, parent);
        QObject::connect(view->viewModel(), &ClosedSummaryModel::clientChosen, view, clientSelector(sv));
        return view;
    }
    if (tabId == QLatin1String("live-transactions"))
        return new LiveTransactionsView(sv.live, sv.clock, sv.sounds, parent);
    if (tabId == QLatin1String("settings"))
        return new BrokerSettingsView(sv.rest, sv.auth, parent);
    // The permission is read once, while the view is being built; a later change shows when the
    // tab is next opened.
    if (tabId == QLatin1String("script-management"))
        return new ScriptManagementView(sv.rest, sv.auth.hasPermission(Permission::SymbolManage), parent);
    if (tabId == QLatin1String("app-update"))
        return new AppUpdateView(sv.rest, sv.auth.hasPermission(Permission::AppUpdateManage), sv.openUrl, parent);
    if (tabId == QLatin1String("reports"))
        return new ReportsView(sv.rest, sv.clock, sv.navigator, sv.trading, sv.downloadsDir, parent);
    if (tabId == QLatin1String("kite"))
        return new KiteBridgeView(sv.rest, sv.auth, sv.openUrl, parent);
    const auto tab = WorkspaceNavigation::tab(tabId);
    return placeholder(tab ? tab->label : tabId, parent);
}

QWidget *WorkspaceViewFactory::createMetricsBar(QWidget *parent)
{
    return new AccountMetricsBar(m_services.trading, m_services.clock, parent);
}

QWidget *WorkspaceViewFactory::createNewsTicker(QWidget *parent)
{
    // The bar takes the ticker by reference, so the ticker has to exist first and starts without a
    // parent. Handing it to the bar afterwards ties their lifetimes, so deleting the bar deletes
    // the ticker.
    auto *ticker = new NewsTicker(m_services.rest, m_services.sounds);
    auto *bar = new NewsTickerBar(*ticker, parent);
    ticker->setParent(bar);
    return bar;
}

void WorkspaceViewFactory::createOverlays(QWidget *host)
{
    const WorkspaceServices &sv = m_services;
    // From here on hostFor answers with this workspace. A later call replaces the host, and the
    // navigator's actions follow it.
    m_host = host;
    // Each is tied to the host, so every sign-in has its own and none outlives its workspace.
    new TicketWindow(host, sv.rest, sv.trading, sv.auth, sv.accounts, sv.windows, sv.sounds);
    // The lambda below holds this pointer and asks the store on each call, so it sees permission
    // changes made after the window was created.
    AuthStore *auth = &sv.auth;
    new ManualPositionWindow(host, sv.windows, sv.rest, sv.trading, sv.accounts, sv.sounds, sv.clock,
                             [auth](const QString &code) { return auth->hasPermission(code); });
    new TraderFundsWindow(host, sv.windows, sv.rest);
    // Notices of what a closed dialog did (a money posting), at the top right below the header and the tab strip.
    m_notices = new Toast(host);
    m_notices->setObjectName(QStringLiteral("workspaceToast"));
    // QMargins takes left, top, right, bottom: the top margin clears the header and the tab strip
    // and leaves 8 pixels of gap.
    m_notices->setMargins(QMargins(Toast::margin, WorkspaceStyle::headerHeight + WorkspaceStyle::stripHeight + 8,
                                   Toast::margin, Toast::margin));
    // Last, so the cards sit above the windows.
    if (sv.alerts)
        new AlertStack(*sv.alerts, sv.sounds, host);
}
