/*
 * Holds the edited state of one order change and turns it into a request. The setters, steppers
 * and copy methods write the type, the amounts and the price text, and quantity() and body()
 * derive from these what is sent. Quotes are not cached: they are looked up in the store on each
 * call, and quoteChanged() passes on its tick updates. submit() and finish() enclose the PUT, with
 * the busy flag set between them so that one request runs at a time.
 */
#include "app/modifyorder/modifyordermodel.h"

#include "app/trading/tradingstore.h"
#include "model/symboldisplayname.h"
#include "net/auth/authstore.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <QLoggingCategory>

#include <cmath>

Q_LOGGING_CATEGORY(lcModifyOrder, "ModifyOrder")

namespace {

// Removes the binary residue of adding steps: 0.1 + 0.05 gives 0.15000000000000002, which becomes
// 0.15.
double round2(double v)
{
    return std::round(v * 100.0) / 100.0;
}

/// A typed whole number: digits up to the first other character ("12.7" gives 12); nothing readable gives 0.
qint64 leadingWholeNumber(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype end = 0;
    // Fifteen digits fit a qint64 and are still exact as a double, so the conversion can't
    // overflow; further digits are dropped. A leading minus ends the scan at once, so "-5" gives
    // 0.
    while (end < t.size() && end < 15 && t.at(end).isDigit())
        ++end;
    return end == 0 ? 0 : t.left(end).toLongLong();
}

} // namespace

