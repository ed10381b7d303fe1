/*
 * Loads one report, narrows its rows by a search text and hands the result to the table, the
 * footer, the CSV file and the opening of a row. load() sets the columns and sends the request,
 * the reply replaces m_rows, and rebuild() derives m_filtered and the table rows from them. Row
 * numbers given to nameOfRow() and openRow() are therefore positions in m_filtered, not in m_rows.
 * m_loadSeq ties a reply to its request, so that only the newest load takes effect.
 */
#include "app/reports/reportsmodel.h"

#include "app/export/csvwriter.h"
#include "app/reports/reportcolumns.h"
#include "app/table/kittablemodel.h"
#include "core/clock.h"
#include "model/jsonreader.h"
#include "net/rest/errortext.h"
#include "net/rest/queryparams.h"
#include "net/rest/restclient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSet>

Q_LOGGING_CATEGORY(lcReports, "Reports")

namespace {

// Visits a node before its children and shares `seen` through the whole recursion, so a dealer
// found in two branches keeps the place and label of its first appearance.
void collectDealers(const QList<NavigatorNode> &nodes, QList<ReportsModel::DealerChoice> &out, QSet<qint64> &seen)
{
    for (const NavigatorNode &node : nodes) {
        if (node.isDealer()) {
            const qint64 id = NavigatorNode::digitsNumber(node.id);
            if (!seen.contains(id)) {
                seen.insert(id);
                out.append({id, node.label});
            }
        }
        collectDealers(node.children, out, seen);
    }
}

// The result points into the caller's tree, so findUserNode() copies the node before handing it
// out. A node without a raw record cannot match, but its children are still searched.
const NavigatorNode *findUser(const QList<NavigatorNode> &nodes, const QString &name)
{
    for (const NavigatorNode &node : nodes) {
        if (node.raw && node.raw->value(QLatin1String("username")).toString().compare(name, Qt::CaseInsensitive) == 0)
            return &node;
        if (const NavigatorNode *found = findUser(node.children, name))
            return found;
    }
    return nullptr;
}

} // namespace

ReportsModel::ReportsModel(RestClient &rest, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_clock(clock)
    , m_table(new KitTableModel(this))
{
}

void ReportsModel::chooseType(ReportType type)
{
    m_config = ReportConfig();
    m_config.type = type;
    Q_EMIT configChanged();
}

void ReportsModel::setDealerId(std::optional<qint64> id)
{
    m_config.dealerId = id;
    Q_EMIT configChanged();
}

void ReportsModel::setTargetUsername(const QString &name)
{
    m_config.targetUsername = name.isEmpty() ? QString() : name;
    Q_EMIT configChanged();
}

void ReportsModel::applyPreset(ReportDatePreset preset)
{
    m_config.applyPreset(preset, m_clock.now());
    m_preset = preset;
    Q_EMIT configChanged();
}

void ReportsModel::setStartLocal(const QDateTime &local)
{
    m_config.startDate = ReportConfig::instantText(local);
    m_preset = ReportDatePreset::Custom;
    Q_EMIT configChanged();
}

void ReportsModel::setEndLocal(const QDateTime &local)
{
    m_config.endDate = ReportConfig::instantText(local);
    m_preset = ReportDatePreset::Custom;
    Q_EMIT configChanged();
}

void ReportsModel::load(const ReportConfig &config)
{
    if (!config.type)
        return;
    // If load 4 is still waiting when load 5 starts, the reply to 4 finds m_loadSeq at 5 and is
    // dropped. m_loading then stays true until the reply to 5.
    const quint64 seq = ++m_loadSeq;
    m_loading = true;
    // The columns have to be in place before rebuild() runs, because it makes the cells for the
    // type in m_shown.
    if (m_shown != config.type) {
        m_shown = config.type;
        m_table->setColumns(ReportColumns::columns(*m_shown));
        Q_EMIT shownTypeChanged();
    }
    // Emits changed() before the request goes out, so the footer can show "Syncing Data..."
    // straight away.
    rebuild();
    // The path carries the "?" itself only when no parameter is set; parameters are encoded by the client.
    const QueryParams query = config.query();
    const QString path = ReportTypeInfo::of(*config.type).path;
    m_rest.get(RestPath(query.isEmpty() ? path + QLatin1Char('?') : path), query, this,
               [this, seq](const RestResult &r) {
                   if (seq != m_loadSeq)
                       return;
                   m_loading = false;
                   if (r.accepted()) {
                       QList<QJsonObject> rows;
                       for (const QJsonValue &v : JsonReader::toArray(r.data())) {
                           // Array elements that are not objects are left out, since the search
                           // and the cells both work on an object's fields.
                           if (v.isObject())
                               rows.append(v.toObject());
                       }
                       m_rows = rows;
                   } else {
                       // A failed load leaves m_rows as they were. The rebuild below still runs,
                       // which brings the footer back to "Ready".
                       qCWarning(lcReports) << "Failed to fetch report:" << errorText(r, r.errorString);
                   }
                   rebuild();
               });
}

void ReportsModel::setSearch(const QString &text)
{
    if (m_search == text)
        return;
    m_search = text;
    rebuild();
}

bool ReportsModel::matches(const QJsonObject &row, const QString &text)
{
    if (text.isEmpty())
        return true;
    // Field names are searched as well as values, so "username" finds every row that has such a
    // key. Compact JSON has no space after a colon, which matters for a search that spans a key
    // and its value.
    return QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact)).contains(text, Qt::CaseInsensitive);
}

