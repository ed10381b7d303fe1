#pragma once

// Usage (workspace):
//   new ManualPositionWindow(centralWidget, windows, rest, tradingStore, accountList, sounds, clock, userHolds);
// it shows itself while windows.isManualPositionOpen() and calls closeManualPosition() when closed.

#include "app/manualposition/manualpositionmodel.h"
#include "ui/kit/dialogwindow.h"

class ChoiceSwitch;
class QDateTimeEdit;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class SoundSink;
class SuggestionList;
class WorkspaceWindows;

/// The manual position window: staff book a position for a client at a chosen price and time.
class ManualPositionWindow : public DialogWindow
{
    Q_OBJECT
public:
    /// `userHolds` tells whether the signed-in user holds a permission code (see ManualPositionModel).
    ManualPositionWindow(QWidget *host, WorkspaceWindows &windows, RestClient &rest, TradingStore &store,
                         AccountList &accountList, SoundSink &sounds, const Clock &clock,
                         std::function<bool(const QString &)> userHolds, ManualPositionTimings timings = {},
                         int animationMs = DialogWindow::defaultAnimationMs);

    ManualPositionModel &form() { return *m_form; }

private:
    void followOpenFlag();
    void refresh();
    QWidget *buildContent();
    void addSearchRows(QWidget *content, QGridLayout *grid, int &row);
    void addTradeRows(QWidget *content, QGridLayout *grid, int &row);
    void addEntryRows(QWidget *content, QGridLayout *grid, int &row);
    void buildSuggestionLists();
    void connectFields();

    WorkspaceWindows &m_windows;
    ManualPositionModel *m_form = nullptr;

    QLineEdit *m_account = nullptr;
    QLabel *m_accountId = nullptr;
    SuggestionList *m_accountList = nullptr;
    QList<Client> m_offered;
    QLineEdit *m_instrument = nullptr;
    QLabel *m_instrumentInfo = nullptr;
    SuggestionList *m_instrumentList = nullptr;
    ChoiceSwitch *m_side = nullptr;
    QDoubleSpinBox *m_amount = nullptr;
    ChoiceSwitch *m_unit = nullptr;
    QDoubleSpinBox *m_price = nullptr;
    QLineEdit *m_brokerage = nullptr;
    ChoiceSwitch *m_product = nullptr;
    QDateTimeEdit *m_time = nullptr;
    QLineEdit *m_comment = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_success = nullptr;
};
