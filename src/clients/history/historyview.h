#pragma once

// The workspace creates it when the "client-history" bottom tab opens and deletes it when the tab closes:
//     auto *v = new HistoryView(rest, tradingStore, auth, clock, downloadsDir, parent);

#include <QPointer>
#include <QWidget>

class AuthStore;
class ChoiceSwitch;
class Clock;
class ContextMenu;
class DataTable;
class DownloadCard;
class HistoryDelegate;
class HistoryDeleteDialog;
class HistoryExporter;
class HistoryModel;
class HistoryModifyDialog;
class KitButton;
class PanelFrame;
class QDateEdit;
class QLabel;
class Toast;
class RefreshButton;
class RestClient;
class SearchField;
class SelectAllHeader;
class TradingStore;
struct HistoryExportInput;

/// The bottom-panel Account History view: one account's closed positions, orders and ledger entries of a period in
/// one journal with totals, exports, and the staff's corrections and deletions.
class HistoryView : public QWidget
{
    Q_OBJECT
public:
    HistoryView(RestClient &rest, TradingStore &store, AuthStore &auth, const Clock &clock, const QString &downloadsDir,
                QWidget *parent = nullptr);
    ~HistoryView() override;

    HistoryModel *viewModel() const { return m_vm; }
    HistoryExporter *exporter() const { return m_exporter; }
    PanelFrame *panel() const { return m_panel; }
    DataTable *table() const { return m_table; }
    ContextMenu *contextMenu() const { return m_menu; }
    /// The open dialogs; null when none is open.
    HistoryModifyDialog *modifyDialog() const;
    HistoryDeleteDialog *deleteDialog() const;
    ContextMenu *presetMenu() const { return m_presetMenu; }

    /// The context menu of a row at a point of the window.
    void openContextMenu(const QString &key, const QPoint &windowPos);
    void openModify(const QString &key);
    /// The delete dialog for these keys (nothing without HISTORY_DELETE or keys).
    void openDelete(const QStringList &keys);
    void exportCsv();
    void exportPdf();

private:
    void buildActions();
    QWidget *buildBar();
    QWidget *buildTable();
    QWidget *buildFooter();
    void buildOverlays();
    void connectView();
    void openPresetMenu();
    void refresh();
    HistoryExportInput exportInput() const;

    HistoryModel *m_vm = nullptr;
    HistoryExporter *m_exporter = nullptr;
    PanelFrame *m_panel = nullptr;
    ChoiceSwitch *m_mode = nullptr;
    KitButton *m_preset = nullptr;
    QWidget *m_customDates = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    SearchField *m_filter = nullptr;
    KitButton *m_filtersButton = nullptr;
    QWidget *m_bar = nullptr;
    QWidget *m_filtersBar = nullptr;
    ChoiceSwitch *m_entryType = nullptr;
    ChoiceSwitch *m_status = nullptr;
    KitButton *m_exportCsv = nullptr;
    KitButton *m_exportPdf = nullptr;
    RefreshButton *m_refresh = nullptr;
    DataTable *m_table = nullptr;
    SelectAllHeader *m_header = nullptr;
    HistoryDelegate *m_delegate = nullptr;
    QLabel *m_entries = nullptr;
    QLabel *m_net = nullptr;
    QLabel *m_money = nullptr;
    QLabel *m_workspace = nullptr;
    Toast *m_syncError = nullptr;
    DownloadCard *m_download = nullptr;
    ContextMenu *m_menu = nullptr;
    ContextMenu *m_presetMenu = nullptr;
    QPointer<HistoryModifyDialog> m_modify;
    QPointer<HistoryDeleteDialog> m_delete;
};
