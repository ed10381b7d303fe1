/*
 * Builds the floating order ticket and keeps its widgets in step with a TicketModel. Edits, clicks
 * and keys go to the model; its changed signal runs refresh, which writes the model's state back
 * into the controls and the two search lists. Opening and closing run through WorkspaceWindows:
 * ticketOpenChanged leads to syncOpen, which shows or hides the frame, while the ticket's own
 * close paths ask the model, whose closeRequested reaches closeTicket. The search lists get their
 * keys through eventFilter; other keys that the fields leave unused arrive in keyPressEvent.
 */
#include "trading/ticket/ticketwindow.h"

#include "app/ticket/ticketmodel.h"
#include "app/workspace/keymap.h"
#include "app/workspace/workspacewindows.h"
#include "core/soundsink.h"
#include "model/format.h"
#include "model/symboldisplayname.h"
#include "trading/ticket/ticketlistdelegate.h"
#include "ui/kit/dialogtitlebar.h"
#include "ui/kit/formrows.h"
#include "ui/kit/hosttie.h"
#include "ui/kit/resultbox.h"
#include "ui/kit/tabstrip.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kMargin = 12;
// Rows a search list shows before it has to scroll; see placeList.
constexpr int kListRows = 6;
constexpr int kEdgeGap = 16;
constexpr int kTopGap = 72;

// QLineEdit::setText moves the cursor to the end and drops the selection, so a refresh in the
// middle of typing must not write back a text that is already there.
void setTextIfDifferent(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

/// Writes a number into a field unless the field already reads that number (so typing "12." is left alone).
void showNumber(QLineEdit *field, double value, int decimals)
{
    // An empty field counts as 0 and is left empty. A typed "0" also stays, because it parses to
    // the same value.
    bool ok = false;
    const double shown = field->text().toDouble(&ok);
    if ((ok && shown == value) || (!ok && field->text().isEmpty() && value == 0))
        return;
    // Zero becomes an empty field, so the placeholder shows. Negative decimals mean the shortest
    // form of up to 15 significant digits: 75 gives "75" and 0.5 gives "0.5".
    field->setText(value == 0         ? QString()
                       : decimals < 0 ? QString::number(value, 'g', 15)
                                      : Format::fixed(value, decimals));
}

/// Puts `count` rows into a list, reusing the items in place so hover and the current row survive a refresh.
void fillList(QListWidget *list, int count, const std::function<void(QListWidgetItem *, int)> &fill)
{
    // takeItem hands the item over to the caller, so it has to be deleted here.
    while (list->count() > count)
        delete list->takeItem(list->count() - 1);
    for (int i = 0; i < count; ++i) {
        QListWidgetItem *item = list->item(i);
        // Creating an item with the list as its parent appends it. The rows before i exist by
        // then, so the new item lands exactly at row i.
        if (!item)
            item = new QListWidgetItem(list);
        fill(item, i);
    }
}

} // namespace

// The parent is the host's top-level window, not the host, so the ticket can be moved over the
// whole window. HostTie then makes up for the host not being the parent.
TicketWindow::TicketWindow(QWidget *host, RestClient &rest, TradingStore &store, AuthStore &auth,
                           AccountList &accountList, WorkspaceWindows &windows, SoundSink &sounds, int searchDebounceMs,
                           int successMs)
    : QFrame(host ? host->window() : nullptr)
    , m_windows(windows)
    , m_window(host ? host->window() : nullptr)
{
    setObjectName(QStringLiteral("orderTicket"));
    // Has to exist before buildUi, which connects the controls straight to it.
    m_model = new TicketModel(rest, store, auth, accountList, searchDebounceMs, successMs, this);
    buildUi();
    connect(m_model, &TicketModel::changed, this, &TicketWindow::refresh);
    // The lambda keeps a reference to sounds, so the sink has to outlive the ticket.
    connect(m_model, &TicketModel::accountChosen, this, [&sounds] { sounds.play(SoundKey::ClientSelect); });
    connect(m_model, &TicketModel::closeRequested, &m_windows, &WorkspaceWindows::closeTicket);
    connect(&m_windows, &WorkspaceWindows::ticketOpenChanged, this, &TicketWindow::syncOpen);
    // Lets eventFilter see the window's resizes and pull the ticket back inside.
    if (m_window)
        m_window->installEventFilter(this);
    // It floats in the window but belongs to its host (the workspace): gone with it, hidden with it.
    auto *tie = new HostTie(this, host);
    connect(tie, &HostTie::hostHidden, this, &QWidget::hide);
    // The host coming back reopens the ticket only if the open flag still stands. The isHidden
    // test avoids a second open of a ticket that is already showing.
    connect(tie, &HostTie::hostShown, this, [this] {
        if (isHidden() && m_windows.isTicketOpen())
            syncOpen();
    });
    // An explicit hide keeps Qt from showing this child along with its parent. syncOpen then
    // covers a flag that was already set before the signal was connected.
    hide();
    syncOpen();
}

