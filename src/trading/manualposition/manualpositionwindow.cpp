/*
 * Shows the manual position form in a dialog and keeps its fields in step with a
 * ManualPositionModel. Edits go from the widgets to the model, and its changed() signal runs
 * refresh(), which writes the model's state back into them. Whether the dialog is open is decided
 * by a flag in WorkspaceWindows: close requests from the dialog and the model go there, and
 * followOpenFlag() applies the result. The model must exist before the content is built, and the
 * content before the first refresh.
 */
#include "trading/manualposition/manualpositionwindow.h"

#include "app/workspace/workspacewindows.h"
#include "core/soundsink.h"
#include "model/format.h"
#include "ui/kit/choiceswitch.h"
#include "ui/kit/formrows.h"
#include "ui/kit/icons.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/suggestionlist.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The time field shows this moment as its empty state ("cleared").
const QDateTime kNoTime(QDate(2000, 1, 1), QTime(0, 0));

/// "{exchange} • {segment}", or only the exchange when the record has no segment.
QString marketText(const Symbol &s)
{
    return s.segment.isEmpty() ? s.exchange : QStringLiteral("%1 • %2").arg(s.exchange, s.segment);
}

// QLineEdit::setText() moves the cursor to the end. Typed text comes back through refresh(), so
// without this check a letter inserted in the middle of a name would throw the cursor to its end.
void setTextKeepingCursor(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text)
        edit->setText(text);
}
} // namespace

// `windows` is kept as a reference and `sounds` is captured by one in a connection, so both must
// outlive the window. `userHolds` is moved into the model.
ManualPositionWindow::ManualPositionWindow(QWidget *host, WorkspaceWindows &windows, RestClient &rest,
                                           TradingStore &store, AccountList &accountList, SoundSink &sounds,
                                           const Clock &clock, std::function<bool(const QString &)> userHolds,
                                           ManualPositionTimings timings, int animationMs)
    : DialogWindow(host, animationMs)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("manualPositionWindow"));
    // Created first because buildContent() connects the fields to it; as a child of the window it
    // is deleted with it.
    m_form = new ManualPositionModel(rest, store, accountList, clock, std::move(userHolds), timings, this);

    setTitle(QStringLiteral("Manual Position Entry"));
    setSubtitle(QStringLiteral("Standard Order Execution"));
    setDialogWidth(420);
    setShowHelp(true);
    setCloseOnRequest(false);
    setContent(buildContent());
    setInitialFocus(m_account);

    connect(this, &DialogWindow::submitted, m_form, &ManualPositionModel::execute);
    // The dialog is not closed here: the service changes its flag, and the flag's signal brings
    // the change back to followOpenFlag().
    connect(this, &DialogWindow::closeRequested, this, [this] { m_windows.closeManualPosition(); });
    connect(m_form, &ManualPositionModel::closeRequested, this, [this] { m_windows.closeManualPosition(); });
    connect(m_form, &ManualPositionModel::changed, this, &ManualPositionWindow::refresh);
    connect(m_form, &ManualPositionModel::clientChosen, this, [&sounds] { sounds.play(SoundKey::ClientSelect); });
    connect(&m_windows, &WorkspaceWindows::manualPositionOpenChanged, this, &ManualPositionWindow::followOpenFlag);

    // The signals report only later changes, so the current state is applied once by hand. The
    // flag may already be set when the window is built.
    refresh();
    followOpenFlag();
}

// The row counter is passed by reference through the helpers, so the order of these calls is the
// order on screen. The suggestion lists come after the rows because they attach to fields made
// there.
QWidget *ManualPositionWindow::buildContent()
{
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    int row = 0;
    addSearchRows(content, grid, row);
    addTradeRows(content, grid, row);
    addEntryRows(content, grid, row);
    m_error = FormRows::notice(FormRows::Notice::Error, QStringLiteral("errorBox"), content);
    grid->addWidget(m_error, row++, 0, 1, 2);
    m_success = FormRows::notice(FormRows::Notice::Success, QStringLiteral("successBox"), content);
    grid->addWidget(m_success, row++, 0, 1, 2);
    buildSuggestionLists();
    // Connected last, so that the ranges and start values set above do not reach the model as if
    // the user had entered them.
    connectFields();
    return content;
}

