/*
 * Builds the deposit and withdrawal request dialog and keeps its widgets in step with a form
 * model. What the user enters goes to the model; its changed signal runs refresh(), which writes
 * the model's state back into the widgets, and refused fields come back through showRefusal().
 * Whether the dialog is open is decided by a flag in WorkspaceWindows: close requests from the
 * dialog or the model are passed there, and followOpenFlag() then opens or closes the model and
 * the dialog together. The model has to exist before the content is built, because the builders
 * connect to it.
 */
#include "trading/traderfunds/traderfundswindow.h"

#include "app/workspace/workspacewindows.h"
#include "model/format.h"
#include "trading/traderfunds/qrcodeview.h"
#include "ui/kit/dialogtitlebar.h"
#include "ui/kit/formrows.h"
#include "ui/kit/icons.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/reservedslot.h"
#include "ui/kit/theme.h"

#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace {

/// An arrow in a circle: down for money coming in, up for money going out.
QPixmap arrowIcon(bool down, const QColor &color)
{
    // The pixmap holds 48 x 48 real pixels (16 x 3), but with its ratio set before the painter
    // starts, all coordinates below are in a 16 x 16 logical grid.
    constexpr qreal dpr = 3;
    QPixmap pm(int(16 * dpr), int(16 * dpr));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QColor soft = color;
    // An alpha of 40 out of 255 leaves a tint of about 16 percent, so the full-strength arrow
    // stands out on the disc.
    soft.setAlpha(40);
    p.setPen(Qt::NoPen);
    p.setBrush(soft);
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    if (down) {
        // The shaft and the head are two separate strokes meeting at the tip. Y grows downwards,
        // so going from 4 to 11.5 points down; the other branch mirrors this around the centre at
        // 8.
        path.moveTo(8, 4);
        path.lineTo(8, 11.5);
        path.moveTo(5, 8.5);
        path.lineTo(8, 11.5);
        path.lineTo(11, 8.5);
    } else {
        path.moveTo(8, 12);
        path.lineTo(8, 4.5);
        path.moveTo(5, 7.5);
        path.lineTo(8, 4.5);
        path.lineTo(11, 7.5);
    }
    p.drawPath(path);
    return pm;
}

/// A small spinning mark.
class Spinner : public QWidget
{
public:
    explicit Spinner(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(14, 14);
        auto *timer = new QTimer(this);
        timer->setInterval(40);
        connect(timer, &QTimer::timeout, this, [this] {
            // A step of 24 degrees every 40 ms makes a full turn in 15 steps, or 600 ms, and the
            // modulo brings the angle back to exactly 0.
            m_angle = (m_angle + 24) % 360;
            update();
        });
        timer->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        Theme::paintSpinner(p, rect(), m_angle, Theme::accent());
    }

private:
    int m_angle = 0;
};

} // namespace

// The window keeps `windows` as a reference, so that object must outlive it. Signals are connected
// only after buildContent(), since refresh() and the hint methods use the widgets without null
// checks.
TraderFundsWindow::TraderFundsWindow(QWidget *host, WorkspaceWindows &windows, RestClient &rest,
                                     TraderFundsTimings timings, int animationMs)
    : DialogWindow(host, animationMs)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("traderFundsWindow"));
    // The clipboard is handed in as a function, so copying goes through the model while the access
    // to QGuiApplication stays here. This must come before buildContent(), which uses m_form as
    // the receiver of a connection.
    m_form = new TraderFundsModel(
        rest, [](const QString &text) { QGuiApplication::clipboard()->setText(text); }, timings, this);

    layer()->setBlurred(true);
    setDialogWidth(400);
    setShowHelp(false);
    // A close request is answered by changing the flag in WorkspaceWindows; followOpenFlag() does
    // the closing when that change is reported.
    setCloseOnRequest(false);

    // The title bar carries the direction of the request as an arrow before the title.
    if (auto *bar = findChild<DialogTitleBar *>()) {
        // Only a box layout can take a widget at a given position. With any other layout, or no
        // title bar, m_titleIcon stays null, which is why refresh() tests it.
        if (auto *lay = qobject_cast<QBoxLayout *>(bar->layout())) {
            m_titleIcon = new QLabel(bar);
            m_titleIcon->setObjectName(QStringLiteral("fundsTitleIcon"));
            m_titleIcon->setFixedSize(16, 16);
            lay->insertWidget(0, m_titleIcon);
        }
    }

    setContent(buildContent());
    setInitialFocus(m_amount);

    // The old hints go first, because submit() may bring up a new one through fieldRefused, and
    // clearing afterwards would hide it again.
    connect(this, &DialogWindow::submitted, m_form, [this] {
        clearRefusals();
        m_form->submit();
    });
    connect(this, &DialogWindow::closeRequested, this, [this] { m_windows.closeTraderFunds(); });
    connect(m_form, &TraderFundsModel::closeRequested, this, [this] { m_windows.closeTraderFunds(); });
    connect(m_form, &TraderFundsModel::changed, this, &TraderFundsWindow::refresh);
    connect(m_form, &TraderFundsModel::fieldRefused, this, &TraderFundsWindow::showRefusal);
    connect(&m_windows, &WorkspaceWindows::traderFundsOpenChanged, this, &TraderFundsWindow::followOpenFlag);

    // The signals report only later changes, so the first state is fetched by hand. This also
    // opens the dialog if the flag was already set when the window was created.
    refresh();
    followOpenFlag();
}

