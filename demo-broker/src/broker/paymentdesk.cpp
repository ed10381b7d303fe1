/*
 * Holds the payment gateways and the clients' wallet requests in memory. load reads both from the
 * seed, drops entries it cannot use and reports them in problems. Gateways stay JSON objects found
 * by their id field, while requests are structs numbered by addRequest, seeded and new ones alike.
 * A request is handed out as a reference or pointer into the list, so a status written by a staff
 * decision shows up at once in the pending sums and counts.
 */
#include "broker/paymentdesk.h"

#include "common/brokertime.h"

#include <algorithm>

void PaymentDesk::load(const QJsonObject &seed, QStringList *problems)
{
    qint64 nextGatewayId = 1;
    for (const QJsonValue &value : seed.value(QStringLiteral("paymentGateways")).toArray()) {
        QJsonObject gateway = value.toObject();
        const QString type = gateway.value(QStringLiteral("type")).toString().toUpper();
        if (type != QLatin1String("BANK") && type != QLatin1String("UPI") && type != QLatin1String("CRYPTO")) {
            if (problems)
                problems->append(QStringLiteral("payment gateway with unknown type skipped"));
            continue;
        }
        if (gateway.value(QStringLiteral("id")).toInteger() < 1)
            gateway.insert(QStringLiteral("id"), double(nextGatewayId));
        // Keeps the counter above the highest id seen so far: after a gateway with id 8, one
        // without an id gets 9.
        nextGatewayId = std::max(nextGatewayId, gateway.value(QStringLiteral("id")).toInteger() + 1);
        // Stores the upper-case form that was checked above, so "bank" in the seed is accepted and
        // kept as BANK.
        gateway.insert(QStringLiteral("type"), type);
        if (!gateway.contains(QStringLiteral("active")))
            gateway.insert(QStringLiteral("active"), true);
        // An explicit null keeps the key present for gateways that have no such value.
        if (!gateway.contains(QStringLiteral("upiId")))
            gateway.insert(QStringLiteral("upiId"), QJsonValue());
        m_gateways.append(gateway);
    }

    for (const QJsonValue &value : seed.value(QStringLiteral("walletRequests")).toArray()) {
        const QJsonObject json = value.toObject();
        WalletRequest request;
        request.clientId = json.value(QStringLiteral("clientId")).toInteger();
        request.type = json.value(QStringLiteral("type")).toString().toUpper();
        request.amount = json.value(QStringLiteral("amount")).toDouble();
        request.method = json.value(QStringLiteral("method")).toString(QStringLiteral("BANK"));
        request.referenceId = json.value(QStringLiteral("referenceId")).toString();
        request.details = json.value(QStringLiteral("details")).toString();
        // A request without a status starts as open. The text is taken as written, and the pending
        // checks accept only the exact word PENDING.
        request.status = json.value(QStringLiteral("status")).toString(QStringLiteral("PENDING"));
        request.createdAt = BrokerTime::fromText(json.value(QStringLiteral("createdAt")).toString());
        // A missing or unreadable time becomes one hour before loading.
        if (!request.createdAt.isValid())
            request.createdAt = QDateTime::currentDateTime().addSecs(-3600);
        // Missing or non-numeric values read as 0, so these tests catch absent, zero and negative
        // ones together. addRequest checks nothing itself.
        if (request.clientId < 1 || request.amount <= 0 ||
            (request.type != QLatin1String("DEPOSIT") && request.type != QLatin1String("WITHDRAWAL"))) {
            if (problems)
                problems->append(QStringLiteral("wallet request skipped"));
            continue;
        }
        // An id in the seed is not read: requests are numbered in the order they are accepted, and
        // skipped ones use up no number.
        addRequest(request);
    }
}

QJsonArray PaymentDesk::activeGateways() const
{
    QJsonArray list;
    for (const QJsonObject &gateway : m_gateways) {
        // A value that is not a boolean, such as 1 or "true", reads as false and hides the
        // gateway.
        if (gateway.value(QStringLiteral("active")).toBool())
            list.append(gateway);
    }
    return list;
}

// The pointer leads into the list and holds only until gateways are added or removed; null means
// there is no such id.
const QJsonObject *PaymentDesk::gateway(qint64 id) const
{
    for (const QJsonObject &gateway : m_gateways) {
        if (gateway.value(QStringLiteral("id")).toInteger() == id)
            return &gateway;
    }
    return nullptr;
}

