/*
 * Builds the navigator side panel and keeps its tree view in step with the store. Rows run from
 * NavigatorStore through the tree model and the filter proxy to the view; clicks go back the other
 * way, mapped from proxy to source before a node is looked up. Which branches are open is decided
 * outside the view: by the store normally, by m_searchFolded while a search text is set, and the
 * sync methods copy the result onto the view. Editing is handed to the NavigatorActions callbacks,
 * whose saved callback refreshes the store, while deletion passes through a confirmation dialog
 * first.
 */
#include "clients/navigator/navigatorpanel.h"

#include "app/navigator/navigatorfilterproxy.h"
#include "app/navigator/navigatorlog.h"
#include "app/navigator/navigatormenu.h"
#include "app/navigator/navigatorstore.h"
#include "app/navigator/navigatortreemodel.h"
#include "app/navigator/onlinesessions.h"
#include "app/trading/tradingstore.h"
#include "clients/navigator/navigatordelegate.h"
#include "net/auth/authstore.h"
#include "net/auth/permissions.h"
#include "ui/kit/confirmdialog.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/icons.h"
#include "ui/kit/panelheading.h"
#include "ui/kit/refreshbutton.h"
#include "ui/kit/searchfield.h"
#include "ui/kit/tableexportentry.h"
#include "ui/kit/theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

/// A spinning mark that turns while its owner says so.
class Spinner
{
public:
    // The timer is a member, so the ticks end with this object and the captured pointer cannot
    // outlive it.
    explicit Spinner(QWidget *owner)
        : m_owner(owner)
    {
        // 30 degrees every 50 ms makes 12 steps, so a full turn takes 600 ms.
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, owner, [this] {
            m_angle = (m_angle + 30) % 360;
            m_owner->update();
        });
    }
    void setSpinning(bool spinning)
    {
        // Starting a running QTimer restarts its interval, so a repeated call with the same state
        // has to do nothing; otherwise frequent calls would hold the mark still.
        if (spinning == m_timer.isActive())
            return;
        spinning ? m_timer.start() : m_timer.stop();
        m_owner->update();
    }
    bool spinning() const { return m_timer.isActive(); }
    int angle() const { return m_angle; }

private:
    QWidget *m_owner;
    QTimer m_timer;
    int m_angle = 0;
};

/// "Synchronizing..." under a spinning mark, shown while an empty tree loads.
class SyncView : public QWidget
{
public:
    explicit SyncView(QWidget *parent)
        : QWidget(parent)
        , m_spinner(this)
    {
    }
    void setSpinning(bool spinning) { m_spinner.setSpinning(spinning); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A third of the way down, but at most 120 px: a height of 300 gives 100, a height of 600
        // gives 120. The mark is 18 px high, so the text at top + 26 leaves a gap of 8 px.
        const int top = qMin(height() / 3, 120);
        Theme::paintSpinner(p, QRectF(width() / 2.0 - 9, top, 18, 18), m_spinner.angle(), Theme::accent());
        p.setFont(Theme::font(Theme::smallFontPx, true));
        p.setPen(Theme::textMuted());
        p.drawText(QRect(0, top + 26, width(), 16), Qt::AlignHCenter | Qt::AlignTop,
                   QStringLiteral("Synchronizing..."));
    }

private:
    Spinner m_spinner;
};

QLabel *makeDot(QWidget *parent)
{
    auto *dot = new QLabel(parent);
    dot->setFixedSize(7, 7);
    return dot;
}

/// Colours the dot by the style sheet's tone ("danger", "profit").
void colourDot(QWidget *dot, const QString &tone)
{
    if (dot->property("kitTone").toString() == tone)
        return;
    // Style sheet rules that select on a dynamic property are not evaluated again when the
    // property changes; unpolish and polish force that.
    dot->setProperty("kitTone", tone);
    dot->style()->unpolish(dot);
    dot->style()->polish(dot);
    dot->update();
}

} // namespace