TicketWindow::~TicketWindow() = default;

void TicketWindow::buildUi()
{
    setFixedWidth(kWidth);
    setAutoFillBackground(false);
    // A click on an empty part of the ticket takes the focus to the frame itself, so its keys go
    // on working, while Tab never stops on the frame.
    setFocusPolicy(Qt::ClickFocus);

    auto *outer = new QVBoxLayout(this);
    // One pixel on each side stays free for the border that paintEvent draws. This is why the body
    // is kWidth - 2 = 318 wide.
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    // The frame follows its size hint, so it grows and shrinks when refresh shows or hides the
    // trigger row, the lot hint or the stale price banner.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    m_titleBar = new DialogTitleBar(this, DialogTitleBar::Look::Filled);
    m_titleBar->setObjectName(QStringLiteral("ticketTitleBar"));
    m_titleBar->closeButton()->setObjectName(QStringLiteral("ticketClose"));
    m_titleBar->setColor(Theme::profit());
    m_titleBar->setTitle(QStringLiteral("New Position"));
    outer->addWidget(m_titleBar);
    connect(m_titleBar, &DialogTitleBar::closeClicked, m_model, &TicketModel::close);
    connect(m_titleBar, &DialogTitleBar::dragStarted, this, [this] { m_dragOrigin = pos(); });
    // The delta is added to the position held at dragStarted, so it is the whole distance since
    // then, not the step since the last move. Adding it to pos() would count earlier steps twice.
    connect(m_titleBar, &DialogTitleBar::dragged, this, [this](const QPoint &delta) {
        move(m_dragOrigin + delta);
        keepInside();
    });

    outer->addWidget(buildTabRow());
    outer->addWidget(buildBody());
    buildLists();
}

QWidget *TicketWindow::buildTabRow()
{
    auto *tabRow = new QWidget(this);
    tabRow->setObjectName(QStringLiteral("ticketTabRow"));
    auto *tabLay = new QHBoxLayout(tabRow);
    tabLay->setContentsMargins(kMargin - 4, 2, kMargin, 0);
    m_tabs = new TabStrip(tabRow);
    m_tabs->setObjectName(QStringLiteral("ticketTabs"));
    // LIMIT, the first string of its pair, is the value refresh compares orderType() with; the two
    // places have to change together.
    m_tabs->setTabs(
        {{QStringLiteral("MARKET"), QStringLiteral("MARKET")}, {QStringLiteral("LIMIT"), QStringLiteral("PENDING")}});
    tabLay->addWidget(m_tabs);
    tabLay->addStretch(1);
    connect(m_tabs, &TabStrip::tabClicked, m_model, &TicketModel::setOrderType);
    return tabRow;
}

QWidget *TicketWindow::buildBody()
{
    auto *body = new QWidget(this);
    body->setFixedWidth(kWidth - 2);
    auto *lay = new QVBoxLayout(body);
    lay->setContentsMargins(kMargin, kMargin - 2, kMargin, kMargin);
    lay->setSpacing(4);
    addAccountRows(body, lay);
    addSymbolRows(body, lay);
    lay->addWidget(buildQuoteBox(body));
    lay->addSpacing(6);
    addAmountRows(body, lay);
    addProductRow(body, lay);
    addMessagesAndSides(body, lay);
    return body;
}

