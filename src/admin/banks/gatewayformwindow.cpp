/*
 * Lays a dialog over a GatewayFormModel: what the user types or picks goes to the model, and the
 * widgets show what it hands back. The constructor makes the model first, because buildContent()
 * reads its type, texts and captions while filling m_fields and m_captions. showType() then walks
 * those two maps to show the rows that the model lists for the current type. Submitting runs the
 * model's save(), and its signals return as a busy OK button, a message about a missing field, or
 * a closed dialog.
 */
#include "admin/banks/gatewayformwindow.h"

#include "ui/kit/choiceswitch.h"
#include "ui/kit/dialogedits.h"
#include "ui/kit/formrows.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

GatewayFormWindow::GatewayFormWindow(QWidget *host, RestClient &rest, BankManagerModel &list,
                                     std::optional<PaymentGateway> editing, int animationMs)
    : DialogWindow(host, animationMs)
    , m_model(new GatewayFormModel(rest, list, std::move(editing), this))
{
    setObjectName(QStringLiteral("gatewayForm"));
    setDialogWidth(400);
    setShowHelp(false);
    setTitle(m_model->title());
    setOkLabel(m_model->okLabel());
    setContent(buildContent());
    DialogEdits::of(*this).watch(); // Escape asks before dropping what was typed
    // field() looks in m_fields, which buildContent() has just filled; before setContent() it
    // would return null.
    setInitialFocus(field(GatewayFormModel::Field::Beneficiary));
    showType();

    connect(this, &DialogWindow::submitted, m_model, &GatewayFormModel::save);
    connect(m_model, &EditorModel::busyChanged, this, &DialogWindow::setOkBusy);
    connect(m_model, &GatewayFormModel::missingField, this, &GatewayFormWindow::showMissing);
    connect(m_model, &GatewayFormModel::saved, this, [this] { setOpen(false); });
    // The window is the sender of closed, so deletion waits for the event loop instead of
    // happening inside the signal.
    connect(this, &DialogWindow::closed, this, &QObject::deleteLater);
}

QWidget *GatewayFormWindow::buildContent()
{
    auto *content = new QWidget;
    auto *lay = new QVBoxLayout(content);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(6);

    m_type = new ChoiceSwitch({{QStringLiteral("BANK"), QStringLiteral("Bank"), KitTone::Accent},
                               {QStringLiteral("UPI"), QStringLiteral("UPI"), KitTone::Accent}},
                              content);
    m_type->setObjectName(QStringLiteral("gatewayTypeSwitch"));
    m_type->setValue(m_model->type());
    connect(m_type, &ChoiceSwitch::chosen, this, [this](const QString &type) {
        m_model->setType(type);
        showType();
    });
    lay->addWidget(m_type);

    // FormRows::page() hands back its grid through this pointer. The rows of both types go into
    // the one grid, and a change of type hides rows rather than rebuilding them, so typed text
    // stays in the hidden edits.
    QGridLayout *grid = nullptr;
    QWidget *page = FormRows::page(&grid);
    using F = GatewayFormModel::Field;
    addField(grid, F::Beneficiary, QStringLiteral("gatewayBeneficiaryField"));
    addField(grid, F::BankName, QStringLiteral("gatewayBankNameField"));
    addField(grid, F::AccountNumber, QStringLiteral("gatewayAccountNumberField"));
    addField(grid, F::IfscCode, QStringLiteral("gatewayIfscField"));
    addField(grid, F::UpiId, QStringLiteral("gatewayUpiField"));
    m_missing = FormRows::fieldError(QStringLiteral("gatewayMissing"));
    FormRows::addWide(grid, m_missing);
    m_active = new QCheckBox(QStringLiteral("Gateway Active for Deposits"));
    m_active->setObjectName(QStringLiteral("gatewayActiveBox"));
    // Set before the connection below, so the starting state is not sent back to the model as a
    // change.
    m_active->setChecked(m_model->form().active);
    connect(m_active, &QCheckBox::toggled, m_model, &GatewayFormModel::setActive);
    FormRows::addWide(grid, m_active);
    lay->addWidget(page);
    lay->addStretch(1);
    return content;
}

QLineEdit *GatewayFormWindow::addField(QGridLayout *grid, GatewayFormModel::Field f, const QString &objectName)
{
    auto *edit = new QLineEdit(m_model->text(f));
    edit->setObjectName(objectName);
    edit->setPlaceholderText(GatewayFormModel::placeholder(f));
    edit->setMaxLength(100);
    // Capitals or lower case as typed: the field shows what the form keeps, with the cursor where it was.
    connect(edit, &QLineEdit::textEdited, this, [this, edit, f](const QString &text) {
        // setText() moves the cursor to the end, so its place is read first. If "abcd" is kept as
        // "ABCD" with the cursor at 2, it goes back to 2.
        const int cursor = edit->cursorPosition();
        const QString kept = m_model->setText(f, text);
        if (kept != text) {
            // A programmatic setText() does not emit textEdited, so this handler does not call
            // itself.
            edit->setText(kept);
            edit->setCursorPosition(cursor);
        }
        FormRows::showText(m_missing, QString());
    });
    FormRows::addRow(grid, GatewayFormModel::caption(f), edit);
    m_fields.insert(int(f), edit);
    // Takes the caption back from column 0 of the grid's last row, which relies on addRow() having
    // appended there. showType() needs it to hide the caption along with its edit.
    if (QLayoutItem *item = grid->itemAtPosition(grid->rowCount() - 1, 0))
        m_captions.insert(int(f), qobject_cast<QLabel *>(item->widget()));
    return edit;
}

void GatewayFormWindow::showType()
{
    setSubtitle(m_model->subtitle());
    const QList<GatewayFormModel::Field> shown = m_model->fields();
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        const bool visible = shown.contains(GatewayFormModel::Field(it.key()));
        it.value()->setVisible(visible);
        // value() gives null for a field whose caption was not found; the edit is still switched.
        if (QLabel *caption = m_captions.value(it.key()))
            caption->setVisible(visible);
    }
    // The message may name a field that this type has just hidden.
    FormRows::showText(m_missing, QString());
    // Rows hidden deep in the form do not reach the dialog's own layout: ask it to fit its height again.
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

void GatewayFormWindow::showMissing(GatewayFormModel::Field f)
{
    // chopped(1) drops the caption's last character, so a caption "Abc:" would appear in the
    // message as "Abc".
    FormRows::showText(m_missing,
                       QStringLiteral("Please fill out this field: %1").arg(GatewayFormModel::caption(f).chopped(1)));
    if (QLineEdit *edit = field(f))
        edit->setFocus();
}