const QJsonObject &PaymentDesk::addGateway(QJsonObject gateway)
{
    // Ids are never given twice, not even those of deleted gateways.
    for (const QJsonObject &stored : std::as_const(m_gateways))
        m_nextGatewayId = std::max(m_nextGatewayId, stored.value(QStringLiteral("id")).toInteger() + 1);
    // Overwrites any id the caller left in the object.
    gateway.insert(QStringLiteral("id"), double(m_nextGatewayId++));
    m_gateways.append(gateway);
    return m_gateways.last();
}

// Swaps the whole object and merges nothing, so fields missing from the new one are lost. The id
// is put back before storing, so the new content cannot renumber the gateway.
bool PaymentDesk::replaceGateway(qint64 id, QJsonObject gateway)
{
    for (QJsonObject &stored : m_gateways) {
        if (stored.value(QStringLiteral("id")).toInteger() == id) {
            gateway.insert(QStringLiteral("id"), double(id));
            stored = gateway;
            return true;
        }
    }
    return false;
}

// removeIf returns how many entries it removed, so the result tells whether the id existed.
bool PaymentDesk::removeGateway(qint64 id)
{
    return m_gateways.removeIf([id](const QJsonObject &g) { return g.value(QStringLiteral("id")).toInteger() == id; }) >
        0;
}

// Any id already in the request is replaced. The returned reference is good only until the next
// append, which may move the list's elements.
WalletRequest &PaymentDesk::addRequest(WalletRequest request)
{
    request.id = m_nextRequestId++;
    m_requests.append(std::move(request));
    return m_requests.last();
}

// Gives access to the stored request for changing it in place. An unknown id yields null, which
// the wallet endpoints turn into a 404.
WalletRequest *PaymentDesk::request(qint64 id)
{
    auto it = std::find_if(m_requests.begin(), m_requests.end(), [id](const WalletRequest &r) { return r.id == id; });
    return it == m_requests.end() ? nullptr : &*it;
}

// Prepending reverses the stored order, so the newest comes first: requests 3, 8 and 12 are
// returned as 12, 8, 3. They are copies, and changing them leaves the desk untouched.
QList<WalletRequest> PaymentDesk::requestsOf(qint64 clientId) const
{
    QList<WalletRequest> list;
    for (const WalletRequest &request : m_requests) {
        if (request.clientId == clientId)
            list.prepend(request);
    }
    return list;
}

// Decided requests are left out: an approved one has already gone through the ledger and would
// otherwise count twice. Pending deposits do not offset the sum, so withdrawals of 100 and 50
// beside a deposit of 70 give 150.
double PaymentDesk::pendingWithdrawals(qint64 clientId) const
{
    double sum = 0;
    for (const WalletRequest &request : m_requests) {
        if (request.clientId == clientId && request.type == QLatin1String("WITHDRAWAL") &&
            request.status == QLatin1String("PENDING"))
            sum += request.amount;
    }
    return sum;
}

// The type is compared exactly, so "deposit" does not match a stored DEPOSIT.
int PaymentDesk::pendingCount(qint64 clientId, const QString &type) const
{
    return int(std::count_if(m_requests.cbegin(), m_requests.cend(), [&](const WalletRequest &request) {
        return request.clientId == clientId && request.type == type && request.status == QLatin1String("PENDING");
    }));
}

// Names the client as the actor too, whereas events for staff decisions name the staff user. Any
// type other than DEPOSIT_REQUESTED is described as a withdrawal, so a new type needs its own text
// here.
QJsonObject PaymentDesk::activityOf(const QString &type, const ClientAccount &client, const WalletRequest &request)
{
    return QJsonObject{{QStringLiteral("type"), type},
                       {QStringLiteral("timestamp"), BrokerTime::text(QDateTime::currentDateTimeUtc())},
                       {QStringLiteral("clientId"), double(client.id)},
                       {QStringLiteral("clientName"), client.username},
                       {QStringLiteral("actorName"), client.username},
                       {QStringLiteral("amount"), request.amount},
                       {QStringLiteral("description"),
                        type == QLatin1String("DEPOSIT_REQUESTED")
                            ? QStringLiteral("Deposit request via %1").arg(request.method)
                            : QStringLiteral("Withdrawal request via %1").arg(request.method)},
                       {QStringLiteral("transactionId"), double(request.id)}};
}