// Builds both forms of the account row. refresh shows one of them: the search field for staff, the
// read-only line for everyone else.
void TicketWindow::addAccountRows(QWidget *body, QVBoxLayout *lay)
{
    lay->addWidget(FormRows::label(QStringLiteral("Account"), body));
    m_accountSearch = new QLineEdit(body);
    m_accountSearch->setObjectName(QStringLiteral("ticketAccountSearch"));
    m_accountSearch->setPlaceholderText(QStringLiteral("Search hierarchy..."));
    m_accountSearch->setMinimumHeight(Theme::controlHeight + 4);
    m_accountSearch->installEventFilter(this);
    lay->addWidget(m_accountSearch);
    m_accountLine = new QLineEdit(body);
    m_accountLine->setObjectName(QStringLiteral("ticketAccountLine"));
    m_accountLine->setReadOnly(true);
    m_accountLine->setFocusPolicy(Qt::NoFocus);
    m_accountLine->setMinimumHeight(Theme::controlHeight + 4);
    m_accountLine->setFont(Theme::font(Theme::fontPx, true));
    lay->addWidget(m_accountLine);
    // textEdited fires for the user's typing only, not for setText. The fields rely on this:
    // refresh can write into them without the text coming back to the model as an edit.
    connect(m_accountSearch, &QLineEdit::textEdited, m_model, &TicketModel::setAccountSearchText);
    lay->addSpacing(4);
}

void TicketWindow::addSymbolRows(QWidget *body, QVBoxLayout *lay)
{
    lay->addWidget(FormRows::label(QStringLiteral("Symbol"), body));
    m_symbolSearch = new QLineEdit(body);
    m_symbolSearch->setObjectName(QStringLiteral("ticketSymbolSearch"));
    m_symbolSearch->setPlaceholderText(QStringLiteral("Search symbol..."));
    m_symbolSearch->setMinimumHeight(Theme::controlHeight + 4);
    m_symbolSearch->setFont(Theme::font(Theme::fontPx, true));
    m_symbolSearch->installEventFilter(this);
    lay->addWidget(m_symbolSearch);
    connect(m_symbolSearch, &QLineEdit::textEdited, m_model, &TicketModel::setInstrumentSearchText);
    lay->addSpacing(6);
}

QWidget *TicketWindow::buildQuoteBox(QWidget *body)
{
    auto *quoteBox = new QFrame(body);
    quoteBox->setObjectName(QStringLiteral("ticketQuoteBox"));
    quoteBox->setMinimumHeight(48);
    auto *quoteLay = new QVBoxLayout(quoteBox);
    quoteLay->setContentsMargins(10, 6, 10, 6);
    // Shares the box with m_quoteValues; refresh shows exactly one of the two, depending on
    // whether the model has a quote.
    m_noQuote = FormRows::hint(QStringLiteral("ticketNoQuote"), quoteBox);
    m_noQuote->setText(TicketModel::noQuoteText());
    m_noQuote->setAlignment(Qt::AlignCenter);
    quoteLay->addWidget(m_noQuote);
    m_quoteValues = new QWidget(quoteBox);
    auto *grid = new QGridLayout(m_quoteValues);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(1);
    auto *bidCaption = FormRows::label(QStringLiteral("Bid Price"), m_quoteValues);
    auto *askCaption = FormRows::label(QStringLiteral("Ask Price"), m_quoteValues);
    askCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_bid = new QLabel(m_quoteValues);
    m_bid->setObjectName(QStringLiteral("ticketBid"));
    m_bid->setFont(Theme::font(14, true));
    m_ask = new QLabel(m_quoteValues);
    m_ask->setObjectName(QStringLiteral("ticketAsk"));
    m_ask->setFont(Theme::font(14, true));
    m_ask->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(bidCaption, 0, 0);
    grid->addWidget(askCaption, 0, 1);
    grid->addWidget(m_bid, 1, 0);
    grid->addWidget(m_ask, 1, 1);
    quoteLay->addWidget(m_quoteValues);
    // A warning, not a block: the order can still be sent on it.
    m_stalePrice = new QLabel(quoteBox);
    m_stalePrice->setObjectName(QStringLiteral("ticketStalePrice"));
    m_stalePrice->setProperty("kitRole", QStringLiteral("banner"));
    m_stalePrice->setProperty("kitTone", QStringLiteral("warning"));
    m_stalePrice->setAlignment(Qt::AlignCenter);
    m_stalePrice->hide();
    quoteLay->addWidget(m_stalePrice);
    return quoteBox;
}

