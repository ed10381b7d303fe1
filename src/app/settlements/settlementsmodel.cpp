/*
 * Fetches settlement records for the chosen navigator node and date range and turns a record list
 * into CSV. Every change of node or date ends in load(), which asks request() for a path and query
 * and sends nothing when it gets nullopt. Two counters are shared between load() and its replies:
 * m_generation decides whether a reply may still change the records or the error, and m_pending
 * tells how many requests are outstanding. The CSV functions are static and work only on what they
 * are given.
 */
#include "app/settlements/settlementsmodel.h"

#include "app/export/csvwriter.h"
#include "model/jsonreader.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

SettlementsModel::SettlementsModel(RestClient &rest, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
{
}

void SettlementsModel::setNode(const std::optional<NavigatorNode> &node)
{
    m_node = node;
    if (locked()) {
        // The bump is needed here because load() is skipped on this path and would otherwise be
        // the one to do it.
        ++m_generation; // an answer for the node before is dropped
        m_records.clear();
        m_error.clear();
        Q_EMIT changed();
        return;
    }
    load();
}

void SettlementsModel::setFrom(const QDate &from)
{
    // While the view is locked the date is only stored, with no signal; the next dealer or root
    // node loads with it.
    m_from = from;
    load();
}

void SettlementsModel::setTo(const QDate &to)
{
    m_to = to;
    load();
}

bool SettlementsModel::locked() const
{
    return !m_node || (m_node->type != NavigatorNode::Type::Dealer && m_node->type != NavigatorNode::Type::Root);
}

QString SettlementsModel::nodeLabel() const
{
    return m_node ? m_node->label : QStringLiteral("Global");
}

std::optional<std::pair<RestPath, QueryParams>> SettlementsModel::request(const std::optional<NavigatorNode> &node,
                                                                          const QDate &from, const QDate &to)
{
    // Must stay the same test as locked(): setNode() relies on locked() to choose between clearing
    // and loading, while load() relies on this nullopt to send nothing.
    if (!node || (node->type != NavigatorNode::Type::Dealer && node->type != NavigatorNode::Type::Root))
        return std::nullopt;
    QueryParams query;
    if (from.isValid())
        query.add(QStringLiteral("from"), from.toString(Qt::ISODate));
    if (to.isValid())
        query.add(QStringLiteral("to"), to.toString(Qt::ISODate));
    const QString tail = query.isEmpty() ? QStringLiteral("?") : QString();
    if (node->type == NavigatorNode::Type::Root)
        return std::pair{RestPath(QStringLiteral("/settlements") + tail), query};
    QString dealer = node->id;
    // Both prefixes are stripped so that only the dealer's own id goes into the path:
    // "dealer-hier-42" and "dealer-flat-42" both give /settlements/dealer/42.
    dealer.remove(QStringLiteral("dealer-hier-")).remove(QStringLiteral("dealer-flat-"));
    return std::pair{RestPath::format(QString(QStringLiteral("/settlements/dealer/%1") + tail), dealer), query};
}

void SettlementsModel::load()
{
    const auto req = request(m_node, m_from, m_to);
    if (!req)
        return;
    const quint64 generation = ++m_generation;
    // Overlapping loads give one loadingChanged(true) and one loadingChanged(false): two quick
    // date changes take the count through 1, 2, 1, 0, and only the steps out of and back to zero
    // signal.
    if (m_pending++ == 0)
        Q_EMIT loadingChanged(true);
    // Only the error is cleared at the start; the records stay as they are until an accepted reply
    // replaces them.
    m_error.clear();
    Q_EMIT changed();
    m_rest.get(req->first, req->second, this, [this, generation](const RestResult &r) {
        // The count drops before the generation check, so that an overtaken reply still ends its
        // share of the loading state.
        if (--m_pending == 0)
            Q_EMIT loadingChanged(false);
        if (generation != m_generation) {
            Q_EMIT changed();
            return; // a later load's answer wins
        }
        if (r.accepted()) {
            QList<SettlementRecord> list;
            for (const QJsonValue &v : JsonReader::listOrValues(r.data()))
                list.append(SettlementRecord::fromJson(v.toObject()));
            m_records = list;
        } else {
            m_error = errorText(r, QStringLiteral("Failed to fetch settlements"));
        }
        Q_EMIT changed();
    });
}

QByteArray SettlementsModel::historyCsv(const QList<SettlementRecord> &records)
{
    CsvWriter csv;
    QList<CsvWriter::Cell> header;
    // The labels must keep the order of the cells appended for each record below, since nothing
    // else ties a column to its heading.
    for (const char *label : {"ID", "Client", "From", "To", "Type", "PnL", "Adjustment", "Status", "Processed At"})
        header.append({QString::fromLatin1(label), false});
    csv.addCells(header);
    for (const SettlementRecord &r : records) {
        csv.addCells({{r.reference(), false},
                      {r.rawText(QLatin1String("clientUsername")), false},
                      {r.rawText(QLatin1String("weekStart")), false},
                      {r.rawText(QLatin1String("weekEnd")), false},
                      {r.adjustmentKind(QStringLiteral("N/A")), false},
                      {r.rawText(QLatin1String("floatingPnlSettled")), false},
                      {r.rawText(QLatin1String("adjustmentAmount")), false},
                      {r.rawText(QLatin1String("status")), false},
                      {r.rawText(QLatin1String("processedAt")), false}});
    }
    return csv.bytes();
}

QString SettlementsModel::historyFileName(const QDate &utcToday)
{
    return QStringLiteral("Settlement_History_%1.csv").arg(utcToday.toString(Qt::ISODate));
}
