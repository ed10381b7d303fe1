/*
 * Takes one money transaction for a client through two stacked pages, a form and a review, and
 * posts it. The model holds the type, amount, date, comment and step: the fields write into it,
 * its signals lead back to refresh() and showStep(), and the review labels are filled from it. OK
 * goes to the model's submit(), whose signals drive what follows. A successful post shows the
 * toast, runs the callback and closes the window, which deletes it. The build functions read the
 * model and showStep() needs their widgets, so the constructor must keep that order.
 */
#include "clients/editors/moneytransactionwindow.h"

#include "ui/kit/formrows.h"
#include "ui/kit/icons.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/theme.h"
#include "ui/kit/toast.h"

#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Makes an empty value label for the review; fillReview() sets its text later.
QLabel *reviewValue(const QString &name, const QFont &font)
{
    auto *l = new QLabel;
    l->setObjectName(name);
    // Plain text keeps a comment such as "<b>x</b>" as typed; the default format would render it
    // as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(font);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

/// A "Label:" / value row of the review; the label stands at the top of a value that wraps.
void addReviewRow(QGridLayout *grid, const QString &label, QWidget *value)
{
    // Rows append in call order. An empty QGridLayout already reports one row, so the first call
    // fills row 1, and the unused row 0 takes no room.
    const int row = grid->rowCount();
    auto *l = new QLabel(label);
    l->setProperty("kitRole", "muted");
    l->setAlignment(Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(l, row, 0, Qt::AlignTop);
    grid->addWidget(value, row, 1);
}

/// A round mark with a plus (money in) or a minus (money out).
QPixmap directionBadge(bool in, qreal dpr)
{
    const QColor color = in ? Theme::profit() : Theme::loss();
    // The pixmap is sized in device pixels but painted in logical ones: at a ratio of 2 it is 56
    // by 56, while the coordinates below still run from 0 to 28.
    QPixmap pm(QSize(28, 28) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new pixmap has undefined content, so the corners outside the circle must be cleared first.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(in ? Theme::profitSoft() : Theme::lossSoft());
    p.drawEllipse(QRectF(0.5, 0.5, 27, 27));
    // The 14 pixel icon is centred in the 28 pixel badge: (28 - 14) / 2 = 7 on each side.
    Icons::paint(p, QRectF(7, 7, 14, 14), in ? Icons::Name::Plus : Icons::Name::Minus, color);
    return pm;
}

} // namespace

MoneyTransactionWindow::MoneyTransactionWindow(QWidget *host, RestClient &rest, const Clock &clock, NodeRef client,
                                               std::function<void()> onPosted, int animationMs)
    : DialogWindow(host, animationMs)
    , m_model(new MoneyTransactionModel(rest, clock, std::move(client), this))
    , m_onPosted(std::move(onPosted))
{
    setObjectName(QStringLiteral("moneyTransaction"));
    setDialogWidth(460);
    setSubtitle(m_model->subtitle());

    // Page 0 is the form and page 1 the review; showStep() and the ensurePolished() call below
    // rely on these positions. The call also sets m_error and m_steps, so nothing may use them
    // earlier.
    setContent(FormRows::pagedBody(&m_error, &m_steps, {buildForm(), buildReview()}, 8));
    m_steps->setObjectName(QStringLiteral("transactionSteps"));
    // The review is measured with its own fonts before it first shows, so that showing it changes no height.
    m_steps->widget(1)->ensurePolished();
    setInitialFocus(m_amount);

    // Typing sends the text to the model, which reports it back here. The comparison leaves a
    // field that already matches alone, since setText() would move the cursor to the end; a quick
    // amount differs and is written in.
    connect(m_model, &MoneyTransactionModel::amountChanged, this, [this](const QString &a) {
        if (m_amount->text() != a)
            m_amount->setText(a);
        refresh();
    });
    connect(m_model, &MoneyTransactionModel::typeChanged, this, &MoneyTransactionWindow::refresh);
    connect(m_model, &MoneyTransactionModel::busyChanged, this, &MoneyTransactionWindow::refresh);
    connect(m_model, &MoneyTransactionModel::stepChanged, this, &MoneyTransactionWindow::showStep);
    connect(m_model, &MoneyTransactionModel::errorChanged, this,
            [this](const QString &e) { FormRows::showText(m_error, e); });
    // The callback runs while the window is still open, and closing comes last because it leads to
    // the window's deletion.
    connect(m_model, &MoneyTransactionModel::posted, this, [this] {
        // The toast belongs to the host and may be gone by now; the QPointer is then null and the
        // notice is skipped.
        if (m_toast)
            m_toast->showSuccess(m_model->successText());
        if (m_onPosted)
            m_onPosted();
        setOpen(false);
    });
    connect(this, &DialogWindow::submitted, m_model, &MoneyTransactionModel::submit);
    // On the review, Cancel reads "Back" and returns to the form.
    setCancelClosesDialog(false);
    // With the built-in closing switched off, the form step has to ask for the close itself.
    connect(this, &DialogWindow::cancelClicked, this, [this] {
        if (m_model->step() == MoneyTransactionModel::Step::Review)
            m_model->backToForm();
        else
            requestClose();
    });
    // Deletion waits for the event loop, because this signal is emitted from inside the window's
    // own code.
    connect(this, &DialogWindow::closed, this, &QObject::deleteLater);
    // Sets the first titles, button labels and page height; it touches widgets of both pages, so
    // it follows their building.
    showStep();
}

// May be left uncalled or given null: a successful post then shows no notice.
void MoneyTransactionWindow::setSuccessToast(Toast *toast)
{
    m_toast = toast;
}

// A date picker has no empty state, so this one value plays that part. The minimum, the starting
// value, the clear button and the change handler must all use it, or a cleared field would reach
// the model as a real date.
QDateTime MoneyTransactionWindow::clearedValue()
{
    return QDateTime(QDate(2000, 1, 1), QTime(0, 0));
}

QWidget *MoneyTransactionWindow::buildForm()
{
    auto *page = new QWidget;
    auto *lay = new QVBoxLayout(page);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(8);
    lay->addWidget(buildTypes());

    QGridLayout *g = nullptr;
    QWidget *form = FormRows::page(&g);
    g->setColumnMinimumWidth(0, 80);
    FormRows::addRow(g, QStringLiteral("Amount:"), buildAmount());

    m_comment = new QPlainTextEdit;
    m_comment->setObjectName(QStringLiteral("commentField"));
    m_comment->setPlaceholderText(QStringLiteral("Internal transaction description..."));
    m_comment->setFixedHeight(58);
    // Tab moves on to the next field instead of typing a tab character into the comment.
    m_comment->setTabChangesFocus(true);
    // This goes one way: no handler here writes the model's comment back into the box.
    connect(m_comment, &QPlainTextEdit::textChanged, this, [this] { m_model->setComment(m_comment->toPlainText()); });
    FormRows::addRow(g, QStringLiteral("Comment:"), m_comment);
    FormRows::addRow(g, QStringLiteral("Date/Time:"), buildDate());
    lay->addWidget(form);
    lay->addStretch(1);
    return page;
}

// Builds one radio button per model type. The button's id is the type's index in types(), which
// the click handler and refresh() both use to translate between button and type.
QWidget *MoneyTransactionWindow::buildTypes()
{
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("typeBox"));
    auto *lay = new QVBoxLayout(box);
    lay->setContentsMargins(10, 6, 10, 8);
    lay->setSpacing(6);
    lay->addWidget(FormRows::label(QStringLiteral("Transaction Type")));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    m_types = new QButtonGroup(box);
    const QStringList &types = MoneyTransactionModel::types();
    for (qsizetype i = 0; i < types.size(); ++i) {
        auto *radio = new QRadioButton(MoneyTransactionModel::typeLabel(types.at(i)));
        radio->setObjectName(QStringLiteral("type_") + types.at(i));
        radio->setChecked(types.at(i) == m_model->type());
        m_types->addButton(radio, int(i));
        // Three buttons to a row: index 4 lands in row 1, column 1.
        grid->addWidget(radio, int(i / 3), int(i % 3));
    }
    // idClicked comes from clicks and not from setChecked(), so refresh() can tick a button
    // without calling back into the model.
    connect(m_types, &QButtonGroup::idClicked, this,
            [this](int id) { m_model->setType(MoneyTransactionModel::types().value(id)); });
    lay->addLayout(grid);
    return box;
}

QWidget *MoneyTransactionWindow::buildAmount()
{
    auto *amountBox = new QWidget;
    auto *amountLay = new QVBoxLayout(amountBox);
    amountLay->setContentsMargins(0, 0, 0, 0);
    amountLay->setSpacing(4);
    // The range reaches below zero, so negative amounts are admitted too.
    m_amount = FormRows::numberField(QStringLiteral("amountField"), 2, nullptr, -1e10, 1e10);
    m_amount->setPlaceholderText(QStringLiteral("0.00"));
    connect(m_amount, &QLineEdit::textChanged, m_model, &MoneyTransactionModel::setAmount);
    amountLay->addWidget(m_amount);
    auto *quick = new QHBoxLayout;
    quick->setSpacing(4);
    for (int value : MoneyTransactionModel::quickAmounts()) {
        auto *b = new KitButton(MoneyTransactionModel::quickLabel(value));
        b->setObjectName(QStringLiteral("quick_%1").arg(value));
        // Without a focus policy a click leaves the keyboard focus where it was, for example in
        // the amount field.
        b->setFocusPolicy(Qt::NoFocus);
        // The button doesn't touch the field itself: the model works out the new amount, and
        // amountChanged brings it into the field.
        connect(b, &QPushButton::clicked, this, [this, value] { m_model->applyQuick(value); });
        quick->addWidget(b, 1);
    }
    amountLay->addLayout(quick);
    return amountBox;
}

// Builds the picker and its clear button. An absent date in the model and clearedValue() in the
// picker stand for each other, and the conversion is done here in both directions.
QWidget *MoneyTransactionWindow::buildDate()
{
    auto *dateRow = new QWidget;
    auto *dateLay = new QHBoxLayout(dateRow);
    dateLay->setContentsMargins(0, 0, 0, 0);
    dateLay->setSpacing(4);
    m_date = new QDateTimeEdit;
    m_date->setObjectName(QStringLiteral("dateField"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("dd MMM yyyy  hh:mm AP"));
    m_date->setMinimumDateTime(clearedValue());
    // Qt shows this text in place of the date when the picker stands at its minimum. It has to be
    // a space, since an empty string turns the feature off.
    m_date->setSpecialValueText(QStringLiteral(" "));
    m_date->setDateTime(m_model->dateTime().value_or(clearedValue()));
    // Connected after the starting value is set, so building the form doesn't write that value
    // back to the model.
    connect(m_date, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &dt) {
        m_model->setDateTime(dt == clearedValue() ? std::nullopt : std::optional<QDateTime>(dt));
    });
    dateLay->addWidget(m_date, 1);
    auto *clear = new QToolButton;
    clear->setObjectName(QStringLiteral("dateClear"));
    clear->setIcon(Icons::icon(Icons::Name::Close));
    clear->setToolTip(QStringLiteral("Clear"));
    clear->setFocusPolicy(Qt::NoFocus);
    // Clearing sets the minimum, and the handler above then passes nullopt to the model.
    connect(clear, &QToolButton::clicked, this, [this] { m_date->setDateTime(clearedValue()); });
    dateLay->addWidget(clear);
    return dateRow;
}

// Lays out the review with empty labels. They are kept as members so that fillReview() can write
// them anew each time the step is entered.
QWidget *MoneyTransactionWindow::buildReview()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("transactionReview"));
    auto *lay = new QVBoxLayout(page);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(8);

    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("reviewBox"));
    auto *boxLay = new QVBoxLayout(box);
    boxLay->setContentsMargins(12, 10, 12, 12);
    boxLay->setSpacing(10);

    boxLay->addLayout(buildReviewHead());

    auto *rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setObjectName(QStringLiteral("reviewRule"));
    boxLay->addWidget(rule);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(7);
    grid->setColumnMinimumWidth(0, 70);
    grid->setColumnStretch(1, 1);
    // The figures and the amount in words share one grid cell, so a single "Amount:" label stands
    // for both.
    auto *amount = new QWidget;
    auto *amountLay = new QVBoxLayout(amount);
    amountLay->setContentsMargins(0, 0, 0, 0);
    amountLay->setSpacing(2);
    m_reviewAmount = reviewValue(QStringLiteral("reviewAmount"), Theme::font(15, true));
    m_reviewWords = reviewValue(QStringLiteral("reviewWords"), Theme::font(Theme::fontPx, true));
    amountLay->addWidget(m_reviewAmount);
    amountLay->addWidget(m_reviewWords);
    addReviewRow(grid, QStringLiteral("Amount:"), amount);
    m_reviewClient = reviewValue(QStringLiteral("reviewClient"), Theme::font(Theme::fontPx + 1, true));
    addReviewRow(grid, QStringLiteral("Client:"), m_reviewClient);
    m_reviewDate = reviewValue(QStringLiteral("reviewDate"), Theme::font(Theme::fontPx));
    addReviewRow(grid, QStringLiteral("Date/Time:"), m_reviewDate);
    m_reviewComment = reviewValue(QStringLiteral("reviewComment"), Theme::font(Theme::fontPx));
    addReviewRow(grid, QStringLiteral("Comment:"), m_reviewComment);
    boxLay->addLayout(grid);
    lay->addWidget(box);

    auto *note = new QLabel(QStringLiteral("Check the type, the amount and the client before posting."));
    note->setObjectName(QStringLiteral("reviewNote"));
    note->setProperty("kitRole", "muted");
    note->setWordWrap(true);
    lay->addWidget(note);
    lay->addStretch(1);
    return page;
}

