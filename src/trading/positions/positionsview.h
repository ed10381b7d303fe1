#pragma once

// The workspace creates it when the "positions" bottom tab opens and deletes it when the tab closes:
//     new PositionsView(rest, tradingStore, auth, sounds, parent);

#include <QWidget>

class AuthStore;
class ConfirmDialog;
class ContextMenu;
class DataTable;
class KitButton;
class PanelFrame;
class PositionsDelegate;
class PositionsModel;
class QLabel;
class QStackedWidget;
class QTimer;
class RefreshButton;
class RestClient;
class SearchField;
class SelectAllHeader;
class SoundSink;
class Toast;
class TradingStore;

/// The bottom-panel view of the account's open positions with live P&L, closing one at a time or in bulk.
class PositionsView : public QWidget
{
    Q_OBJECT
public:
    PositionsView(RestClient &rest, TradingStore &store, AuthStore &auth, SoundSink &sounds, QWidget *parent = nullptr,
                  int toastMs = 3500);
    ~PositionsView() override;

    PositionsModel *viewModel() const { return m_vm; }
    PanelFrame *panel() const { return m_panel; }
    DataTable *table() const { return m_table; }
    SelectAllHeader *header() const { return m_header; }
    ContextMenu *contextMenu() const { return m_menu; }
    ConfirmDialog *confirmDialog() const { return m_confirm; }
    Toast *toast() const { return m_toast; }
    /// The label shown instead of the table while the view has no account.
    QLabel *hintLabel() const { return m_hint; }

    /// Opens the context menu of a row at a window position (what a right click does).
    void openContextMenu(const QString &rowKey, const QPoint &windowPos);
    /// Opens the bulk-close confirmation (what "Close Selected" does).
    void askBulkClose();

private:
    void buildActions();
    QWidget *buildTable();
    QWidget *buildFooter();
    void buildOverlays(int toastMs);
    void connectView(TradingStore &store);
    void refresh();

    PositionsModel *m_vm = nullptr;
    PanelFrame *m_panel = nullptr;
    QStackedWidget *m_stack = nullptr;
    DataTable *m_table = nullptr;
    SelectAllHeader *m_header = nullptr;
    PositionsDelegate *m_delegate = nullptr;
    QLabel *m_hint = nullptr;
    SearchField *m_filter = nullptr;
    KitButton *m_closeSelected = nullptr;
    RefreshButton *m_refresh = nullptr;
    QWidget *m_footer = nullptr;
    QLabel *m_openCount = nullptr;
    QLabel *m_totalPnl = nullptr;
    ContextMenu *m_menu = nullptr;
    ConfirmDialog *m_confirm = nullptr;
    Toast *m_toast = nullptr;
    QTimer *m_pulse = nullptr;
    qreal m_pulsePhase = 0.0;
};
