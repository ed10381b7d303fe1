/*
 * Builds the form of the modify window and ties its widgets to a ModifyOrderModel, which holds the
 * order type, quantity, price text, error and busy state. What the user types or clicks goes into
 * the model; refresh() and refreshQuote() copy the model's state back into the widgets, so the
 * widgets are never the source of truth. Submitting the dialog calls the model's submit, and its
 * answer comes back as failed, which shakes the error box, or succeeded, which runs the caller's
 * action and closes the window. The model has to exist before the form is built, and the form
 * before anything is refreshed.
 */
#include "trading/modifyorder/modifyorderwindow.h"

#include "model/format.h"
#include "ui/kit/formrows.h"
#include "ui/kit/icons.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/quotecell.h"
#include "ui/kit/resultbox.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Makes a minus or plus button for the quantity and price rows. It takes no focus, so a click
// leaves the cursor in the field being edited, and holding it down repeats clicked, so the value
// keeps stepping.
QToolButton *stepButton(Icons::Name icon, const QString &objectName, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setProperty("kitRole", QStringLiteral("stepButton"));
    b->setIcon(Icons::icon(icon, Theme::text()));
    b->setIconSize(QSize(12, 12));
    b->setFixedSize(Theme::controlHeight + 4, Theme::controlHeight + 4);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRepeat(true);
    return b;
}

} // namespace

// The steps depend on each other: the model comes first because buildContent() reads the order's
// side from it and connects to it, and the focus and the signal connections come after
// buildContent() because the fields and m_error are null until then.
ModifyOrderWindow::ModifyOrderWindow(QWidget *host, RestClient &rest, TradingStore &store, const Order &order,
                                     ModifyOrderModel::Endpoint endpoint, std::function<void()> onSuccess,
                                     int animationMs)
    : DialogWindow(host, animationMs)
    , m_onSuccess(std::move(onSuccess))
{
    setObjectName(QStringLiteral("modifyOrderWindow"));
    // The window is the model's parent, so the model lives exactly as long as the window unless it
    // is deleted earlier.
    m_model = new ModifyOrderModel(rest, store, order, endpoint, this);
    setTitle(m_model->title());
    setSubtitle(m_model->subtitle());
    setOkLabel(QStringLiteral("Modify Order"));
    setShowHelp(false);
    setDialogWidth(400);
    setContent(buildContent());
    // A market order has its price row hidden, so the quantity takes the focus instead; the other
    // types start in the price.
    setInitialFocus(m_model->type() == QLatin1String("MARKET") ? m_quantity : m_price);

    connect(this, &DialogWindow::submitted, m_model, &ModifyOrderModel::submit);
    connect(m_model, &ModifyOrderModel::changed, this, &ModifyOrderWindow::refresh);
    connect(m_model, &ModifyOrderModel::quoteChanged, this, &ModifyOrderWindow::refreshQuote);
    connect(m_model, &ModifyOrderModel::failed, m_error, &ResultBox::shake);
    // The caller's action runs while the window is still open, then the window closes. The check
    // matters because onSuccess defaults to an empty function, and calling an empty std::function
    // throws.
    connect(m_model, &ModifyOrderModel::succeeded, this, [this] {
        if (m_onSuccess)
            m_onSuccess();
        setOpen(false);
    });
    // The signals connected above only report later changes, so the first values have to be filled
    // in by hand.
    refresh();
    refreshQuote();
}

// The window frees itself through deleteLater once closed is emitted, so the object outlives the
// signal handler that is still running. A caller must not keep the returned pointer past closing;
// a window made directly with the constructor gets no such connection.
ModifyOrderWindow *ModifyOrderWindow::open(QWidget *host, RestClient &rest, TradingStore &store, const Order &order,
                                           ModifyOrderModel::Endpoint endpoint, std::function<void()> onSuccess)
{
    auto *w = new ModifyOrderWindow(host, rest, store, order, endpoint, std::move(onSuccess));
    connect(w, &DialogWindow::closed, w, &QObject::deleteLater);
    w->setOpen(true);
    return w;
}

