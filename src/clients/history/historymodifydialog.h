#pragma once

#include "app/history/historyitem.h"
#include "ui/kit/dialogwindow.h"

class ChoiceSwitch;
class HistoryModel;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGridLayout;
class QLabel;
class QLineEdit;

/// The modal correction of one history record (staff with HISTORY_UPDATE): a ledger entry's type and amount, or an
/// order's or closed position's side, quantity and prices; then commission, date and comment for every kind.
class HistoryModifyDialog : public DialogWindow
{
    Q_OBJECT
public:
    HistoryModifyDialog(QWidget *host, HistoryModel &model, const HistoryItem &item);

    const HistoryItem &item() const { return m_item; }
    QLabel *errorLine() const { return m_error; }

private:
    QWidget *buildContent();
    void addLedgerRows(QGridLayout *grid);
    void addTradeRows(QGridLayout *grid);
    void addCommonRows(QGridLayout *grid);
    void submit();

    HistoryModel &m_model;
    HistoryItem m_item;
    QLabel *m_error = nullptr;
    QComboBox *m_type = nullptr;
    QLineEdit *m_amount = nullptr;
    ChoiceSwitch *m_side = nullptr;
    QLineEdit *m_quantity = nullptr;
    QLineEdit *m_price = nullptr;
    QLineEdit *m_exit = nullptr;
    QLineEdit *m_commission = nullptr;
    QCheckBox *m_auto = nullptr;
    QDateTimeEdit *m_date = nullptr;
    QLineEdit *m_comment = nullptr;
};
