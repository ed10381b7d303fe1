/*
 * Keeps one queue of pending wallet requests, withdrawals or deposits, and turns it into table
 * rows, texts and an approve or reject decision. Opening it, a message on the wallet topic and an
 * accepted decision all lead to load(), whose answer replaces the list and rebuilds the rows. Row
 * marks (expanded, copied, being sent) are kept as transaction ids beside the list, so they
 * survive a reload, and changing one means rebuilding the rows. A decision runs through
 * openDecision(), setReason(), sendDecision() and finishDecision(), with one request in flight at
 * a time.
 */
#include "app/wallet/walletqueuemodel.h"

#include "app/table/kittablemodel.h"
#include "model/format.h"
#include "model/jsonreader.h"
#include "net/auth/authstore.h"
#include "net/auth/permissions.h"
#include "net/live/livechannel.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <QLoggingCategory>

// One category for each queue, so their messages can be switched on and filtered separately.
Q_LOGGING_CATEGORY(lcPendingWithdrawal, "PendingWithdrawal")
Q_LOGGING_CATEGORY(lcPendingDeposit, "PendingDeposit")

namespace {

QString orDash(const QString &text)
{
    return text.isEmpty() ? Format::missing() : text;
}

} // namespace

// The permission is read once here, so the columns and the checks before a decision agree for the
// life of the model.
WalletQueueModel::WalletQueueModel(RestClient &rest, LiveChannel &live, AuthStore &auth, Kind kind, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_live(live)
    , m_kind(kind)
    , m_canDecide(auth.hasPermission(Permission::FinanceManage))
    , m_table(new KitTableModel(this))
{
    // The widths add up to 982 for withdrawals (36 + 140 + 100 + 76 + 280 + 130 + 220) and to 946
    // for deposits with actions. Columns added or reordered here need the same change in the cells
    // of rowOf() and in the Column enum.
    const bool w = isWithdrawals();
    // Sized so that the buttons still fit a 1024-pixel window; the details wrap within about 280 pixels.
    QList<KitColumn> columns{
        {QStringLiteral("number"), QStringLiteral("#"), Qt::AlignHCenter, 36, false, KitTone::Muted},
        {QStringLiteral("user"), QStringLiteral("User"), Qt::AlignLeft, w ? 140 : 170, false, KitTone::Default, true},
        {QStringLiteral("amount"), QStringLiteral("Amount"), Qt::AlignRight, w ? 100 : 120, false,
         w ? KitTone::Loss : KitTone::Profit, true},
        w ? KitColumn{QStringLiteral("method"), QStringLiteral("Method"), Qt::AlignLeft, 76}
          : KitColumn{QStringLiteral("referenceId"), QStringLiteral("Reference ID"), Qt::AlignLeft, 170},
        w ? KitColumn{QStringLiteral("details"), QStringLiteral("Withdrawal Details"), Qt::AlignLeft, 280}
          : KitColumn{QStringLiteral("status"), QStringLiteral("Status"), Qt::AlignLeft, 100},
        {QStringLiteral("date"), QStringLiteral("Date"), Qt::AlignLeft, 130, !hasActions(), KitTone::Muted},
    };
    if (hasActions())
        columns.append({QStringLiteral("actions"), QStringLiteral("Actions"), Qt::AlignLeft, 220, true});
    m_table->setColumns(columns);
    m_copiedTimer.setSingleShot(true);
    // Starting the running timer again restarts the interval: copies at 0 and 1500 ms clear the
    // mark at 3500 ms, not at 2000.
    m_copiedTimer.setInterval(kCopiedMs);
    connect(&m_copiedTimer, &QTimer::timeout, this, [this] {
        m_copied.reset();
        rebuildRows();
        Q_EMIT changed();
    });
}

WalletQueueModel::~WalletQueueModel() = default;

void WalletQueueModel::open()
{
    // The guard keeps a second open() from adding a listener, which would load the list twice for
    // each message.
    if (!m_subscription.isActive()) {
        m_subscription = m_live.subscribe(
            topic(), [this](const QJsonValue &) { walletUpdated(); }, this);
    }
    // The load comes after the subscription, so a message that arrives while the list is being
    // fetched starts a newer load.
    load();
}

void WalletQueueModel::walletUpdated()
{
    if (isWithdrawals())
        qCInfo(lcPendingWithdrawal) << "Real-time wallet update received, refreshing...";
    else
        qCInfo(lcPendingDeposit) << "Real-time wallet update received, refreshing...";
    load();
}

// A load already under way is not cancelled; its answer still updates the list.
void WalletQueueModel::close()
{
    m_subscription.cancel();
}

void WalletQueueModel::load()
{
    // Each load takes the next number and its answer carries it. With loads 1 and 2 under way,
    // answer 1 is dropped whenever it comes, and loading stays true until answer 2.
    const quint64 seq = ++m_loadSeq;
    m_loading = true;
    Q_EMIT changed();
    const RestPath path = isWithdrawals() ? RestPath(QStringLiteral("/wallet/withdrawals/pending"))
                                          : RestPath(QStringLiteral("/wallet/deposits/pending"));
    m_rest.get(path, this, [this, seq](const RestResult &result) {
        if (seq != m_loadSeq)
            return; // a later load is under way: its answer wins
        m_loading = false;
        if (result.accepted()) {
            QList<WalletTransaction> list;
            // Array elements that are not objects are skipped instead of becoming empty
            // transactions.
            for (const QJsonValue &v : JsonReader::toArray(result.data())) {
                if (v.isObject())
                    list.append(WalletTransaction::fromJson(v.toObject()));
            }
            m_list = list;
            // The expanded request may have left the queue, decided here or elsewhere; its id must
            // not stay behind as the expanded one.
            if (m_expanded && !transaction(*m_expanded))
                m_expanded.reset();
        } else {
            const QString text =
                errorText(result, result.errorString, {.useErrorMember = false, .useTransportText = true});
            if (isWithdrawals())
                qCWarning(lcPendingWithdrawal).noquote() << "Fetch error:" << text;
            else
                qCWarning(lcPendingDeposit).noquote() << "Fetch error:" << text;
        }
        // Rebuilt after a failure too: when this load follows an accepted decision, this is what
        // takes the busy mark off the row.
        rebuildRows();
        Q_EMIT changed();
    });
}

// Returns a copy, so the result stays valid when a load replaces the list. The search is linear,
// and nullopt means that the id is no longer pending.
std::optional<WalletTransaction> WalletQueueModel::transaction(qint64 id) const
{
    for (const WalletTransaction &t : m_list) {
        if (t.id == id)
            return t;
    }
    return std::nullopt;
}

// ---- rows ----

QString WalletQueueModel::detailLine(const WalletTransaction &t) const
{
    QStringList parts{QStringLiteral("Full Details: %1").arg(orDash(t.withdrawalDetails)),
                      QStringLiteral("Ref ID: %1").arg(orDash(t.referenceId)),
                      QStringLiteral("Description: %1").arg(orDash(t.description)),
                      QStringLiteral("Status: %1").arg(t.status)};
    // The admin note is left out when empty, while the other optional fields keep their place with
    // a dash.
    if (!t.adminComment.isEmpty())
        parts.append(QStringLiteral("Admin Note: %1").arg(t.adminComment));
    return parts.join(QStringLiteral("   "));
}

// The cells must follow the column order set in the constructor, including the empty one for the
// actions column.
KitRow WalletQueueModel::rowOf(const WalletTransaction &t, int number) const
{
    KitRow row;
    row.id = rowId(t.id);
    const bool w = isWithdrawals();
    // Only deposits get a plus sign; withdrawals are told apart by the loss tone.
    const QString amount = (w ? QString() : QStringLiteral("+")) + amountText(t.amount);
    row.cells = {KitCell(QString::number(number)),
                 KitCell(t.requester()),
                 KitCell(amount, w ? KitTone::Loss : KitTone::Profit),
                 w ? KitCell(orDash(t.withdrawalMethod))
                   : KitCell(t.referenceId.isEmpty() ? QStringLiteral("N/A") : t.referenceId),
                 w ? KitCell(orDash(t.withdrawalDetails)) : KitCell(t.status, KitTone::Warning),
                 KitCell(Format::dayMonYearTime24(t.createdAt))};
    if (hasActions())
        row.cells.append(KitCell());
    // The marks are optionals compared with an id, and an empty optional equals no id, so no
    // separate check is needed.
    const bool busy = m_sending == t.id;
    const bool expanded = w && m_expanded == t.id;
    // Busy wins over expanded: an expanded withdrawal that is being sent is muted, though its
    // detail row stays.
    row.style = busy ? KitRowStyle::Muted : expanded ? KitRowStyle::Selected : KitRowStyle::Normal;
    // Carries the state that the cell texts do not show. The method matches "UPI" in any letter
    // case, and a request without a client gets an invalid QVariant, not 0.
    row.payload =
        QVariantMap{{QStringLiteral("busy"), busy},
                    {QStringLiteral("expanded"), expanded},
                    {QStringLiteral("copied"), m_copied == t.id},
                    {QStringLiteral("upi"), t.withdrawalMethod.compare(QLatin1String("UPI"), Qt::CaseInsensitive) == 0},
                    {QStringLiteral("clientId"), t.clientId ? QVariant(*t.clientId) : QVariant()}};
    if (expanded) {
        KitRow detail;
        // Transaction 42 has row id "42" and detail row id "42:details"; the suffix keeps the two
        // apart.
        detail.id = row.id + QStringLiteral(":details");
        detail.spanText = detailLine(t);
        detail.style = KitRowStyle::Selected;
        row.subRows.append(detail);
    }
    return row;
}

void WalletQueueModel::rebuildRows()
{
    QList<KitRow> rows;
    rows.reserve(m_list.size());
    // Numbers are positions in the current list, starting at 1, so they shift when a request
    // leaves the queue.
    int number = 0;
    for (const WalletTransaction &t : std::as_const(m_list))
        rows.append(rowOf(t, ++number));
    m_table->setRows(rows);
}

void WalletQueueModel::toggleExpanded(qint64 id)
{
    // Deposits have no detail row, and an id that a reload has removed is ignored.
    if (!isWithdrawals() || !transaction(id))
        return;
    if (m_expanded == id)
        m_expanded.reset();
    else
        m_expanded = id;
    rebuildRows();
    Q_EMIT changed();
}

void WalletQueueModel::activate(qint64 id)
{
    const std::optional<WalletTransaction> t = transaction(id);
    if (t && t->clientId)
        Q_EMIT clientChosen(*t->clientId, t->requester());
}

// An id that is not listed gives a null string. The labels are padded so that the values line up
// in a fixed-width font.
QString WalletQueueModel::copyText(qint64 id) const
{
    const std::optional<WalletTransaction> t = transaction(id);
    if (!t)
        return QString();
    return QStringList{QStringLiteral("Withdrawal Request #%1").arg(t->id),
                       QStringLiteral("User:    %1").arg(t->requester()),
                       QStringLiteral("Amount:  %1").arg(amountText(t->amount)),
                       QStringLiteral("Method:  %1").arg(orDash(t->withdrawalMethod)),
                       QStringLiteral("Details: %1").arg(orDash(t->withdrawalDetails)),
                       QStringLiteral("Date:    %1").arg(Format::dayMonYearTime24(t->createdAt)),
                       QStringLiteral("Ref ID:  %1").arg(orDash(t->referenceId)),
                       QStringLiteral("Status:  %1").arg(t->status)}
        .join(QLatin1Char('\n'));
}

void WalletQueueModel::markCopied(qint64 id)
{
    m_copied = id;
    m_copiedTimer.start();
    rebuildRows();
    Q_EMIT changed();
}

// ---- decision ----

bool WalletQueueModel::openDecision(qint64 id, bool approve)
{
    // Refused while a request is in flight, even for another row, because m_sending holds a single
    // id.
    if (!m_canDecide || m_sending || !transaction(id))
        return false;
    // Replaces a decision that is still open, so no reason or error carries over from it.
    m_decision = Decision{id, approve, QString(), QString()};
    Q_EMIT decisionChanged();
    return true;
}

void WalletQueueModel::setReason(const QString &reason)
{
    // Silent when the text is unchanged, so a view that writes the reason back on decisionChanged
    // does not loop.
    if (m_decision && m_decision->reason != reason) {
        m_decision->reason = reason;
        Q_EMIT decisionChanged();
    }
}

QString WalletQueueModel::rejectReason(const QString &typed)
{
    // Spaces alone count as no reason: "   " sends "Rejected", and " bad ref " sends "bad ref".
    const QString reason = typed.trimmed();
    return reason.isEmpty() ? QStringLiteral("Rejected") : reason;
}

bool WalletQueueModel::sendDecision()
{
    if (!m_canDecide || !m_decision || m_sending)
        return false;
    const qint64 id = m_decision->id;
    // Set before the rows are rebuilt, since rowOf() reads it for the busy mark; it also blocks a
    // second send until finishDecision() clears it.
    m_sending = id;
    m_decision->error.clear();
    rebuildRows();
    Q_EMIT changed();
    Q_EMIT decisionChanged();
    // The id is captured by value because the decision may be closed before the answer arrives.
    auto done = [this, id](const RestResult &result) { finishDecision(result, id); };
    if (m_decision->approve) {
        const QString type = isWithdrawals() ? QStringLiteral("WITHDRAWAL") : QStringLiteral("DEPOSIT");
        m_rest.post(RestClient::path(u"/wallet/transactions/%1/approve", id),
                    QueryParams{{QStringLiteral("type"), type}}, QJsonValue(QJsonValue::Undefined), this, done);
    } else {
        m_rest.post(RestClient::path(u"/wallet/transactions/%1/reject", id),
                    QueryParams{{QStringLiteral("reason"), rejectReason(m_decision->reason)}},
                    QJsonValue(QJsonValue::Undefined), this, done);
    }
    return true;
}

void WalletQueueModel::finishDecision(const RestResult &result, qint64 id)
{
    // Cleared on either outcome and before load(), so the rows built from its answer are no longer
    // busy.
    m_sending.reset();
    // False when the dialog was closed while the request was running; there is then no decision to
    // close or to give an error to.
    const bool current = m_decision && m_decision->id == id;
    if (result.accepted()) {
        load();
        if (current) {
            m_decision.reset();
            Q_EMIT decisionClosed();
        }
    } else {
        // On a failure the decision stays open with its reason, so it can be sent again.
        const QString text = result.ok ? errorText(result, actionFailedText())
                                       : errorText(result, actionFailedText(), {.useTransportText = true});
        if (current)
            m_decision->error = text;
        // No load follows a failure, so the busy mark has to be removed here.
        rebuildRows();
    }
    Q_EMIT changed();
    Q_EMIT decisionChanged();
}

// A request already sent goes on: m_sending stays set, and openDecision() refuses until the answer
// comes.
void WalletQueueModel::closeDecision()
{
    if (!m_decision)
        return;
    m_decision.reset();
    Q_EMIT decisionChanged();
    Q_EMIT decisionClosed();
}

// ---- texts ----

QString WalletQueueModel::title() const
{
    return isWithdrawals() ? QStringLiteral("Pending Withdrawals") : QStringLiteral("Pending Deposits");
}

QString WalletQueueModel::subtitle() const
{
    return isWithdrawals() ? QStringLiteral("Client Fund Redemptions") : QStringLiteral("Client Fund Ingress");
}

QString WalletQueueModel::emptyText() const
{
    return isWithdrawals() ? QStringLiteral("Withdrawal queue is empty")
                           : QStringLiteral("All deposits have been audited");
}

QString WalletQueueModel::countText() const
{
    return (isWithdrawals() ? QStringLiteral("%1 pending requests") : QStringLiteral("%1 pending audits"))
        .arg(m_list.size());
}

// Sums the loaded list only, so it is 0 before the first answer and keeps the previous total when
// a load fails.
double WalletQueueModel::total() const
{
    double sum = 0;
    for (const WalletTransaction &t : m_list)
        sum += t.amount;
    return sum;
}

QString WalletQueueModel::totalText() const
{
    return (isWithdrawals() ? QStringLiteral("Total outflow: %1") : QStringLiteral("Total inflow: %1"))
        .arg(amountText(total()));
}

// Read from the table itself, so the titles follow the kind and the presence of the actions
// column.
QStringList WalletQueueModel::columnTitles() const
{
    QStringList titles;
    for (const KitColumn &c : m_table->columns())
        titles.append(c.title);
    return titles;
}

// Shared by the rows, the copy text and the footer total, which keeps their formatting the same.
QString WalletQueueModel::amountText(double amount)
{
    return Format::rupee() + Format::inr(amount, 0, 3);
}

QString WalletQueueModel::decisionTitle(bool approve) const
{
    if (isWithdrawals())
        return approve ? QStringLiteral("Approve Withdrawal") : QStringLiteral("Reject Withdrawal");
    return approve ? QStringLiteral("Approve & Credit") : QStringLiteral("Reject Deposit");
}

QString WalletQueueModel::decisionQuestion(bool approve) const
{
    if (isWithdrawals())
        return approve ? QStringLiteral("Ready to approve fund payout?")
                       : QStringLiteral("Confirm withdrawal rejection?");
    return approve ? QStringLiteral("Confirm fund credit?") : QStringLiteral("Confirm deposit rejection?");
}

QString WalletQueueModel::decisionNote() const
{
    return isWithdrawals() ? QStringLiteral("This action will update the client's wallet status.")
                           : QStringLiteral("This action will update the client's account balance.");
}

QString WalletQueueModel::decisionButton(bool approve, bool sending) const
{
    // Sending is tested first, so the progress text replaces the label of either decision.
    if (sending)
        return QStringLiteral("PROCESSING...");
    if (!approve)
        return QStringLiteral("REJECT");
    return isWithdrawals() ? QStringLiteral("APPROVE") : QStringLiteral("CREDIT");
}

QString WalletQueueModel::approveLabel() const
{
    return isWithdrawals() ? QStringLiteral(" Approve") : QStringLiteral(" CREDIT");
}

QString WalletQueueModel::rejectLabel() const
{
    return isWithdrawals() ? QStringLiteral(" Reject") : QStringLiteral(" REJ");
}

QString WalletQueueModel::approveHoverTitle() const
{
    return isWithdrawals() ? QStringLiteral("Approve Withdrawal") : QStringLiteral("Approve & Credit");
}

QString WalletQueueModel::rejectHoverTitle() const
{
    return isWithdrawals() ? QStringLiteral("Reject Withdrawal") : QStringLiteral("Reject Deposit");
}

QString WalletQueueModel::reasonPlaceholder() const
{
    return isWithdrawals() ? QStringLiteral("e.g. Incomplete documentation")
                           : QStringLiteral("e.g. Invalid reference ID");
}