// Adds the rows from top to bottom in the order they appear. The helpers also fill the member
// pointers that the constructor and both refresh functions use without a null check, so leaving
// one out would crash there.
QWidget *ModifyOrderWindow::buildContent()
{
    auto *content = new QWidget;
    auto *lay = new QVBoxLayout(content);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(5);
    addTypeRow(content, lay);
    addQuoteStrip(content, lay);
    addQuantityRows(content, lay);
    addPriceRows(content, lay);
    lay->addSpacing(2);
    m_error = new ResultBox(ResultBox::Kind::Error, content);
    m_error->setObjectName(QStringLiteral("modifyError"));
    lay->addWidget(m_error);
    return content;
}

void ModifyOrderWindow::addTypeRow(QWidget *content, QVBoxLayout *lay)
{
    lay->addWidget(FormRows::label(QStringLiteral("Order Type"), content));
    auto *types = new QHBoxLayout;
    types->setSpacing(6);
    // The button's text is also the model's type: a click passes it to setType() and refresh()
    // compares it with type() to find the chosen button. Changing or translating the caption alone
    // would break both.
    for (const QString &t : {QStringLiteral("MARKET"), QStringLiteral("LIMIT"), QStringLiteral("SL")}) {
        auto *b = new QPushButton(t, content);
        b->setObjectName(QStringLiteral("modifyType") + t);
        // The chosen type takes the colour of the order's side.
        b->setProperty("kitChoice", m_model->isBuy() ? QStringLiteral("buy") : QStringLiteral("sell"));
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoDefault(false);
        // A click on a checkable button flips it before this runs, so clicking the type already
        // chosen would uncheck it. The direct refresh() sets the checks from the model again,
        // whether or not the model reports a change.
        connect(b, &QPushButton::clicked, m_model, [this, t] {
            m_model->setType(t);
            refresh();
        });
        types->addWidget(b);
        m_typeButtons.append(b);
    }
    lay->addLayout(types);
    lay->addSpacing(4);
}

// Clicking the bid or ask asks the model to copy that price. The last price cell has no click
// connected; the Copy LTP button in addPriceRows() does that job. The cells stay without values
// until refreshQuote() runs.
void ModifyOrderWindow::addQuoteStrip(QWidget *content, QVBoxLayout *lay)
{
    auto *strip = new QHBoxLayout;
    strip->setSpacing(6);
    m_bid = new QuoteCell(QStringLiteral("BID"), true, content);
    m_bid->setObjectName(QStringLiteral("modifyBid"));
    m_ltp = new QuoteCell(QStringLiteral("LTP"), false, content);
    m_ltp->setObjectName(QStringLiteral("modifyLtp"));
    m_ask = new QuoteCell(QStringLiteral("ASK"), true, content);
    m_ask->setObjectName(QStringLiteral("modifyAsk"));
    strip->addWidget(m_bid);
    strip->addWidget(m_ltp);
    strip->addWidget(m_ask);
    lay->addLayout(strip);
    connect(m_bid, &QuoteCell::clicked, m_model, &ModifyOrderModel::copyBid);
    connect(m_ask, &QuoteCell::clicked, m_model, &ModifyOrderModel::copyAsk);
    lay->addSpacing(4);
}

