/*
 * Asks for a reason and has the model delete the given records. OK and Enter in the reason box
 * both end in submit(), which shows the model's refusal or marks the button busy. The model
 * answers later through deleteFinished: success closes the dialog, and failure shows the error and
 * frees the button for another try. Closing deletes the dialog, while the model is held by
 * reference and must outlive it.
 */
#include "clients/history/historydeletedialog.h"

#include "app/history/historymodel.h"
#include "ui/kit/formrows.h"
#include "ui/kit/kitbutton.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

HistoryDeleteDialog::HistoryDeleteDialog(QWidget *host, HistoryModel &model, QStringList keys)
    : DialogWindow(host)
    , m_model(model)
    , m_keys(std::move(keys))
{
    // The count picks the wording throughout: 3 gives "Confirm Delete (3)" and the batch warning,
    // 1 gives the singular texts.
    const int n = int(m_keys.size());
    setObjectName(QStringLiteral("historyDeleteDialog"));
    setTitle(HistoryModel::deleteTitle(n));
    setDialogWidth(420);
    setShowHelp(false);
    setOkLabel(confirmLabel(n));
    setCancelLabel(QStringLiteral("Cancel"));
    okButton()->setVariant(KitButton::Variant::Danger);
    okButton()->setObjectName(QStringLiteral("confirmDeleteButton"));
    cancelButton()->setObjectName(QStringLiteral("deleteCancelButton"));

    auto *content = new QWidget;
    auto *lay = new QVBoxLayout(content);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(8);
    // Both texts go into one arg() call, which fills the places in a single pass, so a percent
    // sign in a text isn't taken for a place.
    auto *warning = new QLabel(QStringLiteral("<b>%1</b><br>%2").arg(warningTitle(n), warningText(n)), content);
    warning->setObjectName(QStringLiteral("deleteWarning"));
    warning->setWordWrap(true);
    warning->setProperty("kitRole", QStringLiteral("errorLine"));
    lay->addWidget(warning);
    m_reason = new QPlainTextEdit(content);
    m_reason->setObjectName(QStringLiteral("deleteReason"));
    m_reason->setPlaceholderText(n > 1 ? QStringLiteral("Explain why these records are being deleted...")
                                       : QStringLiteral("Explain why this record is being deleted..."));
    m_reason->setFixedHeight(64);
    m_reason->setTabChangesFocus(true);
    m_reason->installEventFilter(this);
    lay->addWidget(FormRows::labelled(
        n > 1 ? QStringLiteral("Reason for Bulk Deletion") : QStringLiteral("Reason for Deletion"), m_reason, content));
    m_error = FormRows::fieldError(QStringLiteral("deleteError"), content);
    lay->addWidget(m_error);
    setContent(content);
    setInitialFocus(m_reason);

    connect(this, &DialogWindow::submitted, this, &HistoryDeleteDialog::submit);
    // The signal belongs to the model, not to this dialog, so an answer that arrives after closing
    // is ignored.
    connect(&m_model, &HistoryModel::deleteFinished, this, [this](bool ok, const QString &error) {
        if (!isOpen())
            return;
        setOkBusy(false);
        setOkLabel(confirmLabel(int(m_keys.size())));
        if (ok)
            setOpen(false);
        else
            FormRows::showText(m_error, error);
    });
    connect(this, &DialogWindow::closed, this, &QObject::deleteLater);
}

QString HistoryDeleteDialog::warningTitle(int count)
{
    return count > 1 ? QStringLiteral("Warning: Batch Operation") : QStringLiteral("Warning: Irreversible Action");
}

QString HistoryDeleteDialog::warningText(int count)
{
    if (count > 1) {
        return QStringLiteral("You are about to soft-delete %1 records. This will revert brokerage and adjust client "
                              "balances across all selected items. This action is audited.")
            .arg(count);
    }
    return QStringLiteral("This will soft-delete the record and revert any associated brokerage or PnL back to the "
                          "client's balance. This action is audited.");
}

QString HistoryDeleteDialog::confirmLabel(int count)
{
    return count > 1 ? QStringLiteral("Confirm Delete (%1)").arg(count) : QStringLiteral("Confirm Delete");
}

bool HistoryDeleteDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Enter confirms from the reason box too; Shift+Enter starts a new line.
    if (watched == m_reason && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Key_Return is the main key and Key_Enter the one on the number pad.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            submit();
            // Reporting the key as handled keeps the line break out of the reason.
            return true;
        }
    }
    return DialogWindow::eventFilter(watched, event);
}

// Enter in the reason box gets here without passing the button, so the busy check is needed to
// stop a second request during the first.
void HistoryDeleteDialog::submit()
{
    if (isOkBusy())
        return;
    const QString refusal = m_model.deleteRecords(m_keys, m_reason->toPlainText());
    // An empty refusal also clears the message of an earlier try.
    FormRows::showText(m_error, refusal);
    // If the model isn't busy, no answer is pending, and nothing would later take the button out
    // of its busy state.
    if (!refusal.isEmpty() || !m_model.busy())
        return;
    setOkLabel(QStringLiteral("Deleting..."));
    setOkBusy(true);
}