void TicketWindow::addAmountRows(QWidget *body, QVBoxLayout *lay)
{
    // Quantities and prices: plain decimal numbers, right-aligned like figures.
    const auto numberField = [](const QString &name, const QString &placeholder, QWidget *parent) {
        QLineEdit *f = FormRows::numberField(name, 4, parent);
        f->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        f->setMinimumHeight(Theme::controlHeight + 4);
        f->setPlaceholderText(placeholder);
        return f;
    };
    auto *amounts = new QGridLayout;
    amounts->setHorizontalSpacing(10);
    amounts->setVerticalSpacing(4);
    amounts->addWidget(FormRows::label(QStringLiteral("Quantity"), body), 0, 0);
    m_priceLabel = FormRows::label(QStringLiteral("Market"), body);
    m_priceLabel->setObjectName(QStringLiteral("ticketPriceLabel"));
    amounts->addWidget(m_priceLabel, 0, 1);
    m_quantity = numberField(QStringLiteral("ticketQuantity"), QStringLiteral("0"), body);
    m_price = numberField(QStringLiteral("ticketPrice"), QStringLiteral("0.00"), body);
    amounts->addWidget(m_quantity, 1, 0);
    amounts->addWidget(m_price, 1, 1);
    m_lotHint = FormRows::hint(QStringLiteral("ticketLotHint"), body);
    amounts->addWidget(m_lotHint, 2, 0, 1, 2);
    lay->addLayout(amounts);
    connect(m_quantity, &QLineEdit::textEdited, m_model,
            [this](const QString &t) { m_model->setQuantity(t.toDouble()); });
    connect(m_price, &QLineEdit::textEdited, m_model, [this](const QString &t) { m_model->setPrice(t.toDouble()); });

    // Wraps the label and the field in one widget so that refresh can hide both together; they
    // show for LIMIT orders only.
    m_triggerRow = new QWidget(body);
    auto *triggerLay = new QVBoxLayout(m_triggerRow);
    triggerLay->setContentsMargins(0, 2, 0, 0);
    triggerLay->setSpacing(4);
    triggerLay->addWidget(FormRows::label(QStringLiteral("Trigger Price"), m_triggerRow));
    m_trigger = numberField(QStringLiteral("ticketTriggerPrice"), QStringLiteral("0.00"), m_triggerRow);
    triggerLay->addWidget(m_trigger);
    lay->addWidget(m_triggerRow);
    connect(m_trigger, &QLineEdit::textEdited, m_model,
            [this](const QString &t) { m_model->setTriggerPrice(t.toDouble()); });
    lay->addSpacing(6);
}

void TicketWindow::addProductRow(QWidget *body, QVBoxLayout *lay)
{
    auto *productRow = new QHBoxLayout;
    productRow->setSpacing(6);
    productRow->addWidget(FormRows::label(QStringLiteral("Product"), body));
    productRow->addStretch(1);
    for (const QString &p : {QStringLiteral("NRML"), QStringLiteral("MIS")}) {
        auto *b = new QPushButton(p, body);
        b->setObjectName(QStringLiteral("ticketProduct") + p);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedWidth(64);
        productRow->addWidget(b);
        // A click toggles a checkable button, so clicking the product already chosen would uncheck
        // it. The refresh sets both buttons from the model again, even if setProduct changed
        // nothing and sent no signal.
        connect(b, &QPushButton::clicked, m_model, [this, p] {
            m_model->setProduct(p);
            refresh();
        });
        (p == QLatin1String("NRML") ? m_nrml : m_mis) = b;
    }
    lay->addLayout(productRow);
    lay->addSpacing(6);
}

void TicketWindow::addMessagesAndSides(QWidget *body, QVBoxLayout *lay)
{
    m_error = new ResultBox(ResultBox::Kind::Error, body);
    m_error->setObjectName(QStringLiteral("ticketError"));
    lay->addWidget(m_error);
    m_success = new ResultBox(ResultBox::Kind::Success, body);
    m_success->setObjectName(QStringLiteral("ticketSuccess"));
    lay->addWidget(m_success);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_sell = new QPushButton(QStringLiteral("SELL"), body);
    m_sell->setObjectName(QStringLiteral("ticketSell"));
    m_sell->setCursor(Qt::PointingHandCursor);
    m_sell->setAutoDefault(false);
    m_buy = new QPushButton(QStringLiteral("BUY"), body);
    m_buy->setObjectName(QStringLiteral("ticketBuy"));
    m_buy->setCursor(Qt::PointingHandCursor);
    m_buy->setAutoDefault(false);
    buttons->addWidget(m_sell);
    buttons->addWidget(m_buy);
    lay->addSpacing(2);
    lay->addLayout(buttons);
    // These buttons name their side themselves, so they do not depend on the side chosen by key,
    // which submit uses.
    connect(m_sell, &QPushButton::clicked, m_model, [this] { m_model->place(QStringLiteral("SELL")); });
    connect(m_buy, &QPushButton::clicked, m_model, [this] { m_model->place(QStringLiteral("BUY")); });
}