// One field serves both lots and units: the LOT and QTY buttons switch the model's mode, and
// refresh() shows modeValue() for the mode in force. The hint below the field is filled from the
// model as well.
void ModifyOrderWindow::addQuantityRows(QWidget *content, QVBoxLayout *lay)
{
    auto *qtyHead = new QHBoxLayout;
    qtyHead->setSpacing(4);
    qtyHead->addWidget(FormRows::label(QStringLiteral("Quantity"), content));
    qtyHead->addStretch(1);
    m_lotMode = new QPushButton(QStringLiteral("LOT"), content);
    m_lotMode->setObjectName(QStringLiteral("modifyModeLot"));
    m_qtyMode = new QPushButton(QStringLiteral("QTY"), content);
    m_qtyMode->setObjectName(QStringLiteral("modifyModeQty"));
    for (QPushButton *b : {m_lotMode, m_qtyMode}) {
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::NoFocus);
        qtyHead->addWidget(b);
    }
    // As with the type buttons, the explicit refresh() undoes the button's own toggling, so
    // exactly one of LOT and QTY stays checked.
    connect(m_lotMode, &QPushButton::clicked, m_model, [this] {
        m_model->setMode(ModifyOrderModel::QuantityMode::Lot);
        refresh();
    });
    connect(m_qtyMode, &QPushButton::clicked, m_model, [this] {
        m_model->setMode(ModifyOrderModel::QuantityMode::Qty);
        refresh();
    });
    lay->addLayout(qtyHead);
    auto *qtyRow = new QHBoxLayout;
    qtyRow->setSpacing(0);
    auto *qtyMinus = stepButton(Icons::Name::Minus, QStringLiteral("modifyQuantityMinus"), content);
    m_quantity = new QLineEdit(content);
    m_quantity->setObjectName(QStringLiteral("modifyQuantity"));
    m_quantity->setAlignment(Qt::AlignCenter);
    // The upper limit of 999,999,999 stays below 2,147,483,647, the largest 32-bit int, so
    // accepted text always converts.
    m_quantity->setValidator(new QIntValidator(0, 999999999, m_quantity));
    m_quantity->setMinimumHeight(Theme::controlHeight + 4);
    m_quantity->setFont(Theme::font(Theme::titleFontPx, true));
    auto *qtyPlus = stepButton(Icons::Name::Plus, QStringLiteral("modifyQuantityPlus"), content);
    qtyRow->addWidget(qtyMinus);
    qtyRow->addWidget(m_quantity, 1);
    qtyRow->addWidget(qtyPlus);
    lay->addLayout(qtyRow);
    // The step handlers do not touch the field themselves; it follows when the model emits changed
    // and refresh() runs.
    connect(qtyMinus, &QToolButton::clicked, m_model, [this] { m_model->stepQuantity(-1); });
    connect(qtyPlus, &QToolButton::clicked, m_model, [this] { m_model->stepQuantity(1); });
    // textEdited is emitted for the user's edits but not for setText(), so refresh() can write the
    // field without sending the value back into the model. With textChanged the two would feed
    // each other.
    connect(m_quantity, &QLineEdit::textEdited, m_model, &ModifyOrderModel::setModeText);
    connect(m_quantity, &QLineEdit::editingFinished, this, &ModifyOrderWindow::refresh);
    m_quantityHint = FormRows::hint(QStringLiteral("modifyQuantityHint"), content);
    m_quantityHint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lay->addWidget(m_quantityHint);
}

// Builds two alternatives for the same place, the editable price row and the disabled AT BEST
// PRICE field; refresh() shows one and hides the other depending on the type.
void ModifyOrderWindow::addPriceRows(QWidget *content, QVBoxLayout *lay)
{
    auto *priceHead = new QHBoxLayout;
    m_priceLabel = FormRows::label(QStringLiteral("Price"), content);
    m_priceLabel->setObjectName(QStringLiteral("modifyPriceLabel"));
    priceHead->addWidget(m_priceLabel);
    priceHead->addStretch(1);
    m_copyLtp = new KitButton(QStringLiteral("Copy LTP"), KitButton::Variant::Flat, content);
    m_copyLtp->setObjectName(QStringLiteral("modifyCopyLtp"));
    m_copyLtp->setFocusPolicy(Qt::NoFocus);
    priceHead->addWidget(m_copyLtp);
    lay->addLayout(priceHead);
    connect(m_copyLtp, &QPushButton::clicked, m_model, &ModifyOrderModel::copyLtp);

    // The price field and its step buttons share a widget of their own, so that one setVisible()
    // call hides them all for a market order.
    m_priceRow = new QWidget(content);
    auto *priceRow = new QHBoxLayout(m_priceRow);
    priceRow->setContentsMargins(0, 0, 0, 0);
    priceRow->setSpacing(0);
    auto *priceMinus = stepButton(Icons::Name::Minus, QStringLiteral("modifyPriceMinus"), m_priceRow);
    m_price = FormRows::numberField(QStringLiteral("modifyPrice"), 4, m_priceRow);
    m_price->setAlignment(Qt::AlignCenter);
    m_price->setPlaceholderText(QStringLiteral("0.00"));
    m_price->setMinimumHeight(Theme::controlHeight + 4);
    m_price->setFont(Theme::font(Theme::titleFontPx, true));
    auto *pricePlus = stepButton(Icons::Name::Plus, QStringLiteral("modifyPricePlus"), m_priceRow);
    priceRow->addWidget(priceMinus);
    priceRow->addWidget(m_price, 1);
    priceRow->addWidget(pricePlus);
    lay->addWidget(m_priceRow);
    connect(priceMinus, &QToolButton::clicked, m_model, [this] { m_model->stepPrice(-1); });
    connect(pricePlus, &QToolButton::clicked, m_model, [this] { m_model->stepPrice(1); });
    connect(m_price, &QLineEdit::textEdited, m_model, &ModifyOrderModel::setPriceText);

    m_atBest = new QLineEdit(QStringLiteral("AT BEST PRICE"), content);
    m_atBest->setObjectName(QStringLiteral("modifyAtBest"));
    m_atBest->setReadOnly(true);
    m_atBest->setEnabled(false);
    m_atBest->setAlignment(Qt::AlignCenter);
    m_atBest->setMinimumHeight(Theme::controlHeight + 4);
    m_atBest->setFont(Theme::font(Theme::fontPx, true));
    lay->addWidget(m_atBest);
}