void ManualPositionWindow::addSearchRows(QWidget *content, QGridLayout *grid, int &row)
{
    // Client account.
    m_account = new QLineEdit(content);
    m_account->setObjectName(QStringLiteral("accountField"));
    m_account->setPlaceholderText(QStringLiteral("Search by username or ID..."));
    m_account->addAction(Icons::icon(Icons::Name::User), QLineEdit::LeadingPosition);
    m_accountId = FormRows::hint(QStringLiteral("accountIdNote"), content);
    grid->addWidget(FormRows::labelled(QStringLiteral("Client Account"), m_account, content, m_accountId), row++, 0, 1,
                    2);

    // Instrument.
    m_instrument = new QLineEdit(content);
    m_instrument->setObjectName(QStringLiteral("instrumentField"));
    m_instrument->setPlaceholderText(QStringLiteral("Search symbol..."));
    m_instrument->addAction(Icons::icon(Icons::Name::Search), QLineEdit::LeadingPosition);
    m_instrumentInfo = FormRows::hint(QStringLiteral("instrumentNote"), content);
    grid->addWidget(FormRows::labelled(QStringLiteral("Instrument / Script"), m_instrument, content, m_instrumentInfo),
                    row++, 0, 1, 2);
}

void ManualPositionWindow::addTradeRows(QWidget *content, QGridLayout *grid, int &row)
{
    // Side and amount.
    m_side = new ChoiceSwitch({{QStringLiteral("BUY"), QStringLiteral("BUY"), KitTone::Profit},
                               {QStringLiteral("SELL"), QStringLiteral("SELL"), KitTone::Loss}},
                              content);
    m_side->setObjectName(QStringLiteral("sideSwitch"));
    // The left cell leaves `row` as it is and the right cell advances it, which puts the two side
    // by side.
    grid->addWidget(FormRows::labelled(QStringLiteral("Order Side"), m_side, content), row, 0);

    auto *amountRow = new QWidget(content);
    auto *amountLay = new QHBoxLayout(amountRow);
    amountLay->setContentsMargins(0, 0, 0, 0);
    amountLay->setSpacing(6);
    m_amount = new QDoubleSpinBox(amountRow);
    m_amount->setObjectName(QStringLiteral("amountField"));
    // Whole numbers only, from 0 to 1e9, whichever unit is chosen.
    m_amount->setDecimals(0);
    m_amount->setRange(0, 1e9);
    m_amount->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_amount->setAlignment(Qt::AlignRight);
    m_unit = new ChoiceSwitch({{QStringLiteral("LOT"), QStringLiteral("LOT"), KitTone::Accent},
                               {QStringLiteral("QTY"), QStringLiteral("QTY"), KitTone::Accent}},
                              amountRow);
    m_unit->setObjectName(QStringLiteral("unitSwitch"));
    m_unit->setFixedWidth(84);
    amountLay->addWidget(m_amount, 1);
    amountLay->addWidget(m_unit);
    grid->addWidget(FormRows::labelled(QStringLiteral("Amount"), amountRow, content), row++, 1);

    // Price and brokerage.
    m_price = new QDoubleSpinBox(content);
    m_price->setObjectName(QStringLiteral("priceField"));
    m_price->setDecimals(2);
    m_price->setRange(0, 1e12);
    m_price->setSingleStep(0.05);
    // The special text replaces the whole display, prefix included, at the minimum of 0. It has to
    // be a space, since an empty string would turn the feature off.
    m_price->setSpecialValueText(QStringLiteral(" ")); // 0 shows as an empty field
    // The price is reported when typing ends, by Enter or loss of focus. Otherwise typing 105
    // would send 1, 10 and 105 to the model in turn.
    m_price->setKeyboardTracking(false);
    m_price->setButtonSymbols(QAbstractSpinBox::NoButtons); // arrows, wheel and Page keys still step by 0.05
    m_price->setAlignment(Qt::AlignRight);
    m_price->setPrefix(Format::rupee() + QLatin1Char(' '));
    grid->addWidget(FormRows::labelled(QStringLiteral("Execution Price"), m_price, content), row, 0);

    m_brokerage = new QLineEdit(content);
    m_brokerage->setObjectName(QStringLiteral("brokerageField"));
    m_brokerage->setReadOnly(true);
    m_brokerage->setFocusPolicy(Qt::NoFocus);
    auto *rupeeLay = new QHBoxLayout(m_brokerage);
    rupeeLay->setContentsMargins(7, 0, 0, 0);
    auto *rupee = new QLabel(Format::rupee(), m_brokerage);
    rupee->setObjectName(QStringLiteral("brokerageRupee"));
    rupeeLay->addWidget(rupee, 0, Qt::AlignVCenter);
    rupeeLay->addStretch(1);
    m_brokerage->setTextMargins(12, 0, 0, 0);
    grid->addWidget(FormRows::labelled(QStringLiteral("Brokerage Auto Calculated"), m_brokerage, content), row++, 1);
}