QLayout *MoneyTransactionWindow::buildReviewHead()
{
    // The type, large and coloured by what it does to the account.
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    m_reviewBadge = new QLabel;
    m_reviewBadge->setObjectName(QStringLiteral("reviewBadge"));
    // Matches the logical size that directionBadge() draws, so the badge is neither cut nor
    // padded.
    m_reviewBadge->setFixedSize(28, 28);
    head->addWidget(m_reviewBadge, 0, Qt::AlignVCenter);
    auto *headTexts = new QVBoxLayout;
    headTexts->setSpacing(1);
    m_reviewType = reviewValue(QStringLiteral("reviewType"), Theme::font(16, true));
    m_reviewEffect = reviewValue(QStringLiteral("reviewEffect"), Theme::font(Theme::fontPx));
    m_reviewEffect->setProperty("kitRole", "muted");
    headTexts->addWidget(m_reviewType);
    headTexts->addWidget(m_reviewEffect);
    head->addLayout(headTexts, 1);
    return head;
}

// Copies the model's current values into the review labels. showStep() calls it on entering the
// review, before the page is measured and shown.
void MoneyTransactionWindow::fillReview()
{
    // A direction of zero or below counts as money out and takes the loss colour and the minus.
    const bool in = m_model->direction() > 0;
    const QColor color = in ? Theme::profit() : Theme::loss();
    // Drawn anew on each visit, so it suits the pixel ratio of the screen the window is on now.
    m_reviewBadge->setPixmap(directionBadge(in, devicePixelRatioF()));
    m_reviewType->setText(m_model->typeHeading());
    QPalette pal = m_reviewType->palette();
    pal.setColor(QPalette::WindowText, color);
    m_reviewType->setPalette(pal);
    m_reviewEffect->setText(m_model->effectText());
    m_reviewAmount->setText(m_model->amountFigures());
    m_reviewAmount->setPalette(pal);
    m_reviewWords->setText(m_model->amountWords());
    m_reviewClient->setText(m_model->reviewClient());
    m_reviewDate->setText(m_model->reviewDate());
    // Trimming affects just what is shown: a comment of blanks appears as a dash, while the model
    // keeps the text as typed.
    const QString comment = m_model->comment().trimmed();
    m_reviewComment->setText(comment.isEmpty() ? QStringLiteral("\u2014") : comment);
}

