/*
 * Shows a money transaction form for one client and keeps its widgets in step with a model that
 * holds the values. Edits go from the widgets into the model, and the model's signals come back to
 * update the amount text, the checked type, the title and the OK button. A submit is passed to the
 * model; its posted signal runs the caller's callback, closes the dialog and so leads to its
 * deletion. The widgets must exist before the first refresh(), which reads the type buttons.
 */
#include "clients/editor/moneytransactionwindow.h"

#include "clients/editor/editorform.h"
#include "ui/kit/icons.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/theme.h"

#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QDoubleValidator>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

MoneyTransactionWindow::MoneyTransactionWindow(QWidget *host, RestClient &rest, const Clock &clock, NodeRef client,
                                               std::function<void()> onPosted, int animationMs)
    : DialogWindow(host, animationMs)
    , m_model(new MoneyTransactionModel(rest, clock, std::move(client), this))
    , m_onPosted(std::move(onPosted))
{
    setObjectName(u"moneyTransaction"_s);
    setDialogWidth(460);
    setSubtitle(m_model->subtitle());

    auto *content = new QWidget;
    auto *lay = new QVBoxLayout(content);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(8);
    m_error = EditorForm::errorLine(content);
    lay->addWidget(m_error);
    lay->addWidget(buildTypes());

    QGridLayout *g = nullptr;
    QWidget *form = EditorForm::page(&g);
    // EditorForm::page() gave the label column a minimum of 110; this later call replaces it with
    // 80.
    g->setColumnMinimumWidth(0, 80);

    auto *amountBox = new QWidget;
    auto *amountLay = new QVBoxLayout(amountBox);
    amountLay->setContentsMargins(0, 0, 0, 0);
    amountLay->setSpacing(4);
    m_amount = new QLineEdit;
    m_amount->setObjectName(u"amountField"_s);
    m_amount->setPlaceholderText(u"0.00"_s);
    // Allows two decimals and a sign, since the range runs below zero. Standard notation keeps out
    // input such as "1e5", and the C locale fixes the decimal point as "." whatever the system
    // locale is.
    auto *validator = new QDoubleValidator(-1e10, 1e10, 2, m_amount);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(QLocale::c());
    m_amount->setValidator(validator);
    connect(m_amount, &QLineEdit::textChanged, m_model, &MoneyTransactionModel::setAmount);
    amountLay->addWidget(m_amount);
    auto *quick = new QHBoxLayout;
    quick->setSpacing(4);
    for (int value : MoneyTransactionModel::quickAmounts()) {
        auto *b = new KitButton(MoneyTransactionModel::quickLabel(value));
        b->setObjectName(u"quick_%1"_s.arg(value));
        // Without a focus policy the button leaves the keyboard focus where it was, so typing can
        // go on in the amount field after a click.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, value] { m_model->applyQuick(value); });
        quick->addWidget(b, 1);
    }
    amountLay->addLayout(quick);
    EditorForm::addRow(g, u"Amount:"_s, amountBox);

    m_comment = new QPlainTextEdit;
    m_comment->setObjectName(u"commentField"_s);
    m_comment->setPlaceholderText(u"Internal transaction description..."_s);
    m_comment->setFixedHeight(58);
    // Tab moves on to the next field instead of putting a tab character into the comment.
    m_comment->setTabChangesFocus(true);
    connect(m_comment, &QPlainTextEdit::textChanged, this, [this] { m_model->setComment(m_comment->toPlainText()); });
    EditorForm::addRow(g, u"Comment:"_s, m_comment);

    auto *dateRow = new QWidget;
    auto *dateLay = new QHBoxLayout(dateRow);
    dateLay->setContentsMargins(0, 0, 0, 0);
    dateLay->setSpacing(4);
    m_date = new QDateTimeEdit;
    m_date->setObjectName(u"dateField"_s);
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(u"dd MMM yyyy  hh:mm AP"_s);
    m_date->setMinimumDateTime(clearedValue());
    // Qt shows this text when the picker stands at its minimum. It has to be a blank, because an
    // empty string would switch the feature off and show the date of clearedValue().
    m_date->setSpecialValueText(u" "_s);
    m_date->setDateTime(m_model->dateTime().value_or(clearedValue()));
    // Connected after the initial setDateTime(), so filling the picker does not write back to the
    // model. The minimum becomes nullopt here, which means that 1 January 2000 at 00:00 cannot be
    // entered as a real date.
    connect(m_date, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &dt) {
        m_model->setDateTime(dt == clearedValue() ? std::nullopt : std::optional<QDateTime>(dt));
    });
    dateLay->addWidget(m_date, 1);
    auto *clear = new QToolButton;
    clear->setObjectName(u"dateClear"_s);
    clear->setIcon(Icons::icon(Icons::Name::Close));
    clear->setToolTip(u"Clear"_s);
    clear->setFocusPolicy(Qt::NoFocus);
    // Only the picker is reset; its dateTimeChanged handler then clears the date in the model.
    connect(clear, &QToolButton::clicked, this, [this] { m_date->setDateTime(clearedValue()); });
    dateLay->addWidget(clear);
    EditorForm::addRow(g, u"Date/Time:"_s, dateRow);
    lay->addWidget(form);
    setContent(content);
    setInitialFocus(m_amount);

    connect(m_model, &MoneyTransactionModel::amountChanged, this, [this](const QString &a) {
        // Typing comes back here with the text already equal. Calling setText() anyway would move
        // the cursor to the end at each keystroke, while a quick amount differs and does get
        // written.
        if (m_amount->text() != a)
            m_amount->setText(a);
        refresh();
    });
    connect(m_model, &MoneyTransactionModel::typeChanged, this, &MoneyTransactionWindow::refresh);
    connect(m_model, &MoneyTransactionModel::busyChanged, this, &MoneyTransactionWindow::refresh);
    connect(m_model, &MoneyTransactionModel::errorChanged, this,
            [this](const QString &e) { EditorForm::showError(m_error, e); });
    // The callback runs while the window is still open, and it may be empty, hence the test before
    // the call.
    connect(m_model, &MoneyTransactionModel::posted, this, [this] {
        if (m_onPosted)
            m_onPosted();
        setOpen(false);
    });
    connect(this, &DialogWindow::submitted, m_model, &MoneyTransactionModel::submit);
    connect(this, &DialogWindow::closed, this, &QObject::deleteLater);
    refresh();
}