void ReportsModel::rebuild()
{
    m_filtered.clear();
    QList<KitRow> rows;
    for (const QJsonObject &row : std::as_const(m_rows)) {
        if (!matches(row, m_search))
            continue;
        KitRow kitRow;
        // Ids may repeat within a report (clients and staff in USERS): the position is the row's identity.
        kitRow.id = QStringLiteral("row-%1").arg(m_filtered.size());
        if (m_shown)
            kitRow.cells = ReportColumns::cells(*m_shown, row);
        // Both lists grow together, so table row n is m_filtered[n]. If only the second and fifth
        // loaded rows match, they become "row-0" and "row-1", and these ids can name other rows
        // after the next search.
        m_filtered.append(row);
        rows.append(kitRow);
    }
    m_table->setRows(rows);
    Q_EMIT changed();
}

QString ReportsModel::subtitle() const
{
    return m_shown ? ReportTypeInfo::of(*m_shown).title : ReportTypeInfo::noReportTitle();
}

QString ReportsModel::footerText() const
{
    if (!m_shown)
        return QStringLiteral("Right-click anywhere to generate a report");
    // The count is of the rows the search lets through: with 10 loaded and 3 matching it reads "3
    // records found".
    return QStringLiteral("Status: %1 [%2 records found]")
        .arg(m_loading ? QStringLiteral("Syncing Data...") : QStringLiteral("Ready"))
        .arg(m_filtered.size());
}

// Works from the rows already loaded, without a new request, and follows the current search.
// Without a shown type there are no labels to write, so the result is empty.
QByteArray ReportsModel::csv() const
{
    if (!m_shown)
        return {};
    CsvWriter csv;
    csv.setFinalLineFeed(false);
    QList<CsvWriter::Cell> header;
    for (const QString &label : ReportColumns::labels(*m_shown))
        header.append({label, false});
    csv.addCells(header);
    for (const QJsonObject &row : m_filtered)
        csv.addRow(ReportColumns::csvValues(*m_shown, row));
    return csv.bytes();
}

QString ReportsModel::csvFileName() const
{
    const QString code = m_shown ? ReportTypeInfo::of(*m_shown).code : QString();
    // The UTC date can differ from the local one: at 02:00 on 2 December in UTC+5:30 the name
    // carries 2025-12-01. Without a shown type the code is empty, giving "Report__2025-12-01.csv".
    return QStringLiteral("Report_%1_%2.csv").arg(code, m_clock.now().toUTC().date().toString(Qt::ISODate));
}

QList<ReportsModel::DealerChoice> ReportsModel::dealerChoices(const QList<NavigatorNode> &tree)
{
    QList<DealerChoice> out;
    QSet<qint64> seen;
    collectDealers(tree, out, seen);
    return out;
}

std::optional<NavigatorNode> ReportsModel::findUserNode(const QList<NavigatorNode> &tree, const QString &username)
{
    // A record without a username reads as an empty text, so an empty name would match the first
    // such node instead of none.
    if (username.isEmpty())
        return std::nullopt;
    if (const NavigatorNode *node = findUser(tree, username))
        return *node;
    return std::nullopt;
}

QString ReportsModel::nameOfRow(int filteredRow) const
{
    // An index outside the filtered rows gives an empty name, which findUserNode() turns into "not
    // found", so openRow() needs no range check of its own.
    if (filteredRow < 0 || filteredRow >= m_filtered.size())
        return {};
    const QJsonObject &row = m_filtered.at(filteredRow);
    const QString client = ReportColumns::text(row.value(QLatin1String("clientUsername")));
    return client.isEmpty() ? ReportColumns::text(row.value(QLatin1String("username"))) : client;
}

void ReportsModel::openRow(int filteredRow, const QList<NavigatorNode> &tree)
{
    const std::optional<NavigatorNode> node = findUserNode(tree, nameOfRow(filteredRow));
    if (!node)
        return;
    // The node is announced before the client. `node` is a copy, so a slot that replaces the tree
    // here does not disturb the second signal.
    Q_EMIT nodeChosen(node->id);
    if (node->isClient())
        Q_EMIT clientChosen(QJsonValue(node->id), node->label);
}
