/*
 * Builds the quote board panel and joins its widgets to the watchlist model, which holds the rows,
 * the symbol search, the feed state and the column widths. User actions go to the model or to the
 * workspace windows, and the model's signals bring the results back into the table, badge, footer
 * and popup. Rows can move at any time, so actions that run later keep an instrument token and
 * look the row up again. One event filter serves the table's keys, the search field's keys and
 * focus, and, while the results are open, mouse presses anywhere in the application.
 */
#include "trading/marketwatch/marketwatchview.h"

#include "app/marketwatch/marketwatchcolumns.h"
#include "app/marketwatch/marketwatchmodel.h"
#include "app/marketwatch/marketwatchtablemodel.h"
#include "app/trading/symbolsearch.h"
#include "app/workspace/keymap.h"
#include "app/workspace/workspacewindows.h"
#include "trading/marketwatch/feedbadge.h"
#include "trading/marketwatch/marketwatchdelegate.h"
#include "trading/marketwatch/marketwatchtable.h"
#include "trading/marketwatch/symbolsearchpopup.h"
#include "ui/kit/confirmdialog.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/searchfield.h"
#include "ui/kit/tableexportentry.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kRowHeight = 34; // two lines in the Script cell

QLabel *footerLabel(const QString &text, const QString &name)
{
    auto *l = new QLabel(text);
    l->setObjectName(name);
    return l;
}
} // namespace

