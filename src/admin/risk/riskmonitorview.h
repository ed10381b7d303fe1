#pragma once

// The workspace creates it when the "risk" bottom tab opens and deletes it when the tab closes:
//     new RiskMonitorView(rest, live, auth, clock, parent);
// It loads at once, every 10 s and shortly after each /topic/risk message while it exists.

#include "app/risk/riskmonitormodel.h"
#include "ui/kit/dialogwindow.h"

#include <QWidget>

#include <optional>

class AuthStore;
class Clock;
class ConfirmDialog;
class DataTable;
class LiveChannel;
class LiveDot;
class PanelFrame;
class QLabel;
class RefreshButton;
class RestClient;
class RiskCellDelegate;

/// The Risk Monitor: the positions the backend flags as high-risk with their exposure and P&L, the safe margin,
/// violations and total exposure, and force close of one position for users who may.
class RiskMonitorView : public QWidget
{
    Q_OBJECT
public:
    RiskMonitorView(RestClient &rest, LiveChannel &live, AuthStore &auth, const Clock &clock, QWidget *parent = nullptr,
                    int refreshMs = RiskMonitorModel::refreshIntervalMs,
                    int afterMessageMs = RiskMonitorModel::afterMessageDelayMs,
                    int animationMs = DialogWindow::defaultAnimationMs);
    ~RiskMonitorView() override;

    RiskMonitorModel *viewModel() const { return m_vm; }
    PanelFrame *panel() const { return m_panel; }
    DataTable *table() const { return m_table; }
    ConfirmDialog *confirmDialog() const { return m_confirm; }

    /// The force-close button of a row in the table's viewport; empty when the row or the button is not there.
    QRect forceCloseButtonRect(const QString &rowId) const;
    /// Asks before closing the row's position (what its "Force Close" button does).
    void askForceClose(const QString &rowId);

private:
    void buildActions();
    QWidget *buildTable();
    QWidget *buildFooter();
    void showFailure(const QString &message);
    void refresh();

    RiskMonitorModel *m_vm = nullptr;
    PanelFrame *m_panel = nullptr;
    DataTable *m_table = nullptr;
    RiskCellDelegate *m_delegate = nullptr;
    QLabel *m_lastUpdate = nullptr;
    RefreshButton *m_refresh = nullptr;
    LiveDot *m_liveDot = nullptr;
    QLabel *m_safeMargin = nullptr;
    QLabel *m_violations = nullptr;
    QLabel *m_exposure = nullptr;
    ConfirmDialog *m_confirm = nullptr;
    /// The position the open confirmation is about; none while the dialog shows a failure.
    std::optional<qint64> m_pending;
};