void TicketWindow::buildLists()
{
    // The two search lists float over the fields below them.
    auto *delegate = new TicketListDelegate(this);
    // The lists are children of the ticket but in no layout: placeList gives them their geometry.
    // They share one delegate, which is owned by the ticket because a view does not take ownership
    // of it.
    for (QListWidget **list : {&m_accountList, &m_results}) {
        auto *l = new QListWidget(this);
        l->setItemDelegate(delegate);
        // Clicking a row must leave the focus in the search field. Otherwise its FocusOut would
        // close the list before itemClicked arrives.
        l->setFocusPolicy(Qt::NoFocus);
        l->setMouseTracking(true);
        l->setCursor(Qt::PointingHandCursor);
        l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        l->hide();
        *list = l;
    }
    m_accountList->setObjectName(QStringLiteral("ticketAccountList"));
    m_results->setObjectName(QStringLiteral("ticketSymbolResults"));
    connect(m_accountList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { chooseAccountRow(m_accountList->row(item)); });
    connect(m_results, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { chooseResultRow(m_results->row(item)); });
}

// Brings the ticket in line with the open flag. If it is already showing, it keeps its place and
// the remembered focus, takes the preselected symbol and side, comes to the front and puts the
// focus in a field again.
void TicketWindow::syncOpen()
{
    if (!m_windows.isTicketOpen()) {
        m_model->closed();
        // Read before hide(), because hiding a widget takes the focus away from its children.
        const bool hadFocus = isAncestorOf(QApplication::focusWidget());
        hide();
        // The remembered widget may be gone by now, which leaves the QPointer null, or be hidden;
        // the focus is then left where Qt put it.
        if (hadFocus && m_focusBefore && m_focusBefore->isVisible())
            m_focusBefore->setFocus(Qt::OtherFocusReason);
        return;
    }
    const bool wasHidden = isHidden();
    if (wasHidden) {
        QWidget *focus = QApplication::focusWidget();
        // Remembered only on the way from hidden to shown, before the ticket takes the focus
        // below. A widget inside the ticket is not worth returning to.
        m_focusBefore = focus && !isAncestorOf(focus) ? focus : nullptr;
    }
    // Comes before setSide, so that the preselected side has the last word.
    m_model->open(m_windows.preselectedSymbol());
    // F1/F2 choose the side; without a row in focus they open the ticket without an instrument.
    if (const QString side = m_windows.preselectedSide(); !side.isEmpty()) {
        m_model->setSide(side);
        if (!m_windows.preselectedSymbol())
            m_model->setInstrumentSearchText(QString());
    }
    if (wasHidden) {
        // The size has to be settled before the position is worked out from it. In a window 1280
        // wide the first x is 1280 - 320 - 16 = 944; in one 300 wide it would be -36, which
        // keepInside raises to 0. Later openings keep the place the user dragged it to.
        adjustSize();
        if (!m_placed && m_window) {
            move(m_window->width() - width() - kEdgeGap, kTopGap);
            m_placed = true;
        }
        keepInside();
        show();
        // Must follow show(): refresh returns at once while the ticket is hidden, so the changes
        // made by open and setSide above have not reached the widgets yet.
        refresh();
    }
    raise();
    // The keyboard starts at the first thing still to be filled in: the symbol, or the quantity if
    // the symbol is known.
    if (!m_model->instrument())
        m_symbolSearch->setFocus();
    else
        m_quantity->setFocus();
}