void ManualPositionWindow::addEntryRows(QWidget *content, QGridLayout *grid, int &row)
{
    // Product.
    m_product = new ChoiceSwitch({{QStringLiteral("NRML"), QStringLiteral("NRML"), KitTone::Accent},
                                  {QStringLiteral("MIS"), QStringLiteral("MIS"), KitTone::Accent}},
                                 content);
    m_product->setObjectName(QStringLiteral("productSwitch"));
    // Product has no partner on the right, so the row is advanced here already.
    grid->addWidget(FormRows::labelled(QStringLiteral("Product"), m_product, content), row++, 0);

    // Transaction time.
    auto *timeRow = new QWidget(content);
    auto *timeLay = new QHBoxLayout(timeRow);
    timeLay->setContentsMargins(0, 0, 0, 0);
    timeLay->setSpacing(4);
    m_time = new QDateTimeEdit(timeRow);
    m_time->setObjectName(QStringLiteral("timeField"));
    m_time->setDisplayFormat(QStringLiteral("dd-MM-yyyy  hh:mm"));
    m_time->setCalendarPopup(true);
    // Qt shows the special text only while the value equals the minimum, so the minimum must be
    // exactly kNoTime for the cleared state to appear as dashes.
    m_time->setMinimumDateTime(kNoTime);
    m_time->setSpecialValueText(QStringLiteral("dd-mm-yyyy  --:--"));
    // As with the price, a half-typed date is not sent on.
    m_time->setKeyboardTracking(false);
    auto *now = new KitButton(QStringLiteral("Now"), KitButton::Variant::Default, timeRow);
    now->setObjectName(QStringLiteral("timeNowButton"));
    now->setToolTip(QStringLiteral("Set to the current time"));
    auto *clear = new QToolButton(timeRow);
    clear->setObjectName(QStringLiteral("timeClearButton"));
    clear->setIcon(Icons::icon(Icons::Name::Close));
    clear->setToolTip(QStringLiteral("Clear"));
    clear->setFixedSize(Theme::controlHeight, Theme::controlHeight);
    timeLay->addWidget(m_time, 1);
    timeLay->addWidget(now);
    timeLay->addWidget(clear);
    grid->addWidget(FormRows::labelled(QStringLiteral("Transaction Date / Time"), timeRow, content), row++, 0, 1, 2);
    // Now and Clear change the model, not the field; refresh() then shows the result. The time set
    // here is the same one that refresh() takes the field's upper limit from.
    connect(now, &QPushButton::clicked, this, [this] { m_form->setTransactionTime(m_form->latestTransactionTime()); });
    // An invalid QDateTime stands for "no time" in the model.
    connect(clear, &QToolButton::clicked, this, [this] { m_form->setTransactionTime(QDateTime()); });

    // Comment.
    m_comment = new QLineEdit(content);
    m_comment->setObjectName(QStringLiteral("commentField"));
    m_comment->setPlaceholderText(QStringLiteral("Reason for manual entry..."));
    grid->addWidget(FormRows::labelled(QStringLiteral("Internal Comment"), m_comment, content), row++, 0, 1, 2);
}

