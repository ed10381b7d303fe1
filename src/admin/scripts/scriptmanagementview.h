#pragma once

#include <QWidget>

#include <functional>

class ConfirmDialog;
class DataTable;
class KitButton;
class PanelFrame;
class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class RestClient;
class ScriptFormWindow;
class ScriptManagementModel;

/// The bottom-panel Script Management view: the script table by exchange and status, page by page, with limits
/// edited in place, and the actions on one script or the ticked ones. A user without SYMBOL_MANAGE sees it
/// read-only: no editor opens and the actions are hidden.
class ScriptManagementView : public QWidget
{
    Q_OBJECT
public:
    ScriptManagementView(RestClient &rest, bool canManage, QWidget *parent = nullptr);
    ~ScriptManagementView() override;

    ScriptManagementModel *viewModel() const { return m_model; }
    DataTable *table() const { return m_table; }
    /// The in-place editor (hidden while no cell is edited).
    QLineEdit *cellEditor() const { return m_editor; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildBody();
    QWidget *buildNavigator();
    QWidget *buildPager();
    QWidget *buildFooter();
    void fillNavigator();
    void showState();
    void showEditor();
    void cellClicked(const QModelIndex &index);
    void ask(const QString &title, const QString &text, int severity, std::function<void()> action);
    void alert(const QString &title, const QString &text, int severity);
    void openForm(bool clone);

    ScriptManagementModel *m_model;
    PanelFrame *m_panel = nullptr;
    QTreeWidget *m_navigator = nullptr;
    QLabel *m_count = nullptr;
    QComboBox *m_pageSize = nullptr;
    KitButton *m_previous = nullptr;
    KitButton *m_next = nullptr;
    QLabel *m_pager = nullptr;
    DataTable *m_table = nullptr;
    QLineEdit *m_editor = nullptr;
    // The footer: single actions, or the bulk bar while rows are ticked.
    QWidget *m_single = nullptr;
    QWidget *m_bulk = nullptr;
    KitButton *m_clone = nullptr;
    KitButton *m_remove = nullptr;
    KitButton *m_deactivate = nullptr;
    KitButton *m_bulkStatus = nullptr;
    QList<QLineEdit *> m_bulkFields;
    KitButton *m_set = nullptr;
    KitButton *m_bulkDelete = nullptr;
    ConfirmDialog *m_confirm = nullptr;
    std::function<void()> m_onConfirm;
    ScriptFormWindow *m_form = nullptr;
};