void MoneyTransactionWindow::holdStepsHeight()
{
    // Both steps take the room of the taller one, whichever shows, so that going to the review and back moves no
    // button. The room only grows while the dialog lives.
    const int width = m_steps->width() > 0 ? m_steps->width() : m_steps->sizeHint().width();
    // Starting from the present minimum is what stops the room from shrinking. With a minimum of
    // 300, a form of 280 and a review of 340 it becomes 340, and a later review of 310 leaves it
    // there.
    int need = m_steps->minimumHeight();
    for (int i = 0; i < m_steps->count(); ++i) {
        const QWidget *page = m_steps->widget(i);
        // Wrapped labels need more height in less width, so such a page is asked for its height at
        // the real width; its plain size hint could be too small.
        need = std::max(need, page->hasHeightForWidth() ? page->heightForWidth(width) : page->sizeHint().height());
    }
    m_steps->setMinimumHeight(need);
}

// Brings the window in line with the model's step. The review is filled before the heights are
// measured, as its texts decide how far it wraps, and the room is reserved before the page
// switches, so nothing jumps.
void MoneyTransactionWindow::showStep()
{
    const bool review = m_model->step() == MoneyTransactionModel::Step::Review;
    if (review)
        fillReview();
    holdStepsHeight();
    m_steps->setCurrentIndex(review ? 1 : 0);
    setCancelLabel(review ? QStringLiteral("Back") : QStringLiteral("Cancel"));
    refresh();
    // Before the dialog is settled, focus is left to setInitialFocus(). Afterwards it moves to OK
    // on the review and back to the amount on the form.
    if (isSettled()) {
        if (review)
            okButton()->setFocus(Qt::OtherFocusReason);
        else
            m_amount->setFocus(Qt::OtherFocusReason);
    }
}

// Rereads the title, buttons and type from the model. It can run any number of times, so several
// signals are connected to it.
void MoneyTransactionWindow::refresh()
{
    setTitle(m_model->title());
    setOkLabel(m_model->okLabel());
    setOkBusy(m_model->busy());
    // Just a blank amount disables OK here; "0" does not.
    setOkDisabled(m_model->amount().trimmed().isEmpty());
    // While a post is under way, the button can't be used to go back or close.
    cancelButton()->setEnabled(!m_model->busy());
    // A type missing from the list gives index -1, for which the group has no button; the null
    // check then leaves the choice as it is.
    if (QAbstractButton *b = m_types->button(int(MoneyTransactionModel::types().indexOf(m_model->type()))))
        b->setChecked(true);
}