// Sets the controls from the model in one pass, so callers need not say what changed. It can run
// while the user types, which is why the fields are written through setTextIfDifferent and
// showNumber.
void TicketWindow::refresh()
{
    if (isHidden())
        return; // quotes keep arriving while the ticket is closed; it refreshes when shown
    const TicketModel &m = *m_model;
    const bool sell = m.side() == QLatin1String("SELL");
    m_titleBar->setColor(sell ? Theme::loss() : Theme::profit());
    m_titleBar->setSubtitle(m.instrument() ? symbolDisplayName(m.instrument()->tradingsymbol, m.instrument()->name)
                                           : QString());
    m_tabs->setActiveTab(m.orderType());

    const bool staff = m.isStaff();
    m_accountSearch->setVisible(staff);
    m_accountLine->setVisible(!staff);
    if (staff)
        setTextIfDifferent(m_accountSearch, m.accountFieldText());
    else
        setTextIfDifferent(m_accountLine, m.ownAccountLine());
    setTextIfDifferent(m_symbolSearch, m.instrumentFieldText());

    const bool hasQuote = m.quote() != nullptr;
    m_noQuote->setVisible(!hasQuote);
    m_quoteValues->setVisible(hasQuote);
    m_bid->setText(m.bidText());
    m_ask->setText(m.askText());
    const QString stale = m.staleText();
    m_stalePrice->setText(stale);
    // The warning is about a price on show, so it needs a quote as well as a text.
    m_stalePrice->setVisible(hasQuote && !stale.isEmpty());

    showNumber(m_quantity, m.quantity(), -1);
    const bool limit = m.orderType() == QLatin1String("LIMIT");
    m_priceLabel->setText(limit ? QStringLiteral("Price") : QStringLiteral("Market"));
    // For a market order the price field is locked; with a price of 0 it is empty and its
    // placeholder reads "Market".
    m_price->setEnabled(limit);
    m_price->setPlaceholderText(limit ? QStringLiteral("0.00") : QStringLiteral("Market"));
    showNumber(m_price, m.price(), 2);
    m_triggerRow->setVisible(limit);
    showNumber(m_trigger, m.triggerPrice(), 2);
    // A missing instrument, a missing lot size and one of 0 or less all end in an empty, hidden
    // hint. 75 reads "Lot size: 75 units" and 1 reads "Lot size: 1 unit".
    const auto lot = m.instrument() ? m.instrument()->lotSize : std::nullopt;
    // Quantities are units; derivatives trade in whole lots of this size.
    m_lotHint->setText(lot && *lot > 0 ? QStringLiteral("Lot size: %1 %2")
                                             .arg(QString::number(*lot, 'g', 15),
                                                  *lot == 1 ? QStringLiteral("unit") : QStringLiteral("units"))
                                       : QString());
    m_lotHint->setVisible(!m_lotHint->text().isEmpty());

    // setChecked does not emit clicked, so this does not call setProduct again.
    m_nrml->setChecked(m.product() == QLatin1String("NRML"));
    m_mis->setChecked(m.product() == QLatin1String("MIS"));
    m_error->setText(m.errorText());
    m_success->setText(m.successText());
    // Locked while an order is on its way, so that a second click cannot send another one.
    m_sell->setEnabled(!m.sending());
    m_buy->setEnabled(!m.sending());

    refreshAccountList();
    refreshResults();
}

// Fills the rows even while the list is closed. Row i is entry i of shownAccounts(), which is what
// chooseAccountRow relies on.
void TicketWindow::refreshAccountList()
{
    const QList<TicketAccount> shown = m_model->shownAccounts();
    const bool open = m_model->isStaff() && m_model->accountListOpen() && !shown.isEmpty() && isVisible();
    fillList(m_accountList, int(shown.size()), [&shown](QListWidgetItem *item, int i) {
        item->setText(shown[i].username);
        item->setData(TicketListDelegate::RightTextRole, QStringLiteral("#") + shown[i].id);
    });
    // Comes after fillList, because the height is taken from the rows.
    if (open)
        placeList(m_accountList, m_accountSearch);
    m_accountList->setVisible(open);
}

void TicketWindow::refreshResults()
{
    const QList<Symbol> &results = m_model->results();
    const bool open = m_model->resultsOpen() && !results.isEmpty() && isVisible();
    fillList(m_results, int(results.size()), [this, &results](QListWidgetItem *item, int i) {
        const Symbol &s = results[i];
        item->setText(s.tradingsymbol);
        item->setData(TicketListDelegate::SubTextRole, QStringLiteral("%1 | %2").arg(s.exchange, s.segment));
        // Without a quote the text is set to empty rather than skipped: items are reused, and the
        // price of the symbol that had this row before would stay.
        const Tick *q = m_model->quoteOf(s);
        item->setData(TicketListDelegate::RightTextRole, q ? Format::money(q->ltp) : QString());
    });
    if (open)
        placeList(m_results, m_symbolSearch);
    m_results->setVisible(open);
}