// The steps depend on each other: the model takes the sessions, buildArea() puts the proxy into
// the view, and connectView() needs the finished widgets. It also has to run before
// ensureLoaded(), so that no loading signal is missed.
NavigatorPanel::NavigatorPanel(NavigatorStore &store, RestClient &rest, LiveChannel &live, AuthStore &auth,
                               TradingStore &trading, NavigatorActions actions, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_auth(auth)
    , m_trading(trading)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("navigatorPanel"));
    // Without this attribute a QWidget subclass does not paint a background set by the style
    // sheet.
    setAttribute(Qt::WA_StyledBackground);
    setMinimumWidth(0);

    m_sessions = new OnlineSessions(rest, live, this);
    m_model = new NavigatorTreeModel(store, trading, m_sessions, this);
    m_proxy = new NavigatorFilterProxy(this);
    m_proxy->setSourceModel(m_model);

    auto *outer = new QVBoxLayout(this);
    // One pixel on the right stays uncovered by the children, so the panel's own background shows
    // there.
    outer->setContentsMargins(0, 0, 1, 0);
    outer->setSpacing(0);
    outer->addWidget(buildHeader());
    outer->addWidget(buildSearchRow());
    outer->addWidget(buildArea(), 1);
    outer->addWidget(buildFooter());
    connectView();

    // The permission is read once, at construction; a later userChanged updates only the footer.
    m_sessions->start(m_auth.hasPermission(Permission::SessionRead));
    m_store.ensureLoaded();
    // The store may hold a tree before the panel exists, and then no signal has to follow. These
    // calls bring branches, page and footer to the current state without waiting for one.
    syncAllExpansion();
    updateArea();
    updateScope();
}

QWidget *NavigatorPanel::buildHeader()
{
    // Header: title and refresh.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("navigatorHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setFixedHeight(Theme::titleBarHeight);
    auto *hl = new QHBoxLayout(header);
    hl->setContentsMargins(10, 0, 6, 0);
    auto *title = new PanelHeading(header);
    title->setText(QStringLiteral("Navigator"));
    hl->addWidget(title, 0, Qt::AlignVCenter);
    hl->addStretch(1);
    auto *refresh = new RefreshButton(QStringLiteral("Refresh"), header);
    refresh->setFixedSize(22, 22);
    refresh->setObjectName(QStringLiteral("navigatorRefresh"));
    m_refresh = refresh;
    hl->addWidget(refresh, 0, Qt::AlignVCenter);
    connect(refresh, &QAbstractButton::clicked, &m_store, &NavigatorStore::refresh);
    return header;
}

QWidget *NavigatorPanel::buildSearchRow()
{
    auto *searchRow = new QWidget(this);
    auto *sl = new QHBoxLayout(searchRow);
    sl->setContentsMargins(6, 6, 6, 6);
    m_search = new SearchField(searchRow);
    m_search->setObjectName(QStringLiteral("navigatorSearch"));
    m_search->setMinimumWidth(0);
    m_search->setMaximumWidth(QWIDGETSIZE_MAX);
    m_search->setPlaceholderText(QStringLiteral("Search..."));
    m_search->setClearButtonEnabled(true);
    sl->addWidget(m_search);
    connect(m_search, &SearchField::searchChanged, this, &NavigatorPanel::onSearch);
    return searchRow;
}

QWidget *NavigatorPanel::buildArea()
{
    // Tree area: loading, tree, or empty.
    m_area = new QStackedWidget(this);
    m_area->setObjectName(QStringLiteral("navigatorArea"));
    auto *sync = new SyncView(m_area);
    sync->setObjectName(QStringLiteral("navigatorSynchronizing"));
    m_spinner = sync;
    m_tree = new QTreeView(m_area);
    m_tree->setObjectName(QStringLiteral("navigatorTree"));
    m_tree->setModel(m_proxy);
    m_tree->setItemDelegate(new NavigatorDelegate(m_tree));
    m_tree->setHeaderHidden(true);
    // The delegate draws the chevron and the indentation, so the view's own are switched off;
    // otherwise rows would be shifted twice.
    m_tree->setRootIsDecorated(false);
    m_tree->setIndentation(0);
    // Takes expanding by mouse away from the view, so that onClicked() alone decides on it. Calls
    // to setExpanded() from code still work.
    m_tree->setItemsExpandable(false);
    m_tree->setExpandsOnDoubleClick(false);
    // The view measures one row and uses that height for the rest, so the delegate's size hint
    // must not differ between rows.
    m_tree->setUniformRowHeights(true);
    m_tree->setAnimated(false);
    // The highlight is drawn by the delegate; the view's own selection stays empty.
    m_tree->setSelectionMode(QAbstractItemView::NoSelection);
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setMouseTracking(true);
    m_tree->viewport()->setAttribute(Qt::WA_Hover);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *empty = new QLabel(QStringLiteral("Empty Hierarchy"), m_area);
    empty->setObjectName(QStringLiteral("navigatorEmpty"));
    empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    empty->setContentsMargins(0, 40, 0, 0);
    // The order fixes the page numbers: 0 loading, 1 tree, 2 empty. updateArea() fetches the empty
    // page as widget(2), so a page inserted before it would break that lookup.
    m_area->addWidget(sync);
    m_area->addWidget(m_tree);
    m_area->addWidget(empty);
    return m_area;
}