// Builds the rows for both request types once. Nothing is rebuilt when the type changes: refresh()
// shows the deposit section and the reference for a deposit, and the details for a withdrawal.
QWidget *TraderFundsWindow::buildContent()
{
    auto *content = new QWidget;
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    m_error = FormRows::notice(FormRows::Notice::Error, QStringLiteral("errorBox"), content);
    m_success = FormRows::notice(FormRows::Notice::Success, QStringLiteral("successBox"), content);
    // The notices and the field hints keep their room while hidden: nothing moves when one appears.
    v->addWidget(new ReservedSlot({m_error, m_success}, content));
    v->addSpacing(2);
    addAmountRows(content, v);
    addMethodRow(content, v);
    v->addWidget(buildDepositSection(content));
    v->addWidget(buildReferenceBlock(content));
    v->addWidget(buildDetailsBlock(content));
    return content;
}

void TraderFundsWindow::addAmountRows(QWidget *content, QVBoxLayout *v)
{
    // Amount and the quick buttons.
    v->addWidget(FormRows::label(QStringLiteral("Amount ") + Format::rupee(), content));
    v->addSpacing(4);
    m_amount = new QLineEdit(content);
    m_amount->setObjectName(QStringLiteral("amountField"));
    m_amount->setPlaceholderText(QStringLiteral("0.00"));
    // Allows up to ten digits and, after a point, up to two decimals: "1234.50" can be typed,
    // "12.345" cannot. An empty text and a lone "." also match, so this limits typing but does not
    // prove that there is an amount.
    m_amount->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{0,10}(\\.\\d{0,2})?$")), m_amount));
    m_amount->setFont(Theme::font(13, true));
    m_amount->setMinimumHeight(30);
    v->addWidget(m_amount);
    m_amountHint = FormRows::fieldError(QStringLiteral("amountHint"), content);
    v->addWidget(new ReservedSlot({m_amountHint}, content));
    v->addSpacing(2);
    auto *quickRow = new QHBoxLayout;
    quickRow->setSpacing(5);
    for (int value : TraderFundsModel::quickAmounts()) {
        auto *b = new QPushButton(TraderFundsModel::quickAmountLabel(value), content);
        b->setObjectName(QStringLiteral("quick%1").arg(value));
        b->setProperty("kitRole", QStringLiteral("quickAmount"));
        b->setCursor(Qt::PointingHandCursor);
        // Clicking a quick button leaves the keyboard focus where it was, for instance in the
        // amount field.
        b->setFocusPolicy(Qt::NoFocus);
        quickRow->addWidget(b, 1);
        m_quick.append(b);
        // The button changes only the model; the field receives the new text through refresh().
        // `value` is captured by copy because the loop variable is gone when the click arrives.
        connect(b, &QPushButton::clicked, this, [this, value] { m_form->applyQuickAmount(value); });
    }
    v->addLayout(quickRow);
    v->addSpacing(12);
    // textEdited fires for the user's typing but not for setText(), so the text that refresh()
    // writes does not come back to the model as an edit.
    connect(m_amount, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_amountHint->hide();
        m_form->setAmountText(t);
    });
}

