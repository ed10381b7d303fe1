#pragma once

// The workspace creates it when the "closed-summary" bottom tab opens and deletes it when the tab closes:
//     new ClosedSummaryView(rest, clock, downloadsDir, parent);
// It loads the day's closed trades at once; viewModel()->clientChosen reports a double-clicked row's client.

#include "app/summaries/closedsummarymodel.h"

#include <QMap>
#include <QWidget>

class DataTable;
class DownloadCard;
class KitButton;
class PanelFrame;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class RefreshButton;

/// "Account History / Closed Trades": the closed trades of a period with the text, client and P&L range filters,
/// their totals, and the CSV export of the filtered rows into the Downloads folder.
class ClosedSummaryView : public QWidget
{
    Q_OBJECT
public:
    ClosedSummaryView(RestClient &rest, const Clock &clock, QString downloadsDir, QWidget *parent = nullptr);
    ~ClosedSummaryView() override;

    ClosedSummaryModel *viewModel() const { return m_vm; }
    PanelFrame *panel() const { return m_panel; }
    DataTable *table() const { return m_table; }
    DownloadCard *downloadCard() const { return m_download; }

    /// Saves the filtered rows as CSV into the Downloads folder and shows the download card; false when it failed.
    bool exportCsv();

private:
    void buildActions();
    QWidget *buildBody();
    QWidget *buildFilterBar();
    QWidget *buildFooter();
    void refresh();

    ClosedSummaryModel *m_vm = nullptr;
    QString m_downloadsDir;
    PanelFrame *m_panel = nullptr;
    QMap<ClosedSummaryModel::Period, QPushButton *> m_periodButtons;
    QMap<ClosedSummaryModel::Range, QPushButton *> m_rangeButtons;
    KitButton *m_filters = nullptr;
    KitButton *m_export = nullptr;
    RefreshButton *m_refresh = nullptr;
    QWidget *m_filterBar = nullptr;
    QComboBox *m_clients = nullptr;
    QPushButton *m_clear = nullptr;
    QStackedWidget *m_pages = nullptr;
    DataTable *m_table = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_wins = nullptr;
    QLabel *m_losses = nullptr;
    QLabel *m_net = nullptr;
    QLabel *m_profit = nullptr;
    QLabel *m_loss = nullptr;
    QLabel *m_multiFilter = nullptr;
    DownloadCard *m_download = nullptr;
};