QWidget *NavigatorPanel::buildFooter()
{
    // Footer: scope.
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("navigatorFooter"));
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setFixedHeight(24);
    auto *fl = new QHBoxLayout(footer);
    fl->setContentsMargins(10, 0, 8, 0);
    fl->setSpacing(6);
    m_scopeDot = makeDot(footer);
    m_scopeDot->setObjectName(QStringLiteral("navigatorScopeDot"));
    fl->addWidget(m_scopeDot, 0, Qt::AlignVCenter);
    m_scope = new QLabel(footer);
    m_scope->setObjectName(QStringLiteral("navigatorScope"));
    fl->addWidget(m_scope, 1);
    return footer;
}

// Runs after buildArea() has called setModel(). Qt calls slots in the order they were connected,
// so the view has handled a reset or an insertion itself before the slots below set the expansion
// again.
void NavigatorPanel::connectView()
{
    connect(m_tree, &QTreeView::clicked, this, &NavigatorPanel::onClicked);
    connect(m_tree, &QTreeView::doubleClicked, this, &NavigatorPanel::onDoubleClicked);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &NavigatorPanel::onContextMenu);

    // The view shows what the store says is expanded, whatever rows the search brings in or takes out. A reload
    // replaces every row: the view keeps its scroll position across it.
    connect(m_proxy, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_scrollBeforeReset = m_tree->verticalScrollBar()->value(); });
    // A reset makes the view forget its open branches, so they are restored first: the height of
    // the content, and with it the scroll range, depends on them.
    connect(m_proxy, &QAbstractItemModel::modelReset, this, [this] {
        syncAllExpansion();
        if (m_scrollBeforeReset > 0) {
            // The view lays out lazily after a reset. Without a layout now, the scroll bar would
            // still have the old range and could cut the value short.
            m_tree->doItemsLayout();
            m_tree->verticalScrollBar()->setValue(m_scrollBeforeReset);
        }
        m_scrollBeforeReset = -1;
    });
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &NavigatorPanel::syncAllExpansion);
    // The signal's parent, first and last are already proxy positions and fit syncExpansion() as
    // they are.
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, &NavigatorPanel::syncExpansion);
    connect(m_proxy, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                // An empty role list means that anything may have changed. Changes to other roles
                // skip the walk, which would go down through the whole branch.
                if (roles.isEmpty() || roles.contains(NavigatorTreeModel::ExpandedRole))
                    syncExpansion(from.parent(), from.row(), to.row());
            });

    connect(&m_store, &NavigatorStore::loadingChanged, this, &NavigatorPanel::updateArea);
    connect(&m_store, &NavigatorStore::treeDataChanged, this, &NavigatorPanel::updateArea);
    // Queued, so the footer is updated from the event loop after the code that emitted the signal
    // has returned.
    connect(&m_auth, &AuthStore::userChanged, this, &NavigatorPanel::updateScope, Qt::QueuedConnection);
}

NavigatorPanel::~NavigatorPanel()
{
    // The menu and the dialogs live on the window's layers, not inside the panel.
    delete m_menu;
    delete m_confirm;
    delete m_alert;
}

ContextMenu *NavigatorPanel::contextMenu() const
{
    return m_menu;
}

ConfirmDialog *NavigatorPanel::confirmDialog() const
{
    return m_confirm;
}

ConfirmDialog *NavigatorPanel::alertDialog() const
{
    return m_alert;
}

