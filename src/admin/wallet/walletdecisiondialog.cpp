/*
 * Asks for confirmation of the wallet decision held by a WalletQueueModel, with a reason field
 * when it is a rejection. The dialog keeps no decision of its own: typed text goes into the model
 * at once, submitting calls sendDecision, and decisionChanged brings the sending state and error
 * back through showState(). Closing also runs through the model: dismiss() asks it to close the
 * decision, and its decisionClosed signal closes the window, which then deletes itself. Whether it
 * approves or rejects is settled at construction, since the content and footer are built for one
 * of the two.
 */
#include "admin/wallet/walletdecisiondialog.h"

#include "app/wallet/walletqueuemodel.h"
#include "ui/kit/formrows.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

/// The green face of a positive decision ("APPROVE", "CREDIT").
QString approveSheet()
{
    // The disabled colour needs HexArgb, because the plain name() drops the alpha value and would
    // give the full green of the enabled button.
    return QStringLiteral("QPushButton { background: %1; border-color: %1; color: white; font-weight: bold; }"
                          "QPushButton:hover { background: %2; border-color: %2; }"
                          "QPushButton:disabled { background: %3; border-color: %3; color: white; }")
        .arg(Theme::profit().name(), Theme::profitDeep().name(),
             Theme::alpha(Theme::profit(), 140).name(QColor::HexArgb));
}

} // namespace

WalletDecisionDialog::WalletDecisionDialog(QWidget *host, WalletQueueModel &model, int animationMs)
    : DialogWindow(host, animationMs)
    , m_model(model)
{
    setObjectName(QStringLiteral("walletDecisionDialog"));
    // Without a decision in the model the dialog falls back to the approving form and the ID 0.
    const bool approve = !m_model.decision() || m_model.decision()->approve;
    const qint64 id = m_model.decision() ? m_model.decision()->id : 0;
    setTitle(m_model.decisionTitle(approve));
    setSubtitle(QStringLiteral("Transaction ID: #%1").arg(id));
    setDialogWidth(360);
    setContent(buildContent(approve));
    setFooter(buildFooter(approve));
    // Has to follow both build calls: they create m_reason, which exists only for a rejection, and
    // m_decide.
    setInitialFocus(m_reason ? static_cast<QWidget *>(m_reason) : m_decide);

    connect(this, &DialogWindow::submitted, &m_model, &WalletQueueModel::sendDecision);
    // The close mark and Escape drop the decision (and its error line).
    setCloseOnRequest(false);
    connect(this, &DialogWindow::closeRequested, this, &WalletDecisionDialog::dismiss);
    connect(&m_model, &WalletQueueModel::decisionChanged, this, &WalletDecisionDialog::showState);
    connect(&m_model, &WalletQueueModel::decisionClosed, this, [this] { setOpen(false); });
    // The dialog deletes itself once closed, so it has to be created with new, and a caller must
    // not keep a plain pointer to it past that point.
    connect(this, &DialogWindow::closed, this, &QObject::deleteLater);
    // Picks up a sending state or error the model already holds, for which no further signal need
    // come.
    showState();
}

QWidget *WalletDecisionDialog::buildContent(bool approve)
{
    auto *content = new QWidget;
    auto *lay = new QVBoxLayout(content);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(8);
    auto *question = new QLabel(m_model.decisionQuestion(approve), content);
    question->setObjectName(QStringLiteral("walletDecisionQuestion"));
    question->setFont(Theme::font(12, true));
    question->setWordWrap(true);
    lay->addWidget(question);
    auto *note = new QLabel(m_model.decisionNote(), content);
    note->setObjectName(QStringLiteral("walletDecisionNote"));
    note->setProperty("kitRole", QStringLiteral("muted"));
    note->setWordWrap(true);
    lay->addWidget(note);
    if (!approve) {
        m_reason = new QLineEdit(content);
        m_reason->setObjectName(QStringLiteral("walletReasonField"));
        m_reason->setPlaceholderText(m_model.reasonPlaceholder());
        m_reason->setMaxLength(500);
        // Each edit reaches the model at once, so sendDecision needs no text from the dialog.
        // Return takes the same submit() path as the decision button.
        connect(m_reason, &QLineEdit::textChanged, &m_model, &WalletQueueModel::setReason);
        connect(m_reason, &QLineEdit::returnPressed, this, &DialogWindow::submit);
        lay->addWidget(FormRows::labelled(WalletQueueModel::reasonLabel(), m_reason, content));
    }
    m_error = new QLabel(content);
    m_error->setObjectName(QStringLiteral("walletDecisionError"));
    m_error->setProperty("kitRole", QStringLiteral("errorLine"));
    m_error->setWordWrap(true);
    // Stays hidden until showState() passes it the decision's error.
    m_error->hide();
    lay->addWidget(m_error);
    return content;
}

QWidget *WalletDecisionDialog::buildFooter(bool approve)
{
    auto *footer = new QWidget;
    auto *fl = new QHBoxLayout(footer);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(8);
    fl->addStretch(1);
    m_dismiss = new KitButton(QStringLiteral("CANCEL"), KitButton::Variant::Default, footer);
    m_dismiss->setObjectName(QStringLiteral("walletDecisionCancel"));
    connect(m_dismiss, &QPushButton::clicked, this, &WalletDecisionDialog::dismiss);
    fl->addWidget(m_dismiss);
    m_decide = new KitButton(m_model.decisionButton(approve, false),
                             approve ? KitButton::Variant::Primary : KitButton::Variant::Danger, footer);
    m_decide->setObjectName(QStringLiteral("walletDecisionButton"));
    if (approve)
        m_decide->setStyleSheet(approveSheet());
    connect(m_decide, &QPushButton::clicked, this, &DialogWindow::submit);
    fl->addWidget(m_decide);
    return footer;
}

// Shared by the cancel button, the close mark and Escape. With no decision left the model has
// nothing to close, so the window is closed directly.
void WalletDecisionDialog::dismiss()
{
    if (m_model.decision())
        m_model.closeDecision(); // closes this dialog through decisionClosed
    else
        setOpen(false);
}

// Brings the button and the error line in step with the model; it runs once at construction and on
// each decisionChanged.
void WalletDecisionDialog::showState()
{
    const std::optional<WalletQueueModel::Decision> &decision = m_model.decision();
    // Once the decision is gone the last texts stay as they are while the window closes.
    if (!decision)
        return;
    // Compares IDs, so a request running for another transaction does not disable this dialog.
    const bool sending = m_model.sendingId() == decision->id;
    m_decide->setText(m_model.decisionButton(decision->approve, sending));
    m_decide->setEnabled(!sending);
    // Return in the reason field reaches submit() without going through m_decide, so disabling the
    // button alone would not cover it.
    setOkDisabled(sending);
    FormRows::showText(m_error, decision->error);
}