// Each entry carries its method value as item data, which is what the model gets and what
// refresh() searches for. The activated signal comes only from a user's choice, so
// setCurrentIndex() in refresh() causes no loop.
void TraderFundsWindow::addMethodRow(QWidget *content, QVBoxLayout *v)
{
    v->addWidget(FormRows::label(QStringLiteral("Method"), content));
    v->addSpacing(4);
    m_method = new QComboBox(content);
    m_method->setObjectName(QStringLiteral("methodField"));
    for (const TraderFundsModel::Method &m : TraderFundsModel::methods())
        m_method->addItem(m.label, m.value);
    v->addWidget(m_method);
    v->addSpacing(12);
    connect(m_method, &QComboBox::activated, this,
            [this](int i) { m_form->setMethod(m_method->itemData(i).toString()); });
}

// Stacks the spinner row, the instruction box and a text for the case without instructions.
// refresh() decides from the model's state which of them is visible.
QWidget *TraderFundsWindow::buildDepositSection(QWidget *content)
{
    // Payment instructions (deposit).
    m_depositSection = new QWidget(content);
    auto *section = new QVBoxLayout(m_depositSection);
    // The gap of 12 below belongs to the section itself, so it disappears with the section on a
    // withdrawal.
    section->setContentsMargins(0, 0, 0, 12);
    section->setSpacing(0);
    m_loading = new QWidget(m_depositSection);
    m_loading->setObjectName(QStringLiteral("loadingRow"));
    auto *loadingLay = new QHBoxLayout(m_loading);
    loadingLay->setContentsMargins(0, 4, 0, 12);
    loadingLay->setSpacing(4);
    loadingLay->addStretch(1);
    loadingLay->addWidget(new Spinner(m_loading));
    auto *loadingText = new QLabel(QStringLiteral(" Loading payment details..."), m_loading);
    loadingText->setProperty("kitRole", QStringLiteral("muted"));
    loadingLay->addWidget(loadingText);
    loadingLay->addStretch(1);
    section->addWidget(m_loading);
    section->addWidget(buildInstructionBox(m_depositSection));

    m_noInstructions = new QLabel(m_depositSection);
    m_noInstructions->setObjectName(QStringLiteral("noInstructions"));
    m_noInstructions->setWordWrap(true);
    section->addWidget(m_noInstructions);
    return m_depositSection;
}

// Builds the frame for one payment instruction: heading and selector, the grid of lines, and the
// QR code with its caption. The grid stays empty here; rebuildLines() fills it when refresh() has
// an instruction to show.
QWidget *TraderFundsWindow::buildInstructionBox(QWidget *section)
{
    m_instructionBox = new QFrame(section);
    m_instructionBox->setObjectName(QStringLiteral("instructionBox"));
    auto *box = new QVBoxLayout(m_instructionBox);
    box->setContentsMargins(10, 8, 10, 10);
    box->setSpacing(6);
    auto *headRow = new QHBoxLayout;
    headRow->setSpacing(8);
    m_payHeading = new QLabel(m_instructionBox);
    m_payHeading->setObjectName(QStringLiteral("payHeading"));
    headRow->addWidget(m_payHeading);
    headRow->addStretch(1);
    m_selector = new QComboBox(m_instructionBox);
    m_selector->setObjectName(QStringLiteral("instructionSelector"));
    m_selector->setMinimumWidth(150);
    headRow->addWidget(m_selector);
    box->addLayout(headRow);
    m_lines = new QWidget(m_instructionBox);
    m_linesLayout = new QGridLayout(m_lines);
    m_linesLayout->setContentsMargins(0, 0, 0, 0);
    m_linesLayout->setHorizontalSpacing(8);
    m_linesLayout->setVerticalSpacing(3);
    // Column 0 holds the label, 1 the value and 2 the copy button; the value takes the spare
    // width.
    m_linesLayout->setColumnStretch(1, 1);
    box->addWidget(m_lines);
    // The selector's row number is passed on unchanged as the instruction index, so its entries
    // must keep the order of methodInstructions(), as refresh() ensures.
    connect(m_selector, &QComboBox::activated, m_form, &TraderFundsModel::setInstructionIndex);

    m_qrBlock = new QWidget(m_instructionBox);
    m_qrBlock->setObjectName(QStringLiteral("qrBlock"));
    auto *qrLay = new QVBoxLayout(m_qrBlock);
    qrLay->setContentsMargins(0, 6, 0, 0);
    qrLay->setSpacing(4);
    auto *qrFrame = new QFrame(m_qrBlock);
    qrFrame->setObjectName(QStringLiteral("qrFrame"));
    auto *qrFrameLay = new QVBoxLayout(qrFrame);
    qrFrameLay->setContentsMargins(4, 4, 4, 4);
    m_qr = new QrCodeView(80, qrFrame);
    qrFrameLay->addWidget(m_qr);
    qrLay->addWidget(qrFrame, 0, Qt::AlignHCenter);
    m_qrCaption = new QLabel(m_qrBlock);
    m_qrCaption->setObjectName(QStringLiteral("qrCaption"));
    m_qrCaption->setAlignment(Qt::AlignHCenter);
    qrLay->addWidget(m_qrCaption);
    box->addWidget(m_qrBlock);
    return m_instructionBox;
}