MarketWatchView::MarketWatchView(RestClient &rest, LiveChannel &live, QuoteBook &quotes, PreferencesStorage &storage,
                                 WorkspaceWindows &windows, QWidget *parent, int debounceMs, int flashMs)
    : QWidget(parent)
    , m_windows(windows)
    , m_model(new MarketWatchModel(rest, live, quotes, storage, debounceMs, flashMs, this))
{
    setObjectName(QStringLiteral("marketWatch"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_frame = new PanelFrame(this);
    m_frame->setObjectName(QStringLiteral("marketWatchPanel"));
    m_frame->setTitle(QStringLiteral("Market Watch"));
    m_frame->setSubtitle(QStringLiteral("Real-time Financial Instruments Monitor"));
    m_frame->setMaximizable(true);
    layout->addWidget(m_frame);

    m_searchField = new SearchField;
    m_searchField->setObjectName(QStringLiteral("marketWatchSearch"));
    m_searchField->setPlaceholderText(QStringLiteral("Search Symbol..."));
    QFont upper = m_searchField->font();
    upper.setCapitalization(QFont::AllUppercase); // shown in capitals, sent as typed
    m_searchField->setFont(upper);
    m_searchField->setFixedWidth(190);
    m_searchField->installEventFilter(this);
    m_frame->addAction(m_searchField);

    m_badge = new FeedBadge;
    // The state at start is read directly, here and for the table's loading flag below; the
    // signals connected later tell only of changes.
    m_badge->setFeed(m_model->feedState());
    m_frame->addAction(m_badge);

    m_sync = m_frame->addActionButton(QStringLiteral("Sync Watchlist"), Icons::Name::Refresh);
    m_sync->setObjectName(QStringLiteral("marketWatchSync"));

    m_table = new MarketWatchTable;
    m_table->installEventFilter(this);
    m_table->setModel(m_model->table());
    // Takes the same model as the table, because the delegate reads cells by the view's row
    // numbers.
    m_delegate = new MarketWatchDelegate(m_table, m_model->table());
    m_table->setItemDelegate(m_delegate);
    m_table->setUniformRowHeight(kRowHeight);
    m_table->setEmptyMessage(QStringLiteral("Your Watchlist is Empty"));
    m_table->setLoading(m_model->isLoading());
    QHeaderView *header = m_table->horizontalHeader();
    // A double-click on a heading's edge returns the column to its automatic width (not to its contents).
    QObject::disconnect(header, &QHeaderView::sectionHandleDoubleClicked, m_table, &QTableView::resizeColumnToContents);
    // Qt matches connections made by member pointer and by signature string separately. Both forms
    // are tried, and the one that finds no connection does nothing.
    QObject::disconnect(header, SIGNAL(sectionHandleDoubleClicked(int)), m_table, SLOT(resizeColumnToContents(int)));
    connect(header, &QHeaderView::sectionHandleDoubleClicked, this,
            [this](int column) { m_model->resetColumnWidth(column); });
    // The header sends this for widths set by code as well. The flag keeps the widths applied by
    // applyColumnWidths() from being stored as the user's own.
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (!m_applyingWidths)
            m_model->setUserColumnWidth(column, size);
    });
    m_frame->setContent(m_table);
    // Tab from the search goes along the title row and into the rows, as the panel reads.
    setTabOrder(m_searchField, m_sync);
    setTabOrder(m_sync, m_frame->maximizeButton());
    setTabOrder(m_frame->maximizeButton(), m_table);

    auto *footer = new QWidget;
    auto *fl = new QHBoxLayout(footer);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(18);
    m_symbols = footerLabel(m_model->symbolsText(), QStringLiteral("marketWatchSymbols"));
    m_lastSync = footerLabel(QString(), QStringLiteral("marketWatchLastSync"));
    fl->addWidget(m_symbols);
    fl->addWidget(m_lastSync);
    fl->addStretch(1);
    fl->addWidget(footerLabel(QStringLiteral("L: Click to Trade"), QStringLiteral("marketWatchHintClick")));
    fl->addWidget(footerLabel(QStringLiteral("R: Context Menu"), QStringLiteral("marketWatchHintMenu")));
    m_frame->setFooter(footer);

    SymbolSearch *search = m_model->search();
    connect(m_searchField, &QLineEdit::textChanged, search, &SymbolSearch::setText);
    connect(search, &SymbolSearch::cleared, this, [this] {
        // With signals on, clearing the field would send textChanged back into the search that has
        // just been cleared.
        const QSignalBlocker blocker(m_searchField);
        m_searchField->clear();
    });
    connect(search, &SymbolSearch::openChanged, this, &MarketWatchView::updatePopup);
    connect(m_sync, &QPushButton::clicked, m_model, &MarketWatchModel::loadWatchlist);
    connect(m_model, &MarketWatchModel::ticketRequested, &windows, &WorkspaceWindows::openTicket);
    connect(&m_model->feedState(), &FeedState::changed, m_badge, [this] { m_badge->setFeed(m_model->feedState()); });
    connect(m_model, &MarketWatchModel::loadingChanged, m_table, &DataTable::setLoading);
    connect(m_model, &MarketWatchModel::columnWidthsChanged, this, &MarketWatchView::applyColumnWidths);
    connect(m_model, &MarketWatchModel::watchlistChanged, this, [this] {
        updateFooter();
        // A hidden popup needs no refresh here, as updatePopup() refreshes it each time it opens.
        if (m_popup && m_popup->isVisible())
            m_popup->refresh();
    });
    connect(m_model, &MarketWatchModel::lastSyncChanged, this, &MarketWatchView::updateFooter);
    // The table names the row by its token, which is turned into a row number only at the click.
    connect(m_table, &DataTable::rowClicked, this,
            [this](const QString &token) { m_model->openTicket(m_model->table()->rowOfToken(token.toLongLong())); });
    connect(m_table, &DataTable::rowRightClicked, this, [this](const QString &token, const QPoint &windowPos) {
        openContextMenu(m_model->table()->rowOfToken(token.toLongLong()), windowPos);
    });
    // The view doesn't touch the order itself; `to` already counts the dragged row as taken out,
    // as the table emits it.
    connect(m_table, &MarketWatchTable::rowMoveRequested, m_model, &MarketWatchModel::moveItem);

    // Ctrl+F from anywhere in the window: the symbol search. Owned by the field, so it also works while the panel
    // is maximised over the window (the layer lets through only what lies on it).
    for (const KeyBinding &b : KeyMap::bindingsOf(KeyAction::FocusSymbolSearch)) {
        auto *focusSearch = new QShortcut(QKeySequence(b.key), m_searchField);
        connect(focusSearch, &QShortcut::activated, this, [this] {
            m_searchField->setFocus(Qt::ShortcutFocusReason);
            m_searchField->selectAll();
        });
    }

    applyColumnWidths();
    updateFooter();
}

// Both pointers are QPointers, so if the window or a parent has already destroyed the popup or
// menu they read null and the delete does nothing.
MarketWatchView::~MarketWatchView()
{
    if (m_watchingClicks)
        qApp->removeEventFilter(this);
    delete m_popup; // it lives in the window, not in this view
    delete m_menu;
}