// Copies the whole state of the model except the quote cells into the widgets. It only reads the
// model, so it can be called again at no risk of changing the order.
void ModifyOrderWindow::refresh()
{
    const ModifyOrderModel &m = *m_model;
    for (QPushButton *b : m_typeButtons)
        b->setChecked(b->text() == m.type());
    const bool lot = m.mode() == ModifyOrderModel::QuantityMode::Lot;
    m_lotMode->setChecked(lot);
    m_qtyMode->setChecked(!lot);
    // Fields are rewritten only when the text differs, because setText() moves the cursor to the
    // end and drops the selection. For example, 05 in the field with 5 in the model becomes 5,
    // while a matching 5 is left alone.
    const QString value = QString::number(m.modeValue());
    // While the user clears the field to type a new number, leave it empty.
    if (m_quantity->text() != value && !(m_quantity->hasFocus() && m_quantity->text().isEmpty()))
        m_quantity->setText(value);
    m_quantityHint->setText(m.quantityHint());

    const bool market = m.type() == QLatin1String("MARKET");
    m_priceLabel->setText(market ? QStringLiteral("Market Execution") : QStringLiteral("Price"));
    m_priceRow->setVisible(!market);
    m_atBest->setVisible(market);
    m_copyLtp->setVisible(!market && m.lastPrice().has_value());
    // The price is compared as text and not as a number, so half-typed input such as 12. stays as
    // it is as long as the model returns the same text.
    if (m_price->text() != m.priceText())
        m_price->setText(m.priceText());

    m_error->setText(m.errorText());
    setOkBusy(m.busy());
}

// Fills the three price cells from the model's quote, which may be null; each cell then shows the
// missing mark.
void ModifyOrderWindow::refreshQuote()
{
    const ModifyOrderModel &m = *m_model;
    const Tick *q = m.quote();
    // The argument is worked out before the lambda looks at q, so bidOrLast() and askOrLast() are
    // called even without a quote.
    auto price = [q](double v) { return q ? Format::quote(v) : Format::missing(); };
    m_bid->setValue(price(m.bidOrLast()), Theme::loss());
    // No quote, an unknown change and a change of zero all count as up: a change of -0.35 gives
    // the loss colour, 0 or none the profit colour.
    const bool up = !q || q->change.value_or(0.0) >= 0;
    m_ltp->setValue(q ? price(q->ltp) : Format::missing(), up ? Theme::profit() : Theme::loss());
    m_ask->setValue(price(m.askOrLast()), Theme::profit());
    // A buy order trades against the ask and a sell order against the bid, so that cell is the one
    // highlighted.
    m_bid->setHighlight(!m.isBuy(), Theme::loss());
    m_ask->setHighlight(m.isBuy(), Theme::profit());
    // Repeated from refresh() because a first last price can arrive with quoteChanged alone, and
    // the button must then appear.
    m_copyLtp->setVisible(m.type() != QLatin1String("MARKET") && m.lastPrice().has_value());
}
