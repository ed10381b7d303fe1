#pragma once

// The workspace creates the quote board once, for the life of the workspace, in its main area:
//     auto *board = new MarketWatchView(rest, live, quotes, preferences, windows, mainArea);
// A click on a row (or "New Order") opens the New Position ticket through `windows.openTicket(symbol)`.

#include <QPointer>
#include <QWidget>

class ContextMenu;
class FeedBadge;
class KitButton;
class MarketWatchDelegate;
class MarketWatchModel;
class MarketWatchTable;
class PanelFrame;
class PreferencesStorage;
class QLabel;
class QuoteBook;
class RestClient;
class SearchField;
class SymbolSearchPopup;
class WorkspaceWindows;
class LiveChannel;
class QKeyEvent;

/// The quote board: the watchlist with live quotes in a panel, its symbol search, feed badge and footer.
class MarketWatchView : public QWidget
{
    Q_OBJECT
public:
    MarketWatchView(RestClient &rest, LiveChannel &live, QuoteBook &quotes, PreferencesStorage &storage,
                    WorkspaceWindows &windows, QWidget *parent = nullptr, int debounceMs = 300, int flashMs = 600);
    ~MarketWatchView() override;

    MarketWatchModel *model() const { return m_model; }
    PanelFrame *frame() const { return m_frame; }
    MarketWatchTable *table() const { return m_table; }
    SearchField *searchField() const { return m_searchField; }
    FeedBadge *feedBadge() const { return m_badge; }
    /// The result list; created when it first opens.
    SymbolSearchPopup *searchPopup() const;
    /// The row menu; created when it first opens.
    ContextMenu *contextMenu() const;
    /// Opens the row menu of a row at a window position (what a right click does).
    void openContextMenu(int row, const QPoint &windowPos);
    /// The row the keyboard is on (the table's current row), or -1.
    int rowInFocus() const;
    /// Delete on a row: asks, then removes the row's instrument.
    void confirmRemove(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyColumnWidths();
    void updateFooter();
    void updatePopup(bool open);
    bool handleTableKey(QKeyEvent *event);
    bool handleSearchKey(QKeyEvent *event);

    WorkspaceWindows &m_windows;
    MarketWatchModel *m_model = nullptr;
    PanelFrame *m_frame = nullptr;
    SearchField *m_searchField = nullptr;
    FeedBadge *m_badge = nullptr;
    KitButton *m_sync = nullptr;
    MarketWatchTable *m_table = nullptr;
    MarketWatchDelegate *m_delegate = nullptr;
    QLabel *m_symbols = nullptr;
    QLabel *m_lastSync = nullptr;
    QPointer<SymbolSearchPopup> m_popup;
    QPointer<ContextMenu> m_menu;
    bool m_applyingWidths = false;
    bool m_watchingClicks = false;
};