SymbolSearchPopup *MarketWatchView::searchPopup() const
{
    return m_popup;
}

ContextMenu *MarketWatchView::contextMenu() const
{
    return m_menu;
}

void MarketWatchView::applyColumnWidths()
{
    // setColumnWidth() emits sectionResized before it returns, so the flag has to be up for the
    // whole loop and down again right after it.
    m_applyingWidths = true;
    for (int c = 0; c < MarketWatchColumns::Count; ++c) {
        const int w = m_model->columnWidth(c);
        if (m_table->columnWidth(c) != w)
            m_table->setColumnWidth(c, w);
    }
    m_applyingWidths = false;
}

void MarketWatchView::updateFooter()
{
    m_symbols->setText(m_model->symbolsText());
    const QString sync = m_model->lastSyncText();
    m_lastSync->setText(sync);
    // An empty text hides the label, so that it takes no place or spacing in the footer.
    m_lastSync->setVisible(!sync.isEmpty());
}

void MarketWatchView::updatePopup(bool open)
{
    if (open) {
        if (!m_popup) {
            // Created at the first opening rather than in the constructor, because window() gives
            // the right parent only once the view sits in its final window. The callback lets the
            // popup ask whether a symbol is already on the watchlist.
            m_popup = new SymbolSearchPopup(
                m_model->search(),
                [this](const Symbol &s) { return m_model->contains(QString::number(s.instrumentToken)); }, window());
            connect(m_popup, &SymbolSearchPopup::chosen, m_model, &MarketWatchModel::addInstrument);
        }
        m_popup->refresh();
        m_popup->showUnder(m_searchField);
        if (!m_watchingClicks) {
            // An application-wide filter sees every event of the program, so it is installed only
            // while the list is open. The flag pairs each install with one removal and also
            // switches on the click check in eventFilter().
            qApp->installEventFilter(this);
            m_watchingClicks = true;
        }
        return;
    }
    if (m_popup)
        m_popup->hide();
    if (m_watchingClicks) {
        qApp->removeEventFilter(this);
        m_watchingClicks = false;
    }
}

int MarketWatchView::rowInFocus() const
{
    const int row = m_table->currentIndex().row();
    // An invalid current index has row -1. The upper bound guards the callers, which use the
    // result as a watchlist index.
    return row >= 0 && row < m_model->watchlist().size() ? row : -1;
}

void MarketWatchView::confirmRemove(int row)
{
    if (row < 0 || row >= m_model->watchlist().size())
        return;
    // The token is kept, not the row: the list may be reordered or reloaded while the question is
    // open, and the row number could then mean another instrument.
    const QString token = m_model->watchlist().at(row).instrumentToken;
    auto *confirm = new ConfirmDialog(this);
    confirm->setObjectName(QStringLiteral("marketWatchRemoveConfirm"));
    connect(confirm, &ConfirmDialog::confirmed, m_model, [this, token] { m_model->removeInstrument(token); });
    // Each question gets its own dialog, which deletes itself once closed, whatever the answer;
    // otherwise they would pile up under this view.
    connect(confirm, &DialogWindow::closed, confirm, &QObject::deleteLater);
    confirm->ask(QStringLiteral("Remove Script"),
                 QStringLiteral("Remove %1 from the watchlist?").arg(m_model->symbolAt(row).displayName()),
                 ConfirmDialog::Severity::Danger, QStringLiteral("Remove"));
}

bool MarketWatchView::handleTableKey(QKeyEvent *event)
{
    const auto b = KeyMap::find(KeyContext::MarketWatch, event->keyCombination());
    const int row = rowInFocus();
    // The lookup can return a binding of another context. Such keys, and all keys without a
    // current row, are left to the table and the workspace.
    if (!b || b->context != KeyContext::MarketWatch || row < 0)
        return false;
    switch (b->action) {
    case KeyAction::BuyTicket:
    case KeyAction::SellTicket:
        m_windows.openTicketForSide(m_model->symbolAt(row),
                                    b->action == KeyAction::SellTicket ? QStringLiteral("SELL")
                                                                       : QStringLiteral("BUY"));
        return true;
    case KeyAction::OpenTicketForRow:
        m_model->openTicket(row);
        return true;
    case KeyAction::RemoveRow:
        confirmRemove(row);
        return true;
    default:
        return false; // the arrows move the table's own current row
    }
}