// The hint below the field disappears as soon as the user edits the reference, so a refusal is not
// left standing beside a corrected text.
QWidget *TraderFundsWindow::buildReferenceBlock(QWidget *content)
{
    // Reference (deposit).
    m_referenceBlock = new QWidget(content);
    auto *refLay = new QVBoxLayout(m_referenceBlock);
    refLay->setContentsMargins(0, 0, 0, 0);
    refLay->setSpacing(4);
    refLay->addWidget(FormRows::label(QStringLiteral("Ref No."), m_referenceBlock));
    m_reference = new QLineEdit(m_referenceBlock);
    m_reference->setObjectName(QStringLiteral("referenceField"));
    m_reference->setPlaceholderText(QStringLiteral("Transaction UTR / Ref Required"));
    refLay->addWidget(m_reference);
    m_referenceHint = FormRows::fieldError(QStringLiteral("referenceHint"), m_referenceBlock);
    refLay->addWidget(new ReservedSlot({m_referenceHint}, m_referenceBlock));
    connect(m_reference, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_referenceHint->hide();
        m_form->setReference(t);
    });
    return m_referenceBlock;
}

QWidget *TraderFundsWindow::buildDetailsBlock(QWidget *content)
{
    // Details (withdrawal).
    m_detailsBlock = new QWidget(content);
    auto *detLay = new QVBoxLayout(m_detailsBlock);
    detLay->setContentsMargins(0, 0, 0, 0);
    detLay->setSpacing(4);
    detLay->addWidget(FormRows::label(QStringLiteral("Details"), m_detailsBlock));
    m_details = new QPlainTextEdit(m_detailsBlock);
    m_details->setObjectName(QStringLiteral("detailsField"));
    m_details->setPlaceholderText(QStringLiteral("Enter Bank Account / UPI ID details here..."));
    // Tab moves on to the next control, as in the single-line fields, instead of inserting a tab
    // character.
    m_details->setTabChangesFocus(true);
    m_details->setFixedHeight(64);
    detLay->addWidget(m_details);
    m_detailsHint = FormRows::fieldError(QStringLiteral("detailsHint"), m_detailsBlock);
    detLay->addWidget(new ReservedSlot({m_detailsHint}, m_detailsBlock));
    connect(m_details, &QPlainTextEdit::textChanged, this, [this] {
        // Unlike QLineEdit::textEdited, this signal also fires when refresh() calls
        // setPlainText(). The comparison stops that echo, which would otherwise hide the hint and
        // send the same text back to the model.
        if (m_details->toPlainText() == m_form->details())
            return;
        m_detailsHint->hide();
        m_form->setDetails(m_details->toPlainText());
    });
    return m_detailsBlock;
}

