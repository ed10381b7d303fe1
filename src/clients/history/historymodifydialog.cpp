/*
 * Edits one history record and sends the change to the model. The record's kind decides which rows
 * are built: ledger entries get a type and an amount, others a side, a quantity and prices, and
 * all share commission, date and comment. Fields are filled from HistoryModel::initialEdit(), and
 * submit() gathers them into a new HistoryEdit along the same split by kind. The model answers
 * through modifyFinished, which closes the dialog or shows the error and frees the button. Closing
 * deletes the dialog.
 */
#include "clients/history/historymodifydialog.h"

#include "app/history/historymodel.h"
#include "model/format.h"
#include "model/symboldisplayname.h"
#include "ui/kit/choiceswitch.h"
#include "ui/kit/formrows.h"
#include "ui/kit/kitbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The values as the record stores them; their order is also the order of the combo box entries.
const QStringList kLedgerTypes{QStringLiteral("CREDIT_IN"), QStringLiteral("CREDIT_OUT"), QStringLiteral("DEPOSIT"),
                               QStringLiteral("WITHDRAWAL"), QStringLiteral("ADJUSTMENT")};

QString numberText(double v)
{
    return Format::fixed(v, 2);
}

// A null field counts as 0, which lets submit() read the exit price even when that row wasn't
// built. Text that isn't a number gives 0 as well.
double numberOf(const QLineEdit *field)
{
    return field ? field->text().trimmed().toDouble() : 0.0;
}

