#pragma once

// The workspace creates it when the "reports" bottom tab opens and deletes it when the tab closes:
//     new ReportsView(rest, clock, navigator, trading, downloadsDir, parent)
// `navigator` may be null (the user has no navigator): the dealer list then holds only "ALL NODES" and a
// double-click on a row does nothing.

#include <QPointer>
#include <QWidget>

#include "admin/reports/reportconfigdialog.h"

class Clock;
class ContextMenu;
class DataTable;
class DownloadCard;
class KitButton;
class NavigatorStore;
class PanelFrame;
class QLabel;
class QStackedWidget;
class RefreshButton;
class ReportCellDelegate;
class ReportsModel;
class RestClient;
class TradingStore;

/// The bottom-panel Reports view: a right-click chooses one of five server-side reports, a dialog collects its
/// filters, and the table shows the rows, searchable, with a CSV export and a double-click that opens the row's
/// user in the navigator.
class ReportsView : public QWidget
{
    Q_OBJECT
public:
    ReportsView(RestClient &rest, const Clock &clock, NavigatorStore *navigator, TradingStore &trading,
                QString downloadsDir, QWidget *parent = nullptr, int animationMs = DialogWindow::defaultAnimationMs);

    ReportsModel *viewModel() const { return m_model; }
    PanelFrame *panel() const { return m_panel; }
    DataTable *table() const { return m_table; }
    ContextMenu *menu() const { return m_menu; }
    ReportConfigDialog *configDialog() const { return m_dialog; }
    DownloadCard *downloadCard() const { return m_download; }

    /// Opens the menu at a position in the window's coordinates.
    void openMenu(const QPoint &windowPos);
    /// Opens the configuration dialog on the current configuration.
    void openConfiguration();
    /// Saves the CSV of the filtered rows into the Downloads folder and shows the card; false when there is
    /// nothing to export or the file could not be written.
    bool exportCsv();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildActions();
    QWidget *buildBody();
    QWidget *buildFooter();
    void chooseType(int type);
    void openRow(const QString &rowId);
    void refresh();

    ReportsModel *m_model;
    NavigatorStore *m_navigator;
    TradingStore &m_trading;
    QString m_downloadsDir;
    int m_animationMs;
    PanelFrame *m_panel = nullptr;
    KitButton *m_reconfigure = nullptr;
    RefreshButton *m_refresh = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_hint = nullptr;
    DataTable *m_table = nullptr;
    ReportCellDelegate *m_delegate = nullptr;
    QLabel *m_footer = nullptr;
    ContextMenu *m_menu = nullptr;
    QPointer<ReportConfigDialog> m_dialog;
    DownloadCard *m_download = nullptr;
};