// Brings the model and the dialog in line with the flag in WorkspaceWindows. isOpen() still gives
// the old state here, so setOpen() has to come last; the form is thus prepared before the dialog
// appears.
void TraderFundsWindow::followOpenFlag()
{
    const bool open = m_windows.isTraderFundsOpen();
    const QString type = m_windows.traderFundsType();
    // The form is opened afresh when the dialog was closed, and also when the type changes while
    // it is open, such as from "DEPOSIT" to "WITHDRAW". A repeated report with the same type
    // leaves the user's entries alone.
    if (open && (!isOpen() || type != m_shownType)) {
        m_shownType = type;
        clearRefusals();
        m_form->open(type);
    } else if (!open && isOpen()) {
        m_form->close();
    }
    setOpen(open);
}

// Writes the model's whole state into the widgets. It runs on every change, including each
// keystroke that the model reports, so texts and lists are replaced only where they differ.
void TraderFundsWindow::refresh()
{
    const TraderFundsModel &f = *m_form;
    const bool deposit = f.isDeposit();

    setTitle(deposit ? QStringLiteral("Request Deposit") : QStringLiteral("Request Withdrawal"));
    if (m_titleIcon)
        m_titleIcon->setPixmap(arrowIcon(deposit, deposit ? Theme::profit() : Theme::loss()));

    FormRows::showText(m_error, f.errorText());
    FormRows::showText(m_success, f.successText());

    // setText() moves the cursor to the end, so writing back an unchanged text would disturb
    // typing in the middle of the amount.
    if (m_amount->text() != f.amountText())
        m_amount->setText(f.amountText());
    // findData() returns -1 for a method that is not in the list; qMax turns that into the first
    // entry.
    m_method->setCurrentIndex(qMax(0, m_method->findData(f.method())));

    const std::optional<PaymentInstruction> chosen = f.chosenInstruction();
    m_depositSection->setVisible(deposit);
    m_loading->setVisible(deposit && f.isLoading());
    // The box needs loading to be over and an instruction to be chosen, so it never shows together
    // with the spinner row.
    m_instructionBox->setVisible(deposit && !f.isLoading() && chosen.has_value());
    m_noInstructions->setVisible(f.showsNoInstructions());
    m_noInstructions->setText(f.noInstructionsText());
    if (deposit && chosen) {
        m_payHeading->setText(f.payHeading());
        const QList<PaymentInstruction> list = f.methodInstructions();
        QStringList labels;
        for (const PaymentInstruction &p : list)
            labels.append(p.selectorLabel());
        // The selector is filled again only if its labels changed. Clearing it on each refresh
        // would drop the current entry and disturb a list the user has open.
        QStringList shown;
        for (int i = 0; i < m_selector->count(); ++i)
            shown.append(m_selector->itemText(i));
        if (labels != shown) {
            m_selector->clear();
            m_selector->addItems(labels);
        }
        // Keeps the index inside the list: with three instructions, an index of 5 selects entry 2.
        m_selector->setCurrentIndex(qBound(0, f.instructionIndex(), int(list.size()) - 1));
        // With a single instruction there is nothing to choose, so the selector is hidden.
        m_selector->setVisible(list.size() > 1);
        rebuildLines();
        m_qrBlock->setVisible(f.showsQr());
        if (f.showsQr()) {
            m_qr->setText(f.upiLink());
            m_qrCaption->setText(f.qrCaption());
        }
    }

    m_referenceBlock->setVisible(deposit);
    if (m_reference->text() != f.reference())
        m_reference->setText(f.reference());
    m_detailsBlock->setVisible(!deposit);
    // As with the amount, an unchanged text is not written again, since setPlainText() resets the
    // cursor and the undo history.
    if (m_details->toPlainText() != f.details())
        m_details->setPlainText(f.details());

    setOkLabel(deposit ? QStringLiteral("Submit Deposit") : QStringLiteral("Submit Withdrawal"));
    setOkBusy(f.isBusy());
    // During a running request the button is marked busy rather than disabled, whatever
    // canSubmit() says at that time.
    setOkDisabled(!f.isBusy() && !f.canSubmit());
}

