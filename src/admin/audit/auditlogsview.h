#pragma once

// The workspace creates it when the "audit" bottom tab opens and deletes it when the tab closes:
//     auto *v = new AuditLogsView(rest, parent);

#include <QWidget>

class AuditModel;
class DataTable;
class PanelFrame;
class QComboBox;
class QLabel;
class RefreshButton;
class RestClient;

/// The bottom-panel Audit Logs view: the backend's journal of what users and the system did, with a text filter and
/// an action-type filter. It only reads.
class AuditLogsView : public QWidget
{
    Q_OBJECT
public:
    explicit AuditLogsView(RestClient &rest, QWidget *parent = nullptr);

    AuditModel *viewModel() const { return m_model; }
    PanelFrame *panel() const { return m_panel; }
    DataTable *table() const { return m_table; }
    QComboBox *typeFilter() const { return m_type; }
    RefreshButton *refreshButton() const { return m_refresh; }
    QLabel *footerLabel() const { return m_footer; }

private:
    void buildActions();
    QWidget *buildFooter();
    void refresh();

    AuditModel *m_model = nullptr;
    PanelFrame *m_panel = nullptr;
    QComboBox *m_type = nullptr;
    RefreshButton *m_refresh = nullptr;
    DataTable *m_table = nullptr;
    QLabel *m_footer = nullptr;
};