void ManualPositionWindow::buildSuggestionLists()
{
    // The lists float over the fields below them, inside the dialog.
    m_accountList = new SuggestionList(m_account, this);
    m_accountList->setObjectName(QStringLiteral("accountList"));
    m_instrumentList = new SuggestionList(m_instrument, this);
    m_instrumentList->setObjectName(QStringLiteral("instrumentList"));

    // textEdited fires only for the user's own edits, so the text that refresh() writes is not
    // taken for a new search.
    connect(m_account, &QLineEdit::textEdited, m_form, &ManualPositionModel::setAccountSearchText);
    // The row is an index into m_offered, the copy from which refresh() filled the list, so it
    // names the client that was on display.
    connect(m_accountList, &SuggestionList::chosen, this, [this](int row) {
        if (row >= 0 && row < m_offered.size())
            m_form->chooseClient(m_offered[row]);
    });
    connect(m_accountList, &SuggestionList::dismissed, this, [this] { m_form->setAccountListOpen(false); });
    connect(m_instrument, &QLineEdit::textEdited, m_form, &ManualPositionModel::setInstrumentSearchText);
    connect(m_instrumentList, &SuggestionList::chosen, this, [this](int row) {
        const QList<Symbol> &results = m_form->instrumentResults();
        // Here the row is looked up in the model's current results, so refresh() must list them in
        // the same order and without leaving any out.
        if (row >= 0 && row < results.size())
            m_form->chooseInstrument(results[row]);
    });
    connect(m_instrumentList, &SuggestionList::dismissed, this, [this] { m_form->setInstrumentListOpen(false); });
    connect(m_accountList, &SuggestionList::openRequested, this, [this] { m_form->setAccountListOpen(true); });
    connect(m_instrumentList, &SuggestionList::openRequested, this, [this] { m_form->setInstrumentListOpen(true); });
    // The signal covers the whole application, and `now` is null when focus leaves it, which
    // closes both lists. Focus has to stay in the field while its list is in use, because any
    // other widget taking it closes the list.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now != m_account)
            m_form->setAccountListOpen(false);
        if (now != m_instrument)
            m_form->setInstrumentListOpen(false);
    });
}

// Carries the remaining fields into the model. The spin boxes and the time field also signal when
// code changes them, which is why refresh() blocks their signals.
void ManualPositionWindow::connectFields()
{
    connect(m_side, &ChoiceSwitch::chosen, m_form, &ManualPositionModel::setSide);
    connect(m_amount, &QDoubleSpinBox::valueChanged, m_form, &ManualPositionModel::setAmount);
    connect(m_unit, &ChoiceSwitch::chosen, this,
            [this](const QString &v) { m_form->setAmountInLots(v == QLatin1String("LOT")); });
    connect(m_price, &QDoubleSpinBox::valueChanged, m_form, &ManualPositionModel::setPrice);
    connect(m_product, &ChoiceSwitch::chosen, m_form, &ManualPositionModel::setProduct);
    // Translates the field's empty state back: 1 January 2000, 00:00 becomes an invalid time, so
    // that exact moment cannot be entered as a real one.
    connect(m_time, &QDateTimeEdit::dateTimeChanged, this,
            [this](const QDateTime &dt) { m_form->setTransactionTime(dt == kNoTime ? QDateTime() : dt); });
    connect(m_comment, &QLineEdit::textEdited, m_form, &ManualPositionModel::setComment);
}

