#pragma once

// Usage (workspace, from the navigator's clientTransaction action on a client node):
//   auto *w = new MoneyTransactionWindow(host, rest, clock, NodeRef{node.id, node.label, node.raw.value_or({})},
//                                        saved); // `saved` also reloads the trading store when it is the active client
//   w->setOpen(true);
// The window deletes itself once closed; `onPosted` runs after a successful post, before it closes.

#include "clients/editor/moneytransactionmodel.h"
#include "ui/kit/dialogwindow.h"

#include <functional>

class QButtonGroup;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

/// Posts a credit, debit, deposit, withdrawal or adjustment to one client's balance.
class MoneyTransactionWindow : public DialogWindow
{
    Q_OBJECT
public:
    MoneyTransactionWindow(QWidget *host, RestClient &rest, const Clock &clock, NodeRef client,
                           std::function<void()> onPosted, int animationMs = defaultAnimationMs);

    MoneyTransactionModel *model() const { return m_model; }
    /// The earliest value of the picker: it stands for a cleared field.
    static QDateTime clearedValue();

private:
    QWidget *buildTypes();
    void refresh();

    MoneyTransactionModel *m_model;
    std::function<void()> m_onPosted;
    QLabel *m_error = nullptr;
    QButtonGroup *m_types = nullptr;
    QLineEdit *m_amount = nullptr;
    QPlainTextEdit *m_comment = nullptr;
    QDateTimeEdit *m_date = nullptr;
};
