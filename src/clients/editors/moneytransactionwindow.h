#pragma once

// Usage (workspace, from the navigator's clientTransaction action on a client node):
//   auto *w = new MoneyTransactionWindow(host, rest, clock, NodeRef{node.id, node.label, node.raw.value_or({})},
//                                        saved); // `saved` also reloads the trading store when it is the active client
//   w->setSuccessToast(workspaceToast);          // optional: where the notice of a successful post shows
//   w->setOpen(true);
// The window deletes itself once closed; `onPosted` runs after a successful post, before it closes.

#include "app/editors/moneytransactionmodel.h"
#include "ui/kit/dialogwindow.h"

#include <QPointer>

#include <functional>

class QButtonGroup;
class QDateTimeEdit;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class Toast;

/// Posts a credit, debit, deposit, withdrawal or adjustment to one client's balance, after a review of what is
/// about to be posted.
class MoneyTransactionWindow : public DialogWindow
{
    Q_OBJECT
public:
    MoneyTransactionWindow(QWidget *host, RestClient &rest, const Clock &clock, NodeRef client,
                           std::function<void()> onPosted, int animationMs = defaultAnimationMs);

    MoneyTransactionModel *model() const { return m_model; }
    /// The toast that tells of a successful post; it belongs to the host, not to this window.
    void setSuccessToast(Toast *toast);
    /// The earliest value of the picker: it stands for a cleared field.
    static QDateTime clearedValue();

private:
    QWidget *buildForm();
    QWidget *buildTypes();
    QWidget *buildAmount();
    QWidget *buildDate();
    QWidget *buildReview();
    QLayout *buildReviewHead();
    void holdStepsHeight();
    void showStep();
    void fillReview();
    void refresh();

    MoneyTransactionModel *m_model;
    std::function<void()> m_onPosted;
    QPointer<Toast> m_toast;
    QLabel *m_error = nullptr;
    QStackedWidget *m_steps = nullptr;
    QButtonGroup *m_types = nullptr;
    QLineEdit *m_amount = nullptr;
    QPlainTextEdit *m_comment = nullptr;
    QDateTimeEdit *m_date = nullptr;
    QLabel *m_reviewBadge = nullptr;
    QLabel *m_reviewType = nullptr;
    QLabel *m_reviewEffect = nullptr;
    QLabel *m_reviewAmount = nullptr;
    QLabel *m_reviewWords = nullptr;
    QLabel *m_reviewClient = nullptr;
    QLabel *m_reviewDate = nullptr;
    QLabel *m_reviewComment = nullptr;
};