// Fills the grid with one row per line of the chosen instruction, or empties it if none is chosen.
// A key made of all labels and values tells whether the rows on screen are still right.
void TraderFundsWindow::rebuildLines()
{
    const std::optional<PaymentInstruction> chosen = m_form->chosenInstruction();
    const QList<PaymentInstruction::Line> lines = chosen ? chosen->lines() : QList<PaymentInstruction::Line>();
    // The two control characters mark where a label and a value end. Without them, "AB" with "C"
    // and "A" with "BC" would give the same key.
    QString key;
    for (const PaymentInstruction::Line &l : lines)
        key += l.label + QLatin1Char('\x1f') + l.value + QLatin1Char('\x1e');
    // Most refreshes do not concern these lines; returning early keeps the widgets, and with them
    // any text the user has selected.
    if (key == m_linesKey)
        return;
    m_linesKey = key;
    // takeAt() hands over the layout item, and deleting that does not delete its widget, so both
    // are deleted here.
    while (QLayoutItem *item = m_linesLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int row = 0;
    for (const PaymentInstruction::Line &l : lines) {
        auto *label = new QLabel(l.label, m_lines);
        label->setProperty("kitRole", QStringLiteral("muted"));
        label->setMinimumWidth(52);
        auto *value = new QLabel(l.value, m_lines);
        value->setObjectName(QStringLiteral("lineValue"));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Account numbers, codes and addresses in the fixed-width face, so that they are easy to check; a
        // wallet address is long and has no break, so it gets the small size.
        const bool code = l.label != QLatin1String("Payee") && l.label != QLatin1String("Bank");
        QFont font = code ? Theme::monoFont(l.label == QLatin1String("Address") ? Theme::smallFontPx : Theme::fontPx)
                          : Theme::font(Theme::fontPx, true);
        font.setBold(true);
        value->setFont(font);
        // Names may wrap at spaces; codes stay on one line, and the tooltip gives the full value
        // if it does not fit.
        value->setWordWrap(!code);
        value->setToolTip(l.value);
        auto *copy = new KitButton(QStringLiteral("Copy"), KitButton::Variant::Flat, m_lines);
        // The name is built from a copy of the label, as remove() changes the string in place. A
        // label "A/C No" would give "copy_ACNo".
        copy->setObjectName(QStringLiteral("copy_") +
                            QString(l.label).remove(QLatin1Char(' ')).remove(QLatin1Char('/')));
        copy->setIconName(Icons::Name::Copy);
        copy->setFocusPolicy(Qt::NoFocus);
        copy->setCursor(Qt::PointingHandCursor);
        // The line is captured by value because the list it comes from ends with this method,
        // while the button lives on.
        connect(copy, &QPushButton::clicked, m_form, [this, l] { m_form->copy(l.label, l.value); });
        m_linesLayout->addWidget(label, row, 0);
        m_linesLayout->addWidget(value, row, 1);
        m_linesLayout->addWidget(copy, row, 2);
        ++row;
    }
}

// Shows one refusal at a time: the other hints are hidden, then the field concerned gets its
// message and the focus.
void TraderFundsWindow::showRefusal(TraderFundsModel::Field field, const QString &message)
{
    clearRefusals();
    QLabel *hint = nullptr;
    QWidget *target = nullptr;
    switch (field) {
    case TraderFundsModel::Field::Amount:
        hint = m_amountHint;
        target = m_amount;
        break;
    case TraderFundsModel::Field::Reference:
        hint = m_referenceHint;
        target = m_reference;
        break;
    case TraderFundsModel::Field::Details:
        hint = m_detailsHint;
        target = m_details;
        break;
    // Without a field there is no hint or target to use, so this returns before the null pointers
    // below are reached; the old hints are already cleared.
    case TraderFundsModel::Field::None:
        return;
    }
    hint->setText(message);
    hint->show();
    target->setFocus(Qt::OtherFocusReason);
}

// Used before a submit, when the form is opened afresh and before a new refusal is shown. Only
// visibility changes; the hint texts remain until they are overwritten.
void TraderFundsWindow::clearRefusals()
{
    m_amountHint->hide();
    m_referenceHint->hide();
    m_detailsHint->hide();
}