void NavigatorPanel::updateArea()
{
    const bool loading = m_store.loading();
    // The header knows only the base classes of m_refresh and m_spinner. The casts hold because
    // buildHeader() and buildArea() store exactly these types there.
    static_cast<RefreshButton *>(m_refresh)->setSpinning(loading);
    QWidget *page = m_area->widget(2);
    // Existing rows win over loading, so a refresh keeps the tree on screen while the button
    // spins. Only an empty tree gives way to the loading page, or to the empty page once loading
    // is over.
    if (!m_store.treeData().isEmpty())
        page = m_tree;
    else if (loading)
        page = m_spinner;
    // The timer runs only while its page is the chosen one, so a hidden page causes no repaints.
    static_cast<SyncView *>(m_spinner)->setSpinning(page == m_spinner);
    m_area->setCurrentWidget(page);
}

void NavigatorPanel::updateScope()
{
    // Without a user the footer reads "Scope: Guest" with the "profit" tone; only the exact role
    // "admin" turns the dot to "danger".
    const std::optional<User> user = m_auth.user();
    m_scope->setText(QStringLiteral("Scope: ") + (user ? user->role : QStringLiteral("Guest")));
    colourDot(m_scopeDot,
              user && user->role == QLatin1String("admin") ? QStringLiteral("danger") : QStringLiteral("profit"));
}

void NavigatorPanel::onSearch(const QString &text)
{
    // Folds survive edits of the text, so going from "ab" to "abc" keeps a folded branch folded.
    // Emptying the box forgets them, and the next search starts with its branches open.
    if (text.isEmpty())
        m_searchFolded.clear();
    m_proxy->setSearchText(text);
    // Setting or clearing the text changes the rule in shownExpanded() even for rows the proxy
    // neither adds nor removes, so all of them are checked again.
    syncAllExpansion();
}

bool NavigatorPanel::shownExpanded(const QModelIndex &proxyIndex) const
{
    if (m_proxy->searchText().isEmpty())
        return proxyIndex.data(NavigatorTreeModel::ExpandedRole).toBool();
    // The row count is the proxy's, so it counts only children that pass the filter. A branch with
    // two matches opens unless its id was folded; a matching row with no matching children stays
    // closed.
    return m_proxy->rowCount(proxyIndex) > 0 &&
        !m_searchFolded.contains(proxyIndex.data(NavigatorTreeModel::NodeIdRole).toString());
}

// Sets rows first to last under a parent, both ends included, and then everything below them, to
// the state shownExpanded() gives. It only writes to the view, never to the store.
void NavigatorPanel::syncExpansion(const QModelIndex &proxyParent, int first, int last)
{
    for (int row = first; row <= last; ++row) {
        const QModelIndex idx = m_proxy->index(row, 0, proxyParent);
        if (!idx.isValid())
            continue;
        const bool expanded = shownExpanded(idx);
        if (m_tree->isExpanded(idx) != expanded)
            m_tree->setExpanded(idx, expanded);
        // Goes down into closed branches too, so that their inner branches are already right when
        // the outer one is opened.
        const int children = m_proxy->rowCount(idx);
        if (children > 0)
            syncExpansion(idx, 0, children - 1);
    }
}

void NavigatorPanel::syncAllExpansion()
{
    const int roots = m_proxy->rowCount();
    if (roots > 0)
        syncExpansion(QModelIndex(), 0, roots - 1);
}

void NavigatorPanel::onClicked(const QModelIndex &proxyIndex)
{
    // The view works with proxy indexes and the model with its own, so the index has to be mapped
    // before nodeAt().
    const QModelIndex source = m_proxy->mapToSource(proxyIndex);
    const NavigatorNode *node = m_model->nodeAt(source);
    if (!node)
        return;
    // The id is copied because the calls below can change the rows; after them the node is looked
    // up again by id instead of using the old pointer.
    const QString id = node->id;
    if (!m_proxy->searchText().isEmpty()) {
        // While searching, a click folds or opens the branch on screen only.
        if (m_proxy->rowCount(proxyIndex) > 0) {
            // The set and the view are changed together, so a later sync finds them in agreement.
            // The store's own expansion comes back untouched when the search ends.
            const bool fold = m_tree->isExpanded(proxyIndex);
            if (fold)
                m_searchFolded.insert(id);
            else
                m_searchFolded.remove(id);
            m_tree->setExpanded(proxyIndex, !fold);
        }
    } else if (m_model->rowCount(source) > 0) {
        // The view is not touched here; it follows once the model reports the change through the
        // connections in connectView().
        m_store.toggleExpand(id);
    }
    if (const NavigatorNode *full = m_store.node(id))
        m_store.setSelectedNode(*full);
}