// Puts the list one pixel below its field, at the same width, and above the other controls. With
// rows 30 high, two rows give 2 + 60 = 62 and ten give 2 + 6 * 30 = 182, the rest being scrolled.
void TicketWindow::placeList(QListWidget *list, QLineEdit *under)
{
    const QPoint at = under->mapTo(this, QPoint(0, under->height() + 1));
    int h = 2;
    for (int i = 0; i < list->count() && i < kListRows; ++i)
        h += list->sizeHintForRow(i);
    list->setGeometry(at.x(), at.y(), under->width(), h);
    list->raise();
}

// Keeps the full width of the ticket in the window, but from its height only the title bar, so a
// tall ticket may hang over the lower edge and can still be dragged back.
void TicketWindow::keepInside()
{
    if (!m_window)
        return;
    const QRect area = m_window->rect();
    QPoint p = pos();
    // In a window 800 wide, a ticket of 320 can have x from 0 to 480. The inner max keeps the
    // upper bound at 0 in a window narrower than the ticket, since std::clamp is undefined for a
    // bound below the lower one.
    p.setX(std::clamp(p.x(), 0, std::max(0, area.width() - width())));
    p.setY(std::clamp(p.y(), 0, std::max(0, area.height() - Theme::titleBarHeight)));
    if (p != pos())
        move(p);
}

// Rows come from clicks and keys; one that is out of range of the current list, such as -1, is
// ignored.
void TicketWindow::chooseAccountRow(int row)
{
    const QList<TicketAccount> shown = m_model->shownAccounts();
    if (row >= 0 && row < shown.size())
        m_model->chooseAccount(shown[row]);
}

void TicketWindow::chooseResultRow(int row)
{
    // A copy, so that results[row] stays valid if the model changes its list while it takes the
    // choice.
    const QList<Symbol> results = m_model->results();
    if (row >= 0 && row < results.size()) {
        m_model->chooseInstrument(results[row]);
        // The next thing to enter is the amount. Leaving the symbol search also fires its
        // FocusOut, which closes the results.
        m_quantity->setFocus();
    }
}

// Returns true to keep the key from the search field. While the list is closed every key passes,
// so Enter and Escape get their ticket meaning back; while it is open, Enter picks a row and
// places no order.
bool TicketWindow::handleListKey(QListWidget *list, QKeyEvent *event, bool accounts)
{
    if (!list->isVisible())
        return false;
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up: {
        const int step = event->key() == Qt::Key_Down ? 1 : -1;
        // With no current row (-1), both Down and Up end at row 0, and at either end the row stays
        // instead of wrapping. The list cannot be empty here, as the refreshes show it only with
        // rows in it.
        list->setCurrentRow(std::clamp(list->currentRow() + step, 0, list->count() - 1));
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Enter without a chosen row takes the first one.
        const int row = std::max(0, list->currentRow());
        accounts ? chooseAccountRow(row) : chooseResultRow(row);
        return true;
    }
    case Qt::Key_Escape:
        // Closes the list alone; the key is used up here, so the ticket stays open.
        accounts ? m_model->setAccountListOpen(false) : m_model->setResultsOpen(false);
        return true;
    default:
        return false;
    }
}

bool TicketWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize) {
        keepInside();
    } else if (watched == m_accountSearch) {
        // The account list opens as soon as its field has the focus and closes when it leaves.
        if (event->type() == QEvent::FocusIn)
            m_model->setAccountListOpen(true);
        else if (event->type() == QEvent::FocusOut)
            m_model->setAccountListOpen(false);
        else if (event->type() == QEvent::KeyPress)
            return handleListKey(m_accountList, static_cast<QKeyEvent *>(event), true);
    } else if (watched == m_symbolSearch) {
        // Unlike the account list, the results open on focus only if there are some and no
        // instrument is chosen, so going back to a field that shows the chosen symbol does not
        // cover the rows below.
        if (event->type() == QEvent::FocusOut)
            m_model->setResultsOpen(false);
        else if (event->type() == QEvent::FocusIn && !m_model->results().isEmpty() && !m_model->instrument())
            m_model->setResultsOpen(true);
        else if (event->type() == QEvent::KeyPress)
            return handleListKey(m_results, static_cast<QKeyEvent *>(event), false);
    }
    // Focus and resize events are only watched: the base class returns false, so they still reach
    // their target.
    return QFrame::eventFilter(watched, event);
}

bool TicketWindow::event(QEvent *event)
{
    // F1/F2 inside the ticket only choose the side: the workspace's shortcuts for them must not reopen it empty.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto b = KeyMap::find(KeyContext::Ticket, static_cast<QKeyEvent *>(event)->keyCombination());
        // Accepting the override makes Qt deliver the key as a normal press, which keyPressEvent
        // handles, instead of firing a shortcut. Keys found for another context are left to the
        // workspace.
        if (b && b->context == KeyContext::Ticket) {
            event->accept();
            return true;
        }
    }
    return QFrame::event(event);
}

