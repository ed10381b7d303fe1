/*
 * Keeps the list of payment gateways, filters it into table rows and sends the switch and delete
 * requests. load() fetches the list, and an accepted toggle() or remove() calls it again, so the
 * rows follow the server's answer and not a local edit. The filter, the busy ids and the list are
 * separate state; rebuildRows() combines them and must run after a change to one of them and
 * before changed() is emitted. Nothing is fetched until load() is called.
 */
#include "app/banks/bankmanagermodel.h"

#include "app/table/kittablemodel.h"
#include "model/jsonreader.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcBankManager, "BankManager")

namespace {

QList<KitColumn> columns()
{
    // rebuildRows() writes its cells in this order, eight for eight columns, the last one an empty
    // cell under "Actions". Changing one list requires changing the other.
    return {
        {QStringLiteral("number"), QStringLiteral("#"), Qt::AlignLeft, 36, false, KitTone::Muted},
        {QStringLiteral("beneficiary"), QStringLiteral("Beneficiary"), Qt::AlignLeft, 230, true, KitTone::Default,
         true},
        {QStringLiteral("type"), QStringLiteral("Type"), Qt::AlignLeft, 76},
        {QStringLiteral("bankName"), QStringLiteral("Bank / UPI Name"), Qt::AlignLeft, 140},
        {QStringLiteral("accountNumber"), QStringLiteral("A/C Number"), Qt::AlignLeft, 130},
        {QStringLiteral("code"), QStringLiteral("IFSC / UPI ID"), Qt::AlignLeft, 160},
        {QStringLiteral("status"), QStringLiteral("Status"), Qt::AlignLeft, 80},
        {QStringLiteral("actions"), QStringLiteral("Actions"), Qt::AlignHCenter, 96},
    };
}

const QString kDash = QStringLiteral("—");

} // namespace