void NavigatorPanel::onDoubleClicked(const QModelIndex &proxyIndex)
{
    // The first click of the pair has already gone through onClicked(), so selecting the node is
    // not repeated here.
    const NavigatorNode *node = m_model->nodeAt(m_proxy->mapToSource(proxyIndex));
    if (!node || !node->isClient())
        return;
    m_trading.setSelectedClient(QJsonValue(node->id), node->label);
}

void NavigatorPanel::onContextMenu(const QPoint &viewportPos)
{
    const QModelIndex idx = m_tree->indexAt(viewportPos);
    const NavigatorNode *node = m_model->nodeAt(m_proxy->mapToSource(idx));
    if (!node)
        return;
    // A scroll area reports the menu position relative to its viewport, so the mapping starts from
    // the viewport and not from the tree.
    openMenu(node->id, m_tree->viewport()->mapTo(window(), viewportPos));
}

bool NavigatorPanel::openMenu(const QString &nodeId, const QPoint &windowPos)
{
    const NavigatorNode *node = m_store.node(nodeId);
    if (!node)
        return false;
    if (!m_menu)
        m_menu = new ContextMenu(this);
    QList<ContextMenuEntry> entries = menuEntries(*node);
    // The export entry works on the whole tree and is offered whatever the node is, after the
    // node's own entries.
    TableExportEntry::appendTo(entries, m_tree);
    return m_menu->popup(windowPos, entries);
}

QList<ContextMenuEntry> NavigatorPanel::menuEntries(const NavigatorNode &node)
{
    using A = NavigatorMenuItem::Action;
    const auto allowed = [this](const QString &code) { return m_auth.hasPermission(code); };
    QList<ContextMenuEntry> entries;
    // The menu may outlive the row it was opened on (a refresh replaces the tree): actions work on a copy.
    const NavigatorNode copy = node;
    const bool isRoot = node.type == NavigatorNode::Type::Root;
    // Under the root a new dealer or client gets no parent id; under another node it gets that
    // node's numeric id.
    const std::optional<qint64> parentId = isRoot ? std::nullopt : node.numericId();
    // The actions hold a guarded pointer, so one triggered after the panel is gone does nothing.
    QPointer<NavigatorPanel> self(this);
    for (const NavigatorMenuItem &item : NavigatorMenu::itemsFor(node, allowed)) {
        std::function<void()> action;
        std::optional<Icons::Name> icon;
        switch (item.action) {
        case A::Separator:
            entries.append(ContextMenuEntry::line());
            // Continues with the next item, because a separator must not reach the append after
            // the switch.
            continue;
        case A::AddDealer:
            icon = Icons::Name::Plus;
            action = [self, parentId] {
                // The callbacks are optional and are checked when the entry is chosen, not when
                // the menu is built.
                if (self && self->m_actions.newDealer)
                    self->m_actions.newDealer(parentId, self->savedCallback());
            };
            break;
        case A::AddClient:
            icon = Icons::Name::Plus;
            action = [self, parentId] {
                if (self && self->m_actions.newClient)
                    self->m_actions.newClient(parentId, self->savedCallback());
            };
            break;
        case A::EditDealer:
            icon = Icons::Name::Edit;
            action = [self, copy] {
                if (self && self->m_actions.editDealer)
                    self->m_actions.editDealer(copy, self->savedCallback());
            };
            break;
        case A::EditClient:
            icon = Icons::Name::Edit;
            action = [self, copy] {
                if (self && self->m_actions.editClient)
                    self->m_actions.editClient(copy, self->savedCallback());
            };
            break;
        case A::MoneyTransaction:
            icon = Icons::Name::Wallet;
            action = [self, copy] {
                // The only action that passes the client's id on, since it is the one after which
                // the account's trading data is reloaded too.
                if (self && self->m_actions.clientTransaction)
                    self->m_actions.clientTransaction(copy, self->savedCallback(copy.id));
            };
            break;
        case A::DeleteDealer:
        case A::DeleteClient:
            icon = Icons::Name::Trash;
            action = [self, copy] {
                if (self)
                    self->askDelete(copy);
            };
            break;
        case A::HardDeleteClient:
            icon = Icons::Name::Alert;
            action = [self, copy] {
                if (self)
                    self->askHardDelete(copy);
            };
            break;
        }
        entries.append(ContextMenuEntry::item(item.label, icon, std::move(action), item.danger));
    }
    return entries;
}