void ManualPositionWindow::followOpenFlag()
{
    const bool open = m_windows.isManualPositionOpen();
    // isOpen() still gives the old state here, so the model's open() runs only on the step from
    // closed to open, and before the dialog shows. A repeated signal while open does not run it
    // again.
    if (open && !isOpen())
        m_form->open();
    setOpen(open);
    if (!open) {
        // The lists are children of the window rather than of the content, and are hidden directly
        // instead of waiting for a change in the model.
        m_accountList->setShown(false);
        m_instrumentList->setShown(false);
    }
}

// Rewrites the form from the model after a change, often one that the user is just making. It must
// therefore leave matching text alone and must not send its own writes back as edits.
void ManualPositionWindow::refresh()
{
    const ManualPositionModel &f = *m_form;

    setTextKeepingCursor(m_account, f.accountFieldText());
    m_accountId->setText(f.hasAccount() ? QStringLiteral("ID: %1").arg(f.accountId()) : QString());
    // Kept as a member because the handler for a chosen row needs the same clients in the same
    // order as the items built below.
    m_offered = f.offeredClients();
    QList<SuggestionList::Item> clients;
    for (const Client &c : m_offered)
        clients.append({c.username, QStringLiteral("ID: %1").arg(c.id), QString(), QString()});
    m_accountList->setItems(clients);
    // The model may call the list open while the window is hidden; it is shown only when both
    // agree.
    m_accountList->setShown(f.isAccountListOpen() && isVisible());

    setTextKeepingCursor(m_instrument, f.instrumentFieldText());
    m_instrumentInfo->setText(f.instrument() ? marketText(*f.instrument()) : QString());
    QList<SuggestionList::Item> symbols;
    for (const Symbol &s : f.instrumentResults()) {
        // A symbol without a known price gets an empty price column rather than a zero.
        const std::optional<double> last = f.quotePrice(s);
        symbols.append({s.tradingsymbol, marketText(s), last ? Format::money(*last) : QString(), QString()});
    }
    m_instrumentList->setItems(symbols);
    m_instrumentList->setShown(f.isInstrumentListOpen() && isVisible());

    m_side->setValue(f.side());
    m_unit->setValue(f.amountInLots() ? QStringLiteral("LOT") : QStringLiteral("QTY"));
    m_product->setValue(f.product());
    {
        // Without the blockers, setting a value would call the model's setter from inside its own
        // change signal. They last until the end of this block.
        const QSignalBlocker b1(m_amount), b2(m_price), b3(m_time);
        // Only real changes are written back, so that text being typed stays as it is.
        if (m_amount->value() != f.amount())
            m_amount->setValue(f.amount());
        if (m_price->value() != f.price())
            m_price->setValue(f.price());
        // The limit is moved before the time is written, since the field would clamp a newer time
        // to the old limit. Seconds are dropped because the field shows none: 14:37:52 gives a
        // limit of 14:37.
        const QDateTime latest = f.latestTransactionTime().toLocalTime();
        m_time->setMaximumDateTime(QDateTime(latest.date(), QTime(latest.time().hour(), latest.time().minute())));
        // The field works in local time, and a missing time is shown as kNoTime, the value that
        // the change handler turns back into an invalid one.
        const QDateTime shown = f.transactionTime().isValid() ? f.transactionTime().toLocalTime() : kNoTime;
        if (m_time->dateTime() != shown)
            m_time->setDateTime(shown);
    }
    // Rewriting an equal comment would move the cursor to its end while the user types.
    if (m_comment->text() != f.comment())
        m_comment->setText(f.comment());

    FormRows::showText(m_error, f.errorText());
    FormRows::showText(m_success, f.successText().toUpper());

    // Label and busy state both come from isBusy(), so the button follows an execution only as far
    // as the model emits changed() when it starts and ends.
    setOkLabel(f.isBusy() ? QStringLiteral("EXECUTING...") : QStringLiteral("EXECUTE POSITION"));
    setOkBusy(f.isBusy());
}