bool MarketWatchView::handleSearchKey(QKeyEvent *event)
{
    const auto b = KeyMap::find(KeyContext::SymbolSearch, event->keyCombination());
    // As in handleTableKey(), a binding from another context isn't taken here, so ordinary typing
    // reaches the field.
    if (!b || b->context != KeyContext::SymbolSearch)
        return false;
    const bool listed = m_popup && m_popup->isVisible();
    switch (b->action) {
    case KeyAction::PreviousResult:
    case KeyAction::NextResult:
        if (listed)
            m_popup->moveHighlight(b->action == KeyAction::NextResult ? 1 : -1);
        // While no list is shown the arrow keys aren't consumed and keep their usual meaning in
        // the field.
        return listed;
    case KeyAction::ChooseResult:
        return listed && m_popup->chooseHighlighted();
    case KeyAction::CloseResults:
        // Read `listed` before this call: closing can hide the popup, and the return value must
        // tell how things stood when the key was pressed.
        m_model->search()->close();
        return listed; // a closed list lets Escape go on (out of a maximised panel)
    default:
        return false;
    }
}

bool MarketWatchView::eventFilter(QObject *watched, QEvent *event)
{
    // While the application filter is on, events of the table and the field pass through here
    // twice, first for the application and then for the widget, unless the first pass returns
    // true. Code added here has to bear that.
    if (watched == m_table && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // F1/F2 on a row are the row's: the workspace's shortcuts for them open the ticket empty.
        if (event->type() == QEvent::ShortcutOverride) {
            const auto b = KeyMap::find(KeyContext::MarketWatch, ke->keyCombination());
            if (b && b->context == KeyContext::MarketWatch && rowInFocus() >= 0) {
                // Accepting a ShortcutOverride tells Qt not to run a shortcut for this key. The
                // key then arrives as an ordinary KeyPress, which handleTableKey() acts on.
                event->accept();
                return true;
            }
        } else if (handleTableKey(ke)) {
            return true;
        }
    }
    if (watched == m_searchField) {
        // Focus only reopens the search and isn't consumed, so the field still handles its own
        // FocusIn below.
        if (event->type() == QEvent::FocusIn)
            m_model->search()->reopen();
        else if (event->type() == QEvent::KeyPress && handleSearchKey(static_cast<QKeyEvent *>(event)))
            return true;
    }
    // The application filter also sees objects that aren't widgets, such as native window objects,
    // so the type is checked before the cast.
    if (m_watchingClicks && event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        const bool inside = w == m_searchField || m_searchField->isAncestorOf(w) ||
            (m_popup && (w == m_popup || m_popup->isAncestorOf(w)));
        // The press itself goes on to its target: a click on a row both closes the results and
        // reaches the table.
        if (!inside)
            m_model->search()->close();
    }
    return QWidget::eventFilter(watched, event);
}

void MarketWatchView::openContextMenu(int row, const QPoint &windowPos)
{
    if (row < 0 || row >= m_model->watchlist().size())
        return;
    // The entries capture the token, since the row may have moved by the time one is chosen.
    const QString token = m_model->watchlist().at(row).instrumentToken;
    // One menu object is reused, but its entries are built anew at each opening because they
    // belong to the clicked row.
    if (!m_menu) {
        m_menu = new ContextMenu(this);
        m_menu->setObjectName(QStringLiteral("marketWatchContextMenu"));
    }
    QList<ContextMenuEntry> entries;
    entries << ContextMenuEntry::line();
    entries << ContextMenuEntry::item(QStringLiteral("New Order"), Icons::Name::Order, [this, token] {
        m_model->openTicket(m_model->table()->rowOfToken(token.toLongLong()));
    });
    ContextMenuEntry chart = ContextMenuEntry::item(QStringLiteral("Chart"), Icons::Name::Chart, {});
    chart.visible = false;
    entries << chart;
    ContextMenuEntry properties = ContextMenuEntry::item(QStringLiteral("Properties"), Icons::Name::Properties, {});
    properties.visible = false;
    entries << properties;
    // Removes at once; only the keyboard's way through confirmRemove() asks first.
    entries << ContextMenuEntry::item(
        QStringLiteral("Remove Script"), Icons::Name::Trash, [this, token] { m_model->removeInstrument(token); }, true);
    TableExportEntry::appendTo(entries, m_table);
    m_menu->popup(windowPos, entries);
}
