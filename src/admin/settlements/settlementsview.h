#pragma once

// Usage (workspace, tab `settlements`): new SettlementsView(rest, auth, navigator, downloadsDir, parent). It follows
// the navigator's selected node; destroy it when the tab closes.

#include "admin/settlements/settlementdetailswindow.h"
#include "admin/settlements/settlementrunwindow.h"
#include "ui/kit/dialogwindow.h"

#include <QPointer>
#include <QWidget>

class AuthStore;
class DataTable;
class DateField;
class DownloadCard;
class KitButton;
class KitTableModel;
class NavigatorStore;
class PanelFrame;
class QLabel;
class QStackedWidget;
class RestClient;
class SettlementsModel;

/// The settlements view: the settlement records of the navigator's dealer or root node between two dates, each in
/// detail with its locked trades, the history CSV, and the settlement run.
class SettlementsView : public QWidget
{
    Q_OBJECT
public:
    /// `navigator` may be null (no node is ever chosen then).
    SettlementsView(RestClient &rest, AuthStore &auth, NavigatorStore *navigator, QString downloadsDir,
                    QWidget *parent = nullptr, int animationMs = DialogWindow::defaultAnimationMs);
    ~SettlementsView() override;

    SettlementsModel *model() const { return m_model; }
    PanelFrame *frame() const { return m_frame; }
    DataTable *table() const { return m_table; }
    KitTableModel *rows() const { return m_rows; }
    SettlementDetailsWindow *details() const { return m_details; }
    SettlementRunWindow *runWindow() const { return m_run; }

    void openDetails(qint64 settlementId);
    void openRun();
    /// Saves the history CSV into the Downloads folder; false while the list is empty or when it failed.
    bool exportCsv();

private:
    void buildActions();
    QWidget *buildBody();
    void refresh();

    RestClient &m_rest;
    NavigatorStore *m_navigator;
    QString m_downloadsDir;
    int m_animationMs;
    bool m_canRun;
    SettlementsModel *m_model;
    PanelFrame *m_frame = nullptr;
    QLabel *m_chip = nullptr;
    DateField *m_from = nullptr;
    DateField *m_to = nullptr;
    KitButton *m_export = nullptr;
    KitButton *m_refresh = nullptr;
    QLabel *m_error = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyText = nullptr;
    DataTable *m_table = nullptr;
    KitTableModel *m_rows = nullptr;
    QLabel *m_total = nullptr;
    DownloadCard *m_download = nullptr;
    QPointer<SettlementDetailsWindow> m_details;
    QPointer<SettlementRunWindow> m_run;
};