BankManagerModel::BankManagerModel(RestClient &rest, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_table(new KitTableModel(this))
{
    m_table->setColumns(columns());
}

BankManagerModel::~BankManagerModel() = default;

void BankManagerModel::load()
{
    // Each load takes the next number and its answer counts while that number is still the latest.
    // If load 2 starts before answer 1 arrives, answer 1 is dropped and m_loading stays true until
    // answer 2.
    const quint64 generation = ++m_generation;
    setLoading(true);
    m_rest.get("/admin/banks", this, [this, generation](const RestResult &r) {
        if (generation != m_generation)
            return;
        if (r.accepted()) {
            QList<PaymentGateway> list;
            for (const QJsonValue &v : JsonReader::listOrValues(r.data())) {
                if (v.isObject())
                    list.append(PaymentGateway::fromJson(v.toObject()));
            }
            m_gateways = list;
        } else {
            qCWarning(lcBankManager).noquote()
                << "Fetch error:" << errorText(r, r.errorString, {.useTransportText = true});
        }
        // Set directly, not through setLoading(), which would emit changed() while the table still
        // holds the old rows. A failed load comes this way too and shows the previous list again.
        m_loading = false;
        rebuildRows();
        Q_EMIT changed();
    });
}

void BankManagerModel::setLoading(bool loading)
{
    // A second load() during a running one stops here and emits nothing, as the state is the same.
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT changed();
}

std::optional<PaymentGateway> BankManagerModel::gateway(qint64 id) const
{
    for (const PaymentGateway &g : m_gateways) {
        // An id that is not set compares unequal to every number, so a gateway without one is not
        // found here and toggle() and remove() refuse it.
        if (g.id == id)
            return g;
    }
    return std::nullopt;
}

void BankManagerModel::setFilter(Filter filter)
{
    if (m_filter == filter)
        return;
    m_filter = filter;
    rebuildRows();
    Q_EMIT changed();
}

QString BankManagerModel::filterId(Filter filter)
{
    switch (filter) {
    case Filter::Bank:
        return QStringLiteral("BANK");
    case Filter::Upi:
        return QStringLiteral("UPI");
    case Filter::All:
        break;
    }
    return QStringLiteral("ALL");
}

BankManagerModel::Filter BankManagerModel::filterFromId(const QString &id)
{
    if (id == QLatin1String("BANK"))
        return Filter::Bank;
    if (id == QLatin1String("UPI"))
        return Filter::Upi;
    // The match is exact and case-sensitive: "ALL", "upi" and unknown texts all end here, so the
    // call cannot fail.
    return Filter::All;
}

namespace {
bool passes(const PaymentGateway &g, BankManagerModel::Filter filter)
{
    // Shared by visibleGateways() and count(), which keeps the number on a tab equal to the rows
    // it shows. A gateway that is neither bank nor UPI appears under All alone.
    switch (filter) {
    case BankManagerModel::Filter::Bank:
        return g.isBank();
    case BankManagerModel::Filter::Upi:
        return g.isUpi();
    case BankManagerModel::Filter::All:
        break;
    }
    return true;
}
} // namespace

QList<PaymentGateway> BankManagerModel::visibleGateways() const
{
    QList<PaymentGateway> shown;
    for (const PaymentGateway &g : m_gateways) {
        if (passes(g, m_filter))
            shown.append(g);
    }
    return shown;
}

int BankManagerModel::count(Filter filter) const
{
    // Counts over the full list, whatever m_filter is. Three bank and two UPI gateways give the
    // labels 5, 3 and 2 on whichever tab is open.
    return int(std::count_if(m_gateways.cbegin(), m_gateways.cend(),
                             [filter](const PaymentGateway &g) { return passes(g, filter); }));
}

QString BankManagerModel::tabLabel(Filter filter) const
{
    switch (filter) {
    case Filter::Bank:
        return QStringLiteral("Bank Transfer [%1]").arg(count(filter));
    case Filter::Upi:
        return QStringLiteral("UPI [%1]").arg(count(filter));
    case Filter::All:
        break;
    }
    return QStringLiteral("All Gateways [%1]").arg(count(filter));
}

QString BankManagerModel::toggleConfirmMessage(const PaymentGateway &g)
{
    // Names the change to come, not the present state: an active gateway is asked about with
    // "deactivate".
    return QStringLiteral("Are you sure you want to %1 this payment gateway?")
        .arg(g.active ? QStringLiteral("deactivate") : QStringLiteral("activate"));
}

void BankManagerModel::setBusy(qint64 id, bool busy)
{
    if (busy)
        m_busy.insert(id);
    else
        m_busy.remove(id);
    // The rows carry the busy mark in their style and payload, so changing m_busy alone would not
    // show in the table.
    rebuildRows();
    Q_EMIT changed();
}

bool BankManagerModel::toggle(qint64 id)
{
    if (!gateway(id) || isBusy(id))
        return false;
    // Marked before sending, so that a second click on the row is refused by the isBusy() test
    // while the request runs.
    setBusy(id, true);
    m_rest.patch(RestClient::path(u"/admin/banks/%1/toggle", id), QJsonValue(QJsonValue::Undefined), this,
                 [this, id](const RestResult &r) {
                     // Lifted first on success and failure alike. load() replaces the list but
                     // leaves m_busy as it is, so a mark kept here would outlive the reload and
                     // lock the row.
                     setBusy(id, false);
                     if (r.accepted()) {
                         load();
                         return;
                     }
                     qCWarning(lcBankManager).noquote()
                         << "Toggle error:" << errorText(r, r.errorString, {.useTransportText = true});
                     Q_EMIT toggleFailed(toggleFailedText());
                 });
    // True means that a request was sent, not that it was accepted; a refusal arrives later
    // through toggleFailed().
    return true;
}

bool BankManagerModel::remove(qint64 id)
{
    if (!gateway(id) || isBusy(id))
        return false;
    setBusy(id, true);
    m_rest.del(RestClient::path(u"/admin/banks/%1", id), this, [this, id](const RestResult &r) {
        setBusy(id, false);
        if (r.accepted()) {
            load();
            return;
        }
        // The view gets the same text as the log here, with the fixed sentence as the fallback,
        // whereas toggle() logs the details and reports a fixed text.
        const QString text =
            errorText(r, QStringLiteral("Failed to delete payment gateway"), {.useTransportText = true});
        qCWarning(lcBankManager).noquote() << "Delete error:" << text;
        Q_EMIT deleteFailed(text);
    });
    return true;
}

void BankManagerModel::rebuildRows()
{
    const QList<PaymentGateway> shown = visibleGateways();
    QList<KitRow> rows;
    rows.reserve(shown.size());
    int number = 0;
    for (const PaymentGateway &g : shown) {
        // Counts the rows shown, so numbering starts at 1 under each filter: a gateway that is
        // fourth under All can be first under UPI.
        ++number;
        KitRow row;
        // A gateway without an id is named after its row number, for example "new-3", and that
        // name can change with the filter. The payload keeps its id as an invalid QVariant, which
        // tells it apart from a real one.
        row.id = g.id ? QString::number(*g.id) : QStringLiteral("new-%1").arg(number);
        const bool upi = g.isUpi();
        const bool busy = g.id && m_busy.contains(*g.id);
        // A UPI gateway has a dash for bank name and account number and puts its UPI id in the
        // code column, where other types show the IFSC code.
        row.cells = {KitCell(QString::number(number)),
                     KitCell(g.accountHolderName),
                     KitCell(g.type, upi ? KitTone::Accent : KitTone::Info),
                     KitCell(upi ? kDash : g.bankName, upi ? KitTone::Muted : KitTone::Default),
                     KitCell(upi ? kDash : g.accountNumber, upi ? KitTone::Muted : KitTone::Default),
                     KitCell(upi ? g.upiId : g.ifscCode),
                     KitCell(g.active ? QStringLiteral("ACTIVE") : QStringLiteral("OFF"),
                             g.active ? KitTone::Profit : KitTone::Muted),
                     KitCell()};
        row.style = busy ? KitRowStyle::Muted : KitRowStyle::Normal;
        row.payload = QVariantMap{{QStringLiteral("id"), g.id ? QVariant(*g.id) : QVariant()},
                                  {QStringLiteral("type"), g.type},
                                  {QStringLiteral("active"), g.active},
                                  {QStringLiteral("busy"), busy}};
        rows.append(row);
    }
    m_table->setRows(rows);
}