// Gets the keys that the focused child did not use. Those without a ticket binding go to the base
// class, which lets them travel on to the parent.
void TicketWindow::keyPressEvent(QKeyEvent *event)
{
    const auto b = KeyMap::find(KeyContext::Ticket, event->keyCombination());
    if (!b || b->context != KeyContext::Ticket) {
        QFrame::keyPressEvent(event);
        return;
    }
    switch (b->action) {
    case KeyAction::BuyTicket:
    case KeyAction::SellTicket:
        m_model->setSide(b->action == KeyAction::SellTicket ? QStringLiteral("SELL") : QStringLiteral("BUY"));
        break;
    case KeyAction::StepUp:
    case KeyAction::StepDown:
        // Up and Down mean something only in an amount field; elsewhere the key is passed on.
        if (!stepFocused(b->action == KeyAction::StepUp ? 1 : -1)) {
            QFrame::keyPressEvent(event);
            return;
        }
        break;
    case KeyAction::PlaceOrder:
        // Enter on a focused button presses it; anywhere else it places with the side chosen now.
        if (auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
            button && isAncestorOf(button)) {
            // A disabled button still uses up the key: Enter on it does not fall back to placing
            // an order.
            if (button->isEnabled())
                button->click();
        } else {
            m_model->submit();
        }
        break;
    case KeyAction::CloseTicket:
        m_model->close();
        break;
    default:
        QFrame::keyPressEvent(event);
        return;
    }
    event->accept();
}

// The price steps only while enabled, which is for LIMIT orders. The trigger needs no such test,
// because its row is hidden for the others and a hidden field cannot have the focus.
bool TicketWindow::stepFocused(int direction)
{
    QWidget *focus = QApplication::focusWidget();
    if (focus == m_quantity)
        m_model->stepQuantity(direction);
    else if (focus == m_price && m_price->isEnabled())
        m_model->stepPrice(direction);
    else if (focus == m_trigger)
        m_model->stepTriggerPrice(direction);
    else
        return false;
    return true;
}

// Collected afresh on each Tab, because refresh shows, hides and disables controls. isVisibleTo
// also leaves out a field whose row is hidden, and the title bar's buttons are skipped.
QList<QWidget *> TicketWindow::focusChain() const
{
    QList<QWidget *> chain;
    for (QWidget *w : findChildren<QWidget *>()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled() && !m_titleBar->isAncestorOf(w))
            chain.append(w);
    }
    // The order the eye reads the ticket in: by row, then from the left.
    std::stable_sort(chain.begin(), chain.end(), [this](QWidget *a, QWidget *b) {
        // Compares the middles, so controls of different height in one row still match. Middles at
        // 200 and 203 count as one row and go by x; 200 and 205 are two rows.
        const QPoint pa = a->mapTo(this, QPoint(0, a->height() / 2));
        const QPoint pb = b->mapTo(this, QPoint(0, b->height() / 2));
        if (std::abs(pa.y() - pb.y()) > 4)
            return pa.y() < pb.y();
        return pa.x() < pb.x();
    });
    return chain;
}

bool TicketWindow::focusNextPrevChild(bool next)
{
    const QList<QWidget *> chain = focusChain();
    if (chain.isEmpty())
        return QFrame::focusNextPrevChild(next);
    int i = chain.indexOf(QApplication::focusWidget());
    // A focus outside the chain starts at the first control, or at the last for Shift+Tab.
    // Otherwise it wraps: of 5 controls, Tab from 4 gives (4 + 1 + 5) % 5 = 0 and Shift+Tab from 0
    // gives (0 - 1 + 5) % 5 = 4. Adding the size keeps the remainder from going negative.
    i = i < 0 ? (next ? 0 : int(chain.size()) - 1) : (i + (next ? 1 : -1) + int(chain.size())) % int(chain.size());
    chain[i]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TicketWindow::mousePressEvent(QMouseEvent *event)
{
    raise();
    QFrame::mousePressEvent(event);
}

void TicketWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::surface());
    p.setPen(Theme::border());
    // drawRect with a thin pen paints one pixel past the given width and height, so the rectangle
    // is made smaller by one to keep the right and bottom lines inside.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