NavigatorActions::Saved NavigatorPanel::savedCallback(const QString &clientNodeId)
{
    // The callback holds guarded pointers to the stores and none to the panel, so an editor that
    // saves after the panel has closed still refreshes the tree.
    QPointer<NavigatorStore> store(&m_store);
    QPointer<TradingStore> trading(&m_trading);
    return [store, trading, clientNodeId] {
        if (store)
            store->refresh();
        // The trading store holds one account: reload it only when the transaction was on that account.
        if (trading && !clientNodeId.isEmpty() &&
            NavigatorTreeModel::standsForClient(clientNodeId, trading->selectedClientId()))
            trading->fetchInitialData(TradingStore::cleanId(clientNodeId));
    };
}

// One dialog serves all questions, and m_pendingConfirm holds the action of the latest one; a new
// question replaces an action still waiting.
void NavigatorPanel::ask(const QString &title, const QString &message, std::function<void()> onConfirm)
{
    if (!m_confirm) {
        m_confirm = new ConfirmDialog(this);
        m_confirm->setObjectName(QStringLiteral("navigatorConfirm"));
        connect(m_confirm, &ConfirmDialog::confirmed, this, [this] {
            // The slot is emptied before the action runs, so a second confirmation finds nothing,
            // and an action that asks a new question does not lose it.
            if (auto run = std::exchange(m_pendingConfirm, {}))
                run();
        });
        // Closing without confirming drops the action and the node copy it holds. This relies on
        // confirmed arriving before closed.
        connect(m_confirm, &DialogWindow::closed, this, [this] { m_pendingConfirm = {}; });
    }
    m_pendingConfirm = std::move(onConfirm);
    m_confirm->setAlertOnly(false);
    m_confirm->setCancelLabel(QStringLiteral("Cancel"));
    m_confirm->ask(title, message, ConfirmDialog::Severity::Danger, QStringLiteral("Execute Delete"));
}

// Uses a dialog of its own, so a failure reported late does not overwrite a question that is open
// at that moment.
void NavigatorPanel::alert(const QString &title, const QString &message)
{
    if (!m_alert) {
        m_alert = new ConfirmDialog(this);
        m_alert->setObjectName(QStringLiteral("navigatorAlert"));
        m_alert->setAlertOnly(true);
    }
    m_alert->ask(title, message, ConfirmDialog::Severity::Warning, QStringLiteral("Acknowledge"));
}

void NavigatorPanel::askDelete(const NavigatorNode &node)
{
    QPointer<NavigatorPanel> self(this);
    // The lambda keeps its own copy of the node, since the tree may be reloaded while the question
    // is open.
    ask(NavigatorStore::deleteTitle(node), NavigatorStore::deleteMessage(node), [self, node] {
        self->m_store.deleteNode(node, [self](const NavigatorStore::DeleteOutcome &outcome) {
            // Only a failure is reported here. The panel may have gone by the time the store
            // answers, so it is checked first.
            if (self && !outcome.ok)
                self->alert(QStringLiteral("Operation Restricted"), outcome.errorText);
        });
    });
}

void NavigatorPanel::askHardDelete(const NavigatorNode &node)
{
    QPointer<NavigatorPanel> self(this);
    // Same path as askDelete(), with the store's other texts and its separate call for clients.
    ask(NavigatorStore::hardDeleteTitle(), NavigatorStore::hardDeleteMessage(node), [self, node] {
        self->m_store.hardDeleteClient(node, [self](const NavigatorStore::DeleteOutcome &outcome) {
            if (self && !outcome.ok)
                self->alert(QStringLiteral("Operation Failed"), outcome.errorText);
        });
    });
}
