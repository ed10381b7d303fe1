/*
 * Builds the form for a new script and keeps a ScriptForm in step with its widgets. Each user edit
 * goes into m_form at once, and values the form derives or rewrites are read back into the fields,
 * so submitting only has to emit m_form as it stands. OK stays disabled while the symbol is blank.
 */
#include "admin/scripts/scriptformwindow.h"

#include "ui/kit/dialogedits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

ScriptFormWindow::ScriptFormWindow(QWidget *host, const ScriptForm &form, const QStringList &exchanges)
    : DialogWindow(host)
    , m_form(form)
{
    setObjectName(QStringLiteral("scriptFormWindow"));
    setTitle(QStringLiteral("Create New Script"));
    setSubtitle(QStringLiteral("Instrument Protocol & Parameter Configuration"));
    setDialogWidth(460);
    setOkLabel(QStringLiteral("Create"));
    setCloseOnRequest(true);

    auto *content = new QWidget;
    auto *rows = new QFormLayout(content);
    m_symbol = new QLineEdit;
    m_symbol->setObjectName(QStringLiteral("scriptFormSymbol"));
    m_symbol->setPlaceholderText(QStringLiteral("TRADINGSYMBOL (e.g. CRUDEOIL)"));
    // The form may rewrite the typed symbol, so its version is put back in the field. setText()
    // moves the cursor to the end, hence the saved position; without it, typing in the middle of a
    // symbol would jump. textEdited fires for user input only, so this doesn't call itself.
    connect(m_symbol, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_form.setSymbol(text);
        const int at = m_symbol->cursorPosition();
        m_symbol->setText(m_form.tradingsymbol);
        m_symbol->setCursorPosition(at);
        setOkDisabled(m_form.tradingsymbol.trimmed().isEmpty());
    });
    m_exchange = new QComboBox;
    m_exchange->setObjectName(QStringLiteral("scriptFormExchange"));
    QStringList list = exchanges;
    // A list without the form's own exchange gets it in front, as setCurrentText() in showForm()
    // can't pick a text that the box doesn't hold.
    if (!list.contains(m_form.exchange))
        list.prepend(m_form.exchange);
    m_exchange->addItems(list);
    // Connected after addItems(): the first item added becomes current and signals a change, which
    // would overwrite the form's exchange.
    connect(m_exchange, &QComboBox::currentTextChanged, this, [this](const QString &text) { m_form.exchange = text; });
    m_lotSize = numberField(QStringLiteral("scriptFormLotSize"), m_form.lotSize);
    m_minLot = numberField(QStringLiteral("scriptFormMinLot"), m_form.minLot);
    m_maxLot = numberField(QStringLiteral("scriptFormMaxLot"), m_form.maxLot);
    m_minQty = numberField(QStringLiteral("scriptFormMinQty"), m_form.minQty);
    m_maxQty = numberField(QStringLiteral("scriptFormMaxQty"), m_form.maxQty);
    // Lot size and max lot go through setters that may change maxQty, so the Max Qty field is read
    // back. That setText() doesn't fire textEdited, so the handler for a typed Max Qty stays out
    // of it.
    connect(m_lotSize, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_form.setLotSize(t);
        m_maxQty->setText(m_form.maxQty);
    });
    connect(m_maxLot, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_form.setMaxLot(t);
        m_maxQty->setText(m_form.maxQty);
    });
    connect(m_minLot, &QLineEdit::textEdited, this, [this](const QString &t) { m_form.minLot = t; });
    connect(m_minQty, &QLineEdit::textEdited, this, [this](const QString &t) { m_form.minQty = t; });
    connect(m_maxQty, &QLineEdit::textEdited, this, [this](const QString &t) { m_form.maxQty = t; });
    m_active = new QCheckBox(QStringLiteral("Instrument Enabled for Trading"));
    m_active->setObjectName(QStringLiteral("scriptFormActive"));
    connect(m_active, &QCheckBox::toggled, this, [this](bool on) { m_form.active = on; });

    rows->addRow(QStringLiteral("Symbol:"), m_symbol);
    rows->addRow(QStringLiteral("Exchange:"), m_exchange);
    rows->addRow(QStringLiteral("Lot Size:"), m_lotSize);
    rows->addRow(QStringLiteral("Min Lot:"), m_minLot);
    rows->addRow(QStringLiteral("Max Lot:"), m_maxLot);
    rows->addRow(QStringLiteral("Min Qty:"), m_minQty);
    rows->addRow(QStringLiteral("Max Qty:"), m_maxQty);
    rows->addRow(m_active);
    setContent(content);
    DialogEdits::of(*this).watch(); // Escape asks before dropping what was typed
    setInitialFocus(m_symbol);
    showForm();
    connect(this, &DialogWindow::submitted, this, [this] { Q_EMIT createRequested(m_form); });
}

QLineEdit *ScriptFormWindow::numberField(const QString &name, const QString &value)
{
    auto *field = new QLineEdit(value);
    field->setObjectName(name);
    field->setAlignment(Qt::AlignRight);
    return field;
}

// Leaves out the number fields, which numberField() has already filled. OK is set here as well
// because setText() doesn't run the textEdited handler that normally does it.
void ScriptFormWindow::showForm()
{
    m_symbol->setText(m_form.tradingsymbol);
    m_exchange->setCurrentText(m_form.exchange);
    m_active->setChecked(m_form.active);
    setOkDisabled(m_form.tradingsymbol.trimmed().isEmpty());
}
