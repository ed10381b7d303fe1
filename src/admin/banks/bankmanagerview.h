#pragma once

// The workspace creates it when the "bank-manager" bottom tab opens and deletes it when the tab closes:
//
//     auto *view = new BankManagerView(rest, parent); // loads the gateways at once

#include "admin/banks/gatewaycelldelegate.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class BankManagerModel;
class ConfirmDialog;
class ContextMenu;
class DataTable;
class GatewayFormWindow;
class PanelFrame;
class QLabel;
class QTimer;
class RefreshButton;
class RestClient;

/// The Bank Manager view: the broker's bank accounts and UPI ids offered to clients for deposits, with adding,
/// editing, enabling or disabling and deleting them.
class BankManagerView : public QWidget
{
    Q_OBJECT
public:
    /// `animationMs`: the dialogs' fade.
    explicit BankManagerView(RestClient &rest, QWidget *parent = nullptr, int animationMs = 160);
    ~BankManagerView() override;

    BankManagerModel *model() const { return m_model; }
    PanelFrame *panel() const { return m_panel; }
    DataTable *table() const { return m_table; }
    GatewayCellDelegate *delegate() const { return m_delegate; }
    ContextMenu *contextMenu() const { return m_menu; }
    ConfirmDialog *confirmDialog() const { return m_confirm; }
    /// The open gateway form; null when none is open.
    GatewayFormWindow *form() const;

    /// The form, empty for a new gateway or filled from a listed one.
    void openForm(std::optional<qint64> gatewayId);
    void askToggle(qint64 gatewayId);
    void askDelete(qint64 gatewayId);
    /// The context menu of a row at a point of the window.
    void openContextMenu(const QString &rowId, const QPoint &windowPos);
    /// Where a row's action button is drawn, in the table's viewport; empty when the row is not shown.
    QRect actionButtonRect(qint64 gatewayId, GatewayCellDelegate::Action action) const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildContent();
    QWidget *buildFooter();
    void showState();
    void trigger(qint64 gatewayId, GatewayCellDelegate::Action action);
    void alert(const QString &title, const QString &message);
    void animate();

    RestClient &m_rest;
    BankManagerModel *m_model = nullptr;
    int m_animationMs;
    PanelFrame *m_panel = nullptr;
    DataTable *m_table = nullptr;
    GatewayCellDelegate *m_delegate = nullptr;
    QLabel *m_gateways = nullptr;
    QLabel *m_banks = nullptr;
    QLabel *m_upi = nullptr;
    RefreshButton *m_refresh = nullptr;
    QTimer *m_animation = nullptr;
    ContextMenu *m_menu = nullptr;
    ConfirmDialog *m_confirm = nullptr;
    /// What the open confirmation does when confirmed; empty while it shows an alert.
    std::function<void()> m_onConfirm;
    QPointer<GatewayFormWindow> m_form;
    QStringList m_tabLabels;
};