QDateTime MoneyTransactionWindow::clearedValue()
{
    return QDateTime(QDate(2000, 1, 1), QTime(0, 0));
}

QWidget *MoneyTransactionWindow::buildTypes()
{
    auto *box = new QFrame;
    box->setObjectName(u"typeBox"_s);
    // The rule names the object because QLabel is a QFrame too: a plain QFrame selector would also
    // draw the border around the heading.
    box->setStyleSheet(u"QFrame#typeBox { border: 1px solid %1; border-radius: 3px; background: %2; }"_s.arg(
        Theme::borderLight().name(), Theme::surfaceAlt().name()));
    auto *lay = new QVBoxLayout(box);
    lay->setContentsMargins(10, 6, 10, 8);
    lay->setSpacing(6);
    auto *head = new QLabel(u"Transaction Type"_s);
    head->setProperty("kitRole", "fieldLabel");
    lay->addWidget(head);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    m_types = new QButtonGroup(box);
    const QStringList &types = MoneyTransactionModel::types();
    for (qsizetype i = 0; i < types.size(); ++i) {
        auto *radio = new QRadioButton(MoneyTransactionModel::typeLabel(types.at(i)));
        radio->setObjectName(u"type_"_s + types.at(i));
        radio->setChecked(types.at(i) == m_model->type());
        // The button id is the type's index in types(); the click handler and refresh() both rely
        // on that mapping.
        m_types->addButton(radio, int(i));
        // Three buttons to a row: index 4 goes to row 1, column 1.
        grid->addWidget(radio, int(i / 3), int(i % 3));
    }
    connect(m_types, &QButtonGroup::idClicked, this,
            [this](int id) { m_model->setType(MoneyTransactionModel::types().value(id)); });
    lay->addLayout(grid);
    return box;
}

// Safe to call at any change, since setChecked() does not emit idClicked and so cannot loop back
// into setType(). A type missing from types() gives index -1, for which the group has no button,
// and the check is skipped.
void MoneyTransactionWindow::refresh()
{
    setTitle(m_model->title());
    setOkLabel(m_model->okLabel());
    setOkBusy(m_model->busy());
    setOkDisabled(m_model->amount().trimmed().isEmpty());
    if (QAbstractButton *b = m_types->button(int(MoneyTransactionModel::types().indexOf(m_model->type()))))
        b->setChecked(true);
}
