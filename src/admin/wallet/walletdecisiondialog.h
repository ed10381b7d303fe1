#pragma once

#include "ui/kit/dialogwindow.h"

class KitButton;
class QLabel;
class QLineEdit;
class WalletQueueModel;

/// The approve or reject dialog of an approval queue: the question, the note, the reason of a rejection, the error
/// line of a refused decision, and its own footer ("CANCEL" and the decision button). It shows the queue model's
/// open decision and deletes itself once closed.
class WalletDecisionDialog : public DialogWindow
{
    Q_OBJECT
public:
    WalletDecisionDialog(QWidget *host, WalletQueueModel &model, int animationMs = defaultAnimationMs);

    KitButton *decisionButton() const { return m_decide; }
    KitButton *dismissButton() const { return m_dismiss; }
    /// Null for an approval.
    QLineEdit *reasonField() const { return m_reason; }
    QLabel *errorLabel() const { return m_error; }

private:
    QWidget *buildContent(bool approve);
    QWidget *buildFooter(bool approve);
    void showState();
    void dismiss();

    WalletQueueModel &m_model;
    QLineEdit *m_reason = nullptr;
    QLabel *m_error = nullptr;
    KitButton *m_decide = nullptr;
    KitButton *m_dismiss = nullptr;
};
