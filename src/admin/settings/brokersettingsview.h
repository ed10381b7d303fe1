#pragma once

// The workspace creates it when the "settings" bottom tab opens and deletes it when the tab closes:
//     new BrokerSettingsView(rest, auth, parent);
// It loads at once; every write asks the model, which sends nothing for a user without SETTINGS_MANAGE.

#include "ui/kit/dialogwindow.h"

#include <QWidget>

#include <functional>

class AuthStore;
class BrokerSettingsModel;
class ConfirmDialog;
class DateField;
class KitButton;
class PanelFrame;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;
class RefreshButton;
class RestClient;
class ToggleSwitch;

/// The broker settings view ("Broker Configuration"): emergency control, MIS square-off, snapshots, exchange timers
/// with session overrides, engine metadata and the ticker's running notifications; two columns when wide.
class BrokerSettingsView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int twoColumnWidth = 900;

    BrokerSettingsView(RestClient &rest, AuthStore &auth, QWidget *parent = nullptr,
                       int animationMs = DialogWindow::defaultAnimationMs);
    ~BrokerSettingsView() override;

    BrokerSettingsModel *viewModel() const { return m_vm; }
    PanelFrame *panel() const { return m_panel; }
    ConfirmDialog *confirmDialog() const { return m_confirm; }
    bool twoColumns() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildContent();
    QWidget *buildFooter();
    QWidget *buildEmergency();
    QWidget *buildSquareOff();
    QWidget *buildSnapshot();
    QWidget *buildTimers();
    QWidget *buildOverrides();
    QWidget *buildMetadata();
    QWidget *buildNotifications();
    void ask(const QString &title, const QString &message, bool danger, std::function<void()> action);
    void showAlert(const QString &title, const QString &message);
    void refresh();
    void refreshRuns();
    void refreshSnapshotButtons();
    void refreshOverrides();
    void refreshNotifications();
    void refreshFields();

    BrokerSettingsModel *m_vm = nullptr;
    PanelFrame *m_panel = nullptr;
    RefreshButton *m_refresh = nullptr;
    QStackedWidget *m_stack = nullptr;
    QBoxLayout *m_columns = nullptr;
    ConfirmDialog *m_confirm = nullptr;
    std::function<void()> m_pending;

    QLabel *m_statusBadge = nullptr;
    KitButton *m_killSwitch = nullptr;
    QLineEdit *m_leverage = nullptr;
    QLineEdit *m_stale = nullptr;
    KitButton *m_applyRisk = nullptr;
    QList<KitButton *> m_squareOffButtons;
    QVBoxLayout *m_runs = nullptr;
    QWidget *m_snapshotButtons = nullptr;
    QLabel *m_snapshotMessage = nullptr;
    ToggleSwitch *m_weekend = nullptr;
    QList<QLineEdit *> m_timeFields;
    QComboBox *m_overrideExchange = nullptr;
    DateField *m_overrideDate = nullptr;
    QLineEdit *m_overrideStart = nullptr;
    QLineEdit *m_overrideEnd = nullptr;
    QCheckBox *m_overrideHoliday = nullptr;
    KitButton *m_addOverride = nullptr;
    QVBoxLayout *m_overrideList = nullptr;
    QLineEdit *m_notifContent = nullptr;
    QLineEdit *m_notifPriority = nullptr;
    KitButton *m_notifSave = nullptr;
    KitButton *m_notifCancel = nullptr;
    QVBoxLayout *m_notifList = nullptr;
    KitButton *m_sync = nullptr;
};
