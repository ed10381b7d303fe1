/*
 * Loads the audit journal and turns it into filtered table rows. load() replaces m_entries when an
 * answer is accepted, and the filter setters change m_search or m_type; both paths end in
 * rebuild(), which derives m_shown and the rows again from the full journal and then emits
 * changed(). The footer and empty texts are computed from that same state when asked for.
 */
#include "app/audit/auditmodel.h"

#include "app/audit/auditactiontypes.h"
#include "app/table/kittablemodel.h"
#include "model/jsonreader.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <QLoggingCategory>
#include <QSet>

Q_LOGGING_CATEGORY(lcAudit, "AuditLogs")

namespace {

/// The journal in an answer: the list itself, or the `content` of a page.
QJsonArray journalOf(const QJsonValue &data)
{
    if (data.isObject())
        return JsonReader::toArray(data.toObject().value(QLatin1String("content")));
    return JsonReader::toArray(data);
}

QList<KitColumn> columns()
{
    // rebuild() fills its cells by position, so a column added or moved here needs the same change
    // there and in the Column enum.
    return {
        {QStringLiteral("id"), QStringLiteral("Log ID"), Qt::AlignLeft, 80, false, KitTone::Muted},
        {QStringLiteral("timestamp"), QStringLiteral("Timestamp"), Qt::AlignLeft, 150},
        {QStringLiteral("user"), QStringLiteral("User"), Qt::AlignLeft, 170, false, KitTone::Default, true},
        {QStringLiteral("action"), QStringLiteral("Action"), Qt::AlignLeft, 230},
        {QStringLiteral("module"), QStringLiteral("Module"), Qt::AlignLeft, 120, false, KitTone::Muted},
        {QStringLiteral("ip"), QStringLiteral("IP Address"), Qt::AlignLeft, 130, true, KitTone::Muted},
    };
}

} // namespace

AuditModel::AuditModel(RestClient &rest, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_table(new KitTableModel(this))
{
    m_table->setColumns(columns());
    // The first changed() of this call reaches nobody, as no one can have connected yet; a view
    // has to read loading() for the starting state.
    load();
}

void AuditModel::load()
{
    // With two loads running, the first holds 1 and the second 2. Answer 1 then differs from
    // m_loadSeq and returns before it can clear m_loading, which by now belongs to load 2.
    const quint64 seq = ++m_loadSeq;
    m_loading = true;
    Q_EMIT changed();
    m_rest.get("/audit/logs", this, [this, seq](const RestResult &r) {
        if (seq != m_loadSeq)
            return;
        m_loading = false;
        if (r.accepted()) {
            QList<AuditEntry> entries;
            for (const QJsonValue &v : journalOf(r.data())) {
                if (v.isObject())
                    entries.append(AuditEntry::fromJson(v.toObject()));
            }
            m_entries = entries;
        } else {
            qCWarning(lcAudit) << "Failed to fetch audit logs:" << errorText(r, r.errorString);
        }
        // Runs after a failure too, since it emits the changed() that reports the end of loading.
        rebuild();
    });
}

void AuditModel::setSearch(const QString &text)
{
    if (m_search == text)
        return;
    m_search = text;
    rebuild();
}

void AuditModel::setActionType(const QString &type)
{
    // An empty type is stored as ALL, so the footer and empty texts have one value to test for "no
    // type filter".
    const QString value = type.isEmpty() ? AuditActionTypes::all() : type;
    if (m_type == value)
        return;
    m_type = value;
    rebuild();
}

bool AuditModel::matches(const AuditEntry &entry, const QString &search, const QString &type)
{
    const bool text = search.isEmpty() || entry.action.contains(search, Qt::CaseInsensitive) ||
        entry.userId.contains(search, Qt::CaseInsensitive) || entry.module.contains(search, Qt::CaseInsensitive);
    // The action is put in upper case but `type` is not, so it has to come in upper case. The type
    // may stand anywhere in the code: ORDER_PLACED_TOGGLE passes under both ORDER_PLACED and
    // TOGGLE, though its badge takes the hue of the first.
    return text && (type.isEmpty() || type == AuditActionTypes::all() || entry.action.toUpper().contains(type));
}

void AuditModel::rebuild()
{
    m_shown.clear();
    QList<KitRow> rows;
    QSet<QString> ids;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const AuditEntry &entry = m_entries.at(i);
        if (!matches(entry, m_search, m_type))
            continue;
        m_shown.append(entry);
        KitRow row;
        // The entry number is the row's identity; a missing or repeated one falls back to the position.
        row.id = entry.id.isEmpty() || ids.contains(entry.id) ? QStringLiteral("row-%1").arg(i) : entry.id;
        // Remembering the id is what exposes the next duplicate: entries numbered 7, 7 and none at
        // positions 0 to 2 get the ids "7", "row-1" and "row-2".
        ids.insert(row.id);
        // A copy, so the entries keep the timestamp with its T while the cell shows a blank.
        QString stamp = entry.timestamp;
        const qsizetype t = stamp.indexOf(QLatin1Char('T'));
        if (t >= 0)
            stamp[t] = QLatin1Char(' ');
        row.cells = {KitCell(QStringLiteral("#") + entry.id), KitCell(stamp),
                     KitCell(entry.userId.toUpper()),         KitCell(AuditActionTypes::spaced(entry.action)),
                     KitCell(entry.module.toUpper()),         KitCell(entry.ipAddress)};
        row.payload = QVariantMap{{QStringLiteral("hue"), int(AuditActionTypes::hueOf(entry.action))},
                                  {QStringLiteral("toggle"), AuditActionTypes::isToggle(entry.action)}};
        rows.append(row);
    }
    m_table->setRows(rows);
    Q_EMIT changed();
}

QString AuditModel::footerText() const
{
    QString text = QStringLiteral("Showing: %1").arg(m_shown.size());
    if (m_type != AuditActionTypes::all())
        text += QStringLiteral(" [%1]").arg(AuditActionTypes::spaced(m_type));
    // The total appears when a filter hides something; with 40 of 40 shown and type ALL the text
    // is just "Showing: 40".
    if (m_shown.size() < m_entries.size())
        text += QStringLiteral(" / %1 entries").arg(m_entries.size());
    return text;
}

QString AuditModel::emptyText() const
{
    // During a reload with entries present, an empty table comes from the filters, so the texts
    // below apply instead.
    if (m_loading && m_entries.isEmpty())
        return loadingText();
    if (m_type != AuditActionTypes::all())
        return QStringLiteral("No \"%1\" events found").arg(AuditActionTypes::spaced(m_type));
    return QStringLiteral("No audit logs found");
}
