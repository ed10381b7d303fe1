/*
 * Declares a dialog that presents a form model and follows an open flag held elsewhere. The model
 * keeps the entered values and the request state, while the window holds pointers to the widgets
 * it has to update. Those are created once by the build and add methods and afterwards changed by
 * refresh(), rebuildLines() and the refusal methods.
 */
#pragma once

// Usage (workspace): new TraderFundsWindow(centralWidget, windows, rest);
// it shows itself while windows.isTraderFundsOpen() with traderFundsType() "DEPOSIT" or "WITHDRAW" and
// calls closeTraderFunds() when closed.

#include "app/traderfunds/traderfundsmodel.h"
#include "ui/kit/dialogwindow.h"

class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QrCodeView;
class QVBoxLayout;
class WorkspaceWindows;

/// The trader funds window: a client's deposit request (with the broker's payment instructions and the UPI
/// payment code) or withdrawal request.
class TraderFundsWindow : public DialogWindow
{
    Q_OBJECT
public:
    TraderFundsWindow(QWidget *host, WorkspaceWindows &windows, RestClient &rest, TraderFundsTimings timings = {},
                      int animationMs = DialogWindow::defaultAnimationMs);

    // The model is created in the constructor with the window as its parent, so the reference is
    // valid as long as the window lives.
    TraderFundsModel &form() { return *m_form; }

private:
    QWidget *buildContent();
    void addAmountRows(QWidget *content, QVBoxLayout *v);
    void addMethodRow(QWidget *content, QVBoxLayout *v);
    QWidget *buildDepositSection(QWidget *content);
    QWidget *buildInstructionBox(QWidget *section);
    QWidget *buildReferenceBlock(QWidget *content);
    QWidget *buildDetailsBlock(QWidget *content);
    void followOpenFlag();
    void refresh();
    void rebuildLines();
    void showRefusal(TraderFundsModel::Field field, const QString &message);
    void clearRefusals();

    WorkspaceWindows &m_windows;
    TraderFundsModel *m_form = nullptr;
    // The request type the form was last opened with; a different type while the window is open
    // restarts the form.
    QString m_shownType;

    // Stays null if the title bar offers no box layout to insert it into.
    QLabel *m_titleIcon = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_success = nullptr;
    QLineEdit *m_amount = nullptr;
    QLabel *m_amountHint = nullptr;
    QList<QPushButton *> m_quick;
    QComboBox *m_method = nullptr;
    QWidget *m_depositSection = nullptr;
    QWidget *m_loading = nullptr;
    QFrame *m_instructionBox = nullptr;
    QLabel *m_payHeading = nullptr;
    QComboBox *m_selector = nullptr;
    QWidget *m_lines = nullptr;
    QGridLayout *m_linesLayout = nullptr;
    // The labels and values of the rows now in m_linesLayout, joined into one string; equal keys
    // let rebuildLines() skip its work.
    QString m_linesKey;
    QWidget *m_qrBlock = nullptr;
    QrCodeView *m_qr = nullptr;
    QLabel *m_qrCaption = nullptr;
    QLabel *m_noInstructions = nullptr;
    QWidget *m_referenceBlock = nullptr;
    QLineEdit *m_reference = nullptr;
    QLabel *m_referenceHint = nullptr;
    QWidget *m_detailsBlock = nullptr;
    QPlainTextEdit *m_details = nullptr;
    QLabel *m_detailsHint = nullptr;
};