QLabel *valueLabel(const QString &text, const QString &name)
{
    auto *l = new QLabel(text);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

HistoryModifyDialog::HistoryModifyDialog(QWidget *host, HistoryModel &model, const HistoryItem &item)
    : DialogWindow(host)
    , m_model(model)
    , m_item(item)
{
    setObjectName(QStringLiteral("historyModifyDialog"));
    setTitle(HistoryModel::modifyTitle(item));
    setDialogWidth(400);
    setShowHelp(false);
    setOkLabel(QStringLiteral("Update Record"));
    setCancelLabel(QStringLiteral("Cancel"));
    okButton()->setObjectName(QStringLiteral("updateRecordButton"));
    cancelButton()->setObjectName(QStringLiteral("modifyCancelButton"));
    setContent(buildContent());
    // Must follow buildContent(), which creates just one of these two fields, depending on the
    // kind; the other stays null.
    setInitialFocus(m_item.kind == HistoryItem::Kind::Transaction ? m_amount : m_quantity);

    connect(this, &DialogWindow::submitted, this, &HistoryModifyDialog::submit);
    // Answers that come after the dialog has closed are ignored, as the model may outlast it.
    connect(&m_model, &HistoryModel::modifyFinished, this, [this](bool ok, const QString &error) {
        if (!isOpen())
            return;
        setOkBusy(false);
        if (ok) {
            setOpen(false);
            return;
        }
        FormRows::showText(m_error, error);
    });
    connect(this, &DialogWindow::closed, this, &QObject::deleteLater);
}

QWidget *HistoryModifyDialog::buildContent()
{
    auto *content = new QWidget;
    auto *lay = new QVBoxLayout(content);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(8);
    QGridLayout *grid = nullptr;
    QWidget *form = FormRows::page(&grid);
    grid->setColumnMinimumWidth(0, 110);
    FormRows::addRow(grid, QStringLiteral("Account:"),
                     valueLabel(m_model.modifyAccountText(m_item), QStringLiteral("modifyAccount")));
    const QString symbol = symbolDisplayName(m_item.symbol);
    FormRows::addRow(grid, QStringLiteral("Symbol:"),
                     valueLabel(symbol.isEmpty() ? QStringLiteral("N/A") : symbol, QStringLiteral("modifySymbol")));
    // submit() branches on the same test and uses the widgets built here without null checks, so
    // the two must change together.
    if (m_item.kind == HistoryItem::Kind::Transaction)
        addLedgerRows(grid);
    else
        addTradeRows(grid);
    addCommonRows(grid);
    lay->addWidget(form);
    // under the fields, next to the buttons whose answer it reports
    lay->addWidget(FormRows::errorLine(&m_error, content));
    m_error->setObjectName(QStringLiteral("modifyError"));
    return content;
}

void HistoryModifyDialog::addLedgerRows(QGridLayout *grid)
{
    const HistoryEdit initial = HistoryModel::initialEdit(m_item);
    m_type = new QComboBox;
    m_type->setObjectName(QStringLiteral("modifyType"));
    for (const QString &type : kLedgerTypes) {
        QString shown = type;
        shown.replace(shown.indexOf(QLatin1Char('_')), 1, QLatin1Char(' '));
        // The entry shows "CREDIT IN" but carries "CREDIT_IN" as its data, and the data is what
        // submit() sends.
        m_type->addItem(type.contains(QLatin1Char('_')) ? shown : type, type);
    }
    // A side that isn't in the list gives -1, which max() turns into the first entry.
    m_type->setCurrentIndex(std::max(0, int(kLedgerTypes.indexOf(initial.side))));
    FormRows::addRow(grid, QStringLiteral("Type:"), m_type);

    auto *amountBox = new QWidget;
    auto *al = new QVBoxLayout(amountBox);
    al->setContentsMargins(0, 0, 0, 0);
    al->setSpacing(4);
    m_amount = FormRows::numberField(QStringLiteral("modifyAmount"), 2, amountBox, -1e12, 1e12);
    m_amount->setText(numberText(initial.quantity));
    al->addWidget(m_amount);
    auto *quick = new QHBoxLayout;
    quick->setSpacing(4);
    for (int v : {100, 500, 1000, 5000, 10000}) {
        auto *b = new QPushButton(Format::inr(v, 0));
        b->setObjectName(QStringLiteral("quickAmount%1").arg(v));
        b->setProperty("kitRole", QStringLiteral("quickAmount"));
        b->setFocusPolicy(Qt::NoFocus);
        // Replaces the amount rather than adding to it: 500 and then 1000 leaves 1000.
        connect(b, &QPushButton::clicked, this, [this, v] { m_amount->setText(numberText(v)); });
        quick->addWidget(b);
    }
    al->addLayout(quick);
    FormRows::addRow(grid, QStringLiteral("Amount:"), amountBox);
}

// Builds the rows for records that aren't ledger entries. Just the Trade kind gets an exit price;
// for other kinds m_exit stays null and the price is labelled "Price:" instead of "Entry Price:".
void HistoryModifyDialog::addTradeRows(QGridLayout *grid)
{
    const HistoryEdit initial = HistoryModel::initialEdit(m_item);
    m_side = new ChoiceSwitch({{QStringLiteral("BUY"), QStringLiteral("BUY"), KitTone::Accent},
                               {QStringLiteral("SELL"), QStringLiteral("SELL"), KitTone::Loss}});
    m_side->setObjectName(QStringLiteral("modifySide"));
    m_side->setValue(initial.side);
    FormRows::addRow(grid, QStringLiteral("Operation:"), m_side);
    m_quantity = FormRows::numberField(QStringLiteral("modifyQuantity"), 2);
    m_quantity->setText(numberText(initial.quantity));
    FormRows::addRow(grid, QStringLiteral("Lots / Qty:"), m_quantity);
    const bool trade = m_item.kind == HistoryItem::Kind::Trade;
    m_price = FormRows::numberField(QStringLiteral("modifyPrice"), 2);
    m_price->setText(numberText(initial.price));
    FormRows::addRow(grid, trade ? QStringLiteral("Entry Price:") : QStringLiteral("Price:"), m_price);
    if (trade) {
        m_exit = FormRows::numberField(QStringLiteral("modifyExitPrice"), 2);
        m_exit->setText(numberText(initial.exitPrice));
        FormRows::addRow(grid, QStringLiteral("Exit Price:"), m_exit);
    }
}

void HistoryModifyDialog::addCommonRows(QGridLayout *grid)
{
    const HistoryEdit initial = HistoryModel::initialEdit(m_item);
    auto *commissionBox = new QWidget;
    auto *cl = new QHBoxLayout(commissionBox);
    cl->setContentsMargins(0, 0, 0, 0);
    m_commission = FormRows::numberField(QStringLiteral("modifyCommission"), 2, commissionBox);
    // A record without brokerage starts at zero, and Auto starts unticked, so an untouched form
    // submits that zero as a set commission.
    m_commission->setText(numberText(initial.brokerage.value_or(0.0)));
    m_auto = new QCheckBox(QStringLiteral("Auto"), commissionBox);
    m_auto->setObjectName(QStringLiteral("modifyAutoCommission"));
    // Ticking Auto greys the field out but keeps its text, so unticking brings the typed
    // commission back into use.
    connect(m_auto, &QCheckBox::toggled, m_commission, &QWidget::setDisabled);
    cl->addWidget(m_commission, 1);
    cl->addWidget(m_auto);
    FormRows::addRow(grid, QStringLiteral("Commission:"), commissionBox);

    m_date = new QDateTimeEdit;
    m_date->setObjectName(QStringLiteral("modifyDate"));
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    m_date->setCalendarPopup(true);
    // A record without a valid date starts at the present moment.
    m_date->setDateTime(initial.createdAt.isValid() ? initial.createdAt : QDateTime::currentDateTime());
    FormRows::addRow(grid, QStringLiteral("Transaction Date:"), m_date);

    m_comment = new QLineEdit(initial.description);
    m_comment->setObjectName(QStringLiteral("modifyComment"));
    m_comment->setPlaceholderText(QStringLiteral("Optional comment..."));
    FormRows::addRow(grid, QStringLiteral("Comment / Reason:"), m_comment);
}

// Collects the fields into a fresh edit and hands it to the model with the original record. The
// busy check at the top keeps a second request from starting before the first is answered.
void HistoryModifyDialog::submit()
{
    if (isOkBusy())
        return;
    HistoryEdit edit;
    if (m_item.kind == HistoryItem::Kind::Transaction) {
        edit.quantity = numberOf(m_amount);
        edit.side = m_type->currentData().toString();
    } else {
        edit.quantity = numberOf(m_quantity);
        edit.side = m_side->value();
        edit.price = numberOf(m_price);
        edit.exitPrice = numberOf(m_exit);
    }
    // With Auto ticked, brokerage stays unset, which differs from zero: a field showing 20 gives
    // 20 when Auto is off and no value when it is on.
    if (!m_auto->isChecked())
        edit.brokerage = numberOf(m_commission);
    edit.description = m_comment->text();
    edit.createdAt = m_date->dateTime();
    // Cleared before the call, so an error reported while modify() runs isn't wiped out.
    FormRows::showText(m_error, QString());
    // The button turns busy just when modify() returns true; modifyFinished then releases it.
    if (m_model.modify(m_item, edit))
        setOkBusy(true);
}