ModifyOrderModel::ModifyOrderModel(RestClient &rest, TradingStore &store, const Order &order, Endpoint endpoint,
                                   QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_store(store)
    , m_order(order)
    , m_endpoint(endpoint)
    , m_type(startType(order.type))
{
    // A lot size of zero or less counts as 1, which keeps the division below valid.
    m_lotSize = order.lotSize > 0 ? order.lotSize : 1.0;
    // Whole lots, rounded down but at least one: 250 units with a lot size of 100 start as 2 lots.
    m_lots = std::max<qint64>(1, qint64(std::floor(order.quantity / m_lotSize)));
    m_units = order.quantity >= 1 ? qint64(order.quantity) : 1;
    m_priceText = order.price > 0 ? priceToText(order.price) : QString();
    // Passed on for every tick change, whether or not it touches this order, so a listener has to
    // read the quote again.
    connect(&m_store, &TradingStore::ticksChanged, this, &ModifyOrderModel::quoteChanged);
}

ModifyOrderModel::Endpoint ModifyOrderModel::endpointFor(const AuthStore &auth)
{
    return auth.isClient() ? Endpoint::Client : Endpoint::Staff;
}

QString ModifyOrderModel::startType(const QString &orderType)
{
    const QString t = orderType.toUpper();
    if (t == QLatin1String("SL") || t == QLatin1String("SL_M"))
        return QStringLiteral("SL");
    if (t == QLatin1String("LIMIT"))
        return QStringLiteral("LIMIT");
    return QStringLiteral("MARKET");
}

QString ModifyOrderModel::title() const
{
    return QStringLiteral("Modify Order #%1 — %2").arg(m_order.id).arg(symbolDisplayName(m_order.symbol));
}

QString ModifyOrderModel::subtitle() const
{
    return QStringList{m_order.symbol, m_order.side, m_order.productType, m_order.type}.join(QStringLiteral(" · "));
}

// The text goes through startType() first, so m_type only ever holds SL, LIMIT or MARKET, and
// setting "sl_m" on an SL order is no change.
void ModifyOrderModel::setType(const QString &type)
{
    const QString t = startType(type);
    if (t == m_type)
        return;
    m_type = t;
    Q_EMIT changed();
}

// Lots and units are separate values and switching converts neither, so each mode comes back with
// what was last entered in it.
void ModifyOrderModel::setMode(QuantityMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    Q_EMIT changed();
}

void ModifyOrderModel::stepQuantity(int delta)
{
    qint64 &value = m_mode == QuantityMode::Lot ? m_lots : m_units;
    value = std::max<qint64>(1, value + delta);
    Q_EMIT changed();
}

void ModifyOrderModel::setModeText(const QString &text)
{
    qint64 &value = m_mode == QuantityMode::Lot ? m_lots : m_units;
    value = std::max<qint64>(1, leadingWholeNumber(text));
    Q_EMIT changed();
}

double ModifyOrderModel::quantity() const
{
    return m_mode == QuantityMode::Lot ? double(m_lots) * m_lotSize : double(m_units);
}

QString ModifyOrderModel::quantityHint() const
{
    // Fifteen significant digits, because the default of six would show 1500000 as 1.5e+06.
    return QStringLiteral("%1 UNITS (LOT: %2)")
        .arg(QString::number(quantity(), 'g', 15), QString::number(m_lotSize, 'g', 15));
}

QString ModifyOrderModel::priceToText(double v)
{
    // Two decimals for ordinary prices; finer prices (currency pairs) keep their own digits.
    const double cents = v * 100.0;
    // The tolerance absorbs binary error in v * 100. 101.5 becomes "101.50", while 1.08525 is
    // 108.525 cents and keeps its digits.
    if (std::abs(cents - std::round(cents)) < 1e-6)
        return QString::number(v, 'f', 2);
    return QString::number(v, 'g', 12);
}

void ModifyOrderModel::setPriceText(const QString &text)
{
    if (text == m_priceText)
        return;
    m_priceText = text;
    Q_EMIT changed();
}

void ModifyOrderModel::stepPrice(int direction)
{
    bool ok = false;
    double v = m_priceText.trimmed().toDouble(&ok);
    // Empty or unreadable text counts as 0, so a step up gives 0.05 and a step down stays at 0.00.
    if (!ok || !std::isfinite(v))
        v = 0;
    // Only the sign of the direction counts, and zero steps up. Finer prices are rounded as well:
    // 1.08525 steps up to 1.14.
    v = std::max(0.0, round2(v + (direction < 0 ? -kPriceStep : kPriceStep)));
    m_priceText = QString::number(v, 'f', 2);
    Q_EMIT changed();
}

const Tick *ModifyOrderModel::quote() const
{
    // Token 0 counts as none. The search by symbol below also serves a token that has no stored
    // quote yet.
    if (m_order.instrumentToken != 0) {
        if (const Tick *t = m_store.tick(m_order.instrumentToken))
            return t;
    }
    if (m_order.symbol.isEmpty())
        return nullptr;
    for (auto it = m_store.ticks().cbegin(); it != m_store.ticks().cend(); ++it) {
        if (it->symbol == m_order.symbol)
            return &it.value();
    }
    return nullptr;
}

std::optional<double> ModifyOrderModel::lastPrice() const
{
    const Tick *q = quote();
    if (!q || q->ltp == 0)
        return std::nullopt;
    return q->ltp;
}

// A zero bid counts as absent and the last price stands in for it. Without a quote the result is
// 0, which copyBid() takes as nothing to copy.
double ModifyOrderModel::bidOrLast() const
{
    const Tick *q = quote();
    return q ? (q->bid != 0 ? q->bid : q->ltp) : 0.0;
}

double ModifyOrderModel::askOrLast() const
{
    const Tick *q = quote();
    return q ? (q->ask != 0 ? q->ask : q->ltp) : 0.0;
}

void ModifyOrderModel::copyLtp()
{
    if (const auto ltp = lastPrice())
        setPriceText(priceToText(*ltp));
}

void ModifyOrderModel::copyBid()
{
    if (const double v = bidOrLast(); v > 0)
        setPriceText(priceToText(v));
}

void ModifyOrderModel::copyAsk()
{
    if (const double v = askOrLast(); v > 0)
        setPriceText(priceToText(v));
}

QJsonObject ModifyOrderModel::body() const
{
    QJsonObject o{{QStringLiteral("quantity"), quantity()}, {QStringLiteral("type"), m_type}};
    // A MARKET change carries no price. For the other types, text that is unreadable or zero
    // leaves the key out instead of sending 0.
    if (m_type != QLatin1String("MARKET")) {
        bool ok = false;
        const double price = m_priceText.trimmed().toDouble(&ok);
        if (ok && std::isfinite(price) && price != 0)
            o.insert(QStringLiteral("price"), price);
    }
    return o;
}

void ModifyOrderModel::submit()
{
    if (m_busy)
        return;
    // Set before the signal and the PUT, so a slot that calls submit() again is turned away by the
    // check above.
    m_busy = true;
    m_error.clear();
    Q_EMIT changed();
    const RestPath path = m_endpoint == Endpoint::Client ? RestClient::path(u"/trader/orders/%1", m_order.id)
                                                         : RestClient::path(u"/orders/%1", m_order.id);
    m_rest.put(path, body(), this, [this](const RestResult &r) { finish(r); });
}

void ModifyOrderModel::finish(const RestResult &r)
{
    // Cleared before any signal, so a slot on succeeded() or failed() sees the idle state and can
    // submit again.
    m_busy = false;
    if (r.accepted()) {
        qCInfo(lcModifyOrder) << "Order modified:" << m_order.id;
        Q_EMIT changed();
        Q_EMIT succeeded();
        return;
    }
    // The leading :: is needed because the member errorText() hides the free function of that
    // name.
    m_error = ::errorText(r, failedText(), ErrorTextOptions{false, true});
    qCWarning(lcModifyOrder).noquote() << "Modify failed:" << m_error;
    Q_EMIT changed();
    Q_EMIT failed(m_error);
}
