/*
 * Backs the screen for app releases: it loads the release records, turns them into table rows, and
 * sends toggle, delete and publish requests. The records change only when a load succeeds; an
 * accepted change triggers a new load and does not edit the list in place. Rows under a pending
 * request are tracked in m_busy, and the publish form is kept here as well, with its own
 * formChanged signal.
 */
#include "app/appupdate/appupdatemodel.h"

#include "app/table/kittablemodel.h"
#include "model/format.h"
#include "model/jsonreader.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAppUpdate, "AppUpdate")

namespace {

// The order here is the order in which rebuildRows fills its cells, so a column added or moved
// needs the same change there.
QList<KitColumn> columns()
{
    return {
        {QStringLiteral("status"), QStringLiteral("Status"), Qt::AlignHCenter, 78},
        {QStringLiteral("version"), QStringLiteral("Version (Code)"), Qt::AlignLeft, 112, false, KitTone::Default,
         true},
        {QStringLiteral("min"), QStringLiteral("Min (Code)"), Qt::AlignLeft, 104},
        {QStringLiteral("policy"), QStringLiteral("Policy"), Qt::AlignLeft, 100},
        {QStringLiteral("deployedAt"), QStringLiteral("Deployed At"), Qt::AlignLeft, 150, true},
        {QStringLiteral("actions"), QStringLiteral("Actions"), Qt::AlignHCenter, 60},
    };
}

// Version "1.0.9" with code 109 gives "v1.0.9 (109)".
QString versionText(const QString &version, int code)
{
    return QStringLiteral("v%1 (%2)").arg(version).arg(code);
}

} // namespace

AppUpdateModel::AppUpdateModel(RestClient &rest, bool canManage, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_canManage(canManage)
    , m_table(new KitTableModel(this))
{
    m_table->setColumns(columns());
}

AppUpdateModel::~AppUpdateModel() = default;

// Loads may overlap, and only the answer to the latest one counts. If a second load starts while
// the first is pending, the generation is 2, the first answer still carries 1 and is dropped, and
// m_loading stays true until the second arrives. The changed signal for the start is sent once,
// not per overlapping call.
void AppUpdateModel::load()
{
    const quint64 generation = ++m_generation;
    if (!m_loading) {
        m_loading = true;
        Q_EMIT changed();
    }
    m_rest.get("/app-updates", this, [this, generation](const RestResult &r) {
        if (generation != m_generation)
            return;
        if (r.accepted()) {
            QList<ReleaseRecord> list;
            for (const QJsonValue &v : JsonReader::listOrValues(r.data())) {
                if (v.isObject())
                    list.append(ReleaseRecord::fromJson(v.toObject()));
            }
            // Replaced on success only, so a failed load leaves the earlier records in the table.
            m_records = list;
        } else {
            qCWarning(lcAppUpdate).noquote()
                << "Fetch error:" << errorText(r, r.errorString, {.useTransportText = true});
        }
        m_loading = false;
        rebuildRows();
        Q_EMIT changed();
    });
}

std::optional<ReleaseRecord> AppUpdateModel::record(qint64 id) const
{
    for (const ReleaseRecord &r : m_records) {
        // A record without an id never equals a number, so it cannot be found, toggled or deleted.
        if (r.id == id)
            return r;
    }
    return std::nullopt;
}

std::optional<ReleaseRecord> AppUpdateModel::activeRecord() const
{
    // If several records are active, the first in the server's order is taken.
    for (const ReleaseRecord &r : m_records) {
        if (r.active)
            return r;
    }
    return std::nullopt;
}

QString AppUpdateModel::statusText() const
{
    return activeRecord() ? QStringLiteral("POLICY ACTIVE") : QStringLiteral("STALE STATE");
}

QString AppUpdateModel::footerText() const
{
    const std::optional<ReleaseRecord> active = activeRecord();
    if (!active)
        return QStringLiteral("No Policy Deployed");
    return QStringLiteral("Active: v%1 (Code %2)").arg(active->latestVersion).arg(active->latestVersionCode);
}

QString AppUpdateModel::deployedText(const QString &createdAt)
{
    const QDateTime at = JsonReader::parseDateTime(createdAt);
    if (!at.isValid())
        return QStringLiteral("---");
    return Format::systemDateTime(at);
}

// An unknown id or an address that is not a web address gives an empty URL. Strict mode makes a
// malformed address invalid where the tolerant mode would try to correct it.
QUrl AppUpdateModel::payloadUrl(qint64 id) const
{
    const std::optional<ReleaseRecord> r = record(id);
    if (!r || !ReleaseForm::isWebAddress(r->storeUrl))
        return {};
    return QUrl(r->storeUrl.trimmed(), QUrl::StrictMode);
}

void AppUpdateModel::setBusy(qint64 id, bool busy)
{
    if (busy)
        m_busy.insert(id);
    else
        m_busy.remove(id);
    // The busy state is baked into the row's style and payload, so the rows have to be rebuilt for
    // it to show.
    rebuildRows();
    Q_EMIT changed();
}

// Common end of the toggle, delete and publish requests. An accepted answer reloads the list;
// anything else is logged, and the failed signal is kept for answers that are not ok. The result
// tells publish whether to announce its success.
bool AppUpdateModel::settled(const RestResult &r, const QString &title, const char *what)
{
    if (r.accepted()) {
        load();
        return true;
    }
    const QString text = errorText(r, r.errorString, {.useTransportText = true});
    qCWarning(lcAppUpdate).noquote() << what << text;
    // A refusal inside a 2xx answer leaves everything as it was, without a word.
    if (!r.ok)
        Q_EMIT failed(title, text);
    return false;
}

// True means that the request was sent, not that it succeeded. The busy check allows one pending
// request per record, which toggle and remove share: a record being toggled cannot be deleted
// until the answer is in.
bool AppUpdateModel::toggle(qint64 id)
{
    if (!m_canManage || !record(id) || isBusy(id))
        return false;
    setBusy(id, true);
    m_rest.put(RestClient::path(u"/app-updates/%1/toggle", id), QJsonValue(QJsonValue::Undefined), this,
               [this, id](const RestResult &r) {
                   // Freed before the answer is judged, so the row becomes usable again after a
                   // refusal too.
                   setBusy(id, false);
                   settled(r, toggleFailedTitle(), "Toggle error:");
               });
    return true;
}

bool AppUpdateModel::remove(qint64 id)
{
    if (!m_canManage || !record(id) || isBusy(id))
        return false;
    setBusy(id, true);
    m_rest.del(RestClient::path(u"/app-updates/%1", id), this, [this, id](const RestResult &r) {
        setBusy(id, false);
        settled(r, deleteFailedTitle(), "Delete error:");
    });
    return true;
}

void AppUpdateModel::setText(Field field, const QString &text)
{
    // Unchanged text sends no signal, so a field that writes back the text it was just given does
    // not start a loop.
    if (m_form.text(field) == text)
        return;
    m_form.setText(field, text);
    Q_EMIT formChanged();
}

void AppUpdateModel::setForceUpdate(bool on)
{
    if (m_form.forceUpdate == on)
        return;
    m_form.forceUpdate = on;
    Q_EMIT formChanged();
}

// Replaces the typed code with the number read from it; other fields are left alone. It goes
// through setText, so when "109" is read as 109 nothing changes and no signal is sent.
void AppUpdateModel::settleCode(Field field)
{
    if (field == Field::LatestVersionCode || field == Field::MinVersionCode)
        setText(field, QString::number(ReleaseForm::readCode(m_form.text(field))));
}

// Sends the form without checking its fields; submit is the entry that validates first.
bool AppUpdateModel::publish()
{
    if (!canPublish())
        return false;
    m_publishing = true;
    Q_EMIT formChanged();
    m_rest.post("/app-updates", m_form.record().publishBody(), this, [this](const RestResult &r) {
        m_publishing = false;
        // The form is emptied only after an accepted answer, so a refused release keeps what was
        // typed for another try.
        if (r.accepted())
            m_form = ReleaseForm();
        Q_EMIT formChanged();
        if (settled(r, publishFailedTitle(), "Publish error:"))
            Q_EMIT published();
    });
    return true;
}

bool AppUpdateModel::submit()
{
    if (!canPublish())
        return false;
    // Only the first invalid field is reported, and nothing is sent to the server.
    if (const std::optional<Field> field = m_form.firstInvalid()) {
        Q_EMIT invalidField(*field);
        return false;
    }
    return publish();
}

QString AppUpdateModel::caption(Field field)
{
    // There is no default case, so a compiler can warn when a new field is not handled.
    // LatestVersion leaves the switch and gets the final return; placeholder works the same way.
    switch (field) {
    case Field::LatestVersionCode:
        return QStringLiteral("Version Code");
    case Field::MinVersion:
        return QStringLiteral("Min Version");
    case Field::MinVersionCode:
        return QStringLiteral("Min Code");
    case Field::StoreUrl:
        return QStringLiteral("Distribution Binary URL");
    case Field::UpdateMessage:
        return QStringLiteral("Release Highlights / Changelog");
    case Field::LatestVersion:
        break;
    }
    return QStringLiteral("Version String");
}

QString AppUpdateModel::placeholder(Field field)
{
    switch (field) {
    case Field::LatestVersionCode:
    case Field::MinVersionCode:
        return QStringLiteral("1");
    case Field::MinVersion:
        return QStringLiteral("e.g. 1.0.0");
    case Field::StoreUrl:
        return QStringLiteral("https://downloads.example.com/terminal/QuorvexSetup-1.0.9.exe");
    case Field::UpdateMessage:
        return QStringLiteral("Mandatory security patch and engine performance optimizations...");
    case Field::LatestVersion:
        break;
    }
    return QStringLiteral("e.g. 1.0.9");
}

void AppUpdateModel::rebuildRows()
{
    QList<KitRow> rows;
    rows.reserve(m_records.size());
    int number = 0;
    for (const ReleaseRecord &r : std::as_const(m_records)) {
        ++number;
        KitRow row;
        // A record without an id is named by its position. The counter advances for every record,
        // so the third one becomes "row-3" even if the first two have ids.
        row.id = r.id ? QString::number(*r.id) : QStringLiteral("row-%1").arg(number);
        const bool busy = r.id && m_busy.contains(*r.id);
        // One cell per column in the order of columns(); the last stays empty because the actions
        // column has no text.
        row.cells = {KitCell(r.active ? QStringLiteral("ACTIVE") : QStringLiteral("STBY"),
                             r.active ? KitTone::Profit : KitTone::Muted),
                     KitCell(versionText(r.latestVersion, r.latestVersionCode)),
                     KitCell(versionText(r.minVersion, r.minVersionCode), KitTone::Muted),
                     KitCell(r.forceUpdate ? QStringLiteral("FORCED") : QStringLiteral("OPTIONAL"),
                             r.forceUpdate ? KitTone::Loss : KitTone::Profit),
                     KitCell(deployedText(r.createdAt), KitTone::Muted),
                     KitCell()};
        row.style = busy ? KitRowStyle::Muted : KitRowStyle::Normal;
        // Carries the plain values, so a reader need not parse the cell texts. A missing id
        // becomes an invalid QVariant, and "payload" says only whether the record has a web
        // address, not which.
        row.payload = QVariantMap{{QStringLiteral("id"), r.id ? QVariant(*r.id) : QVariant()},
                                  {QStringLiteral("active"), r.active},
                                  {QStringLiteral("forceUpdate"), r.forceUpdate},
                                  {QStringLiteral("busy"), busy},
                                  {QStringLiteral("payload"), ReleaseForm::isWebAddress(r.storeUrl)}};
        rows.append(row);
    }
    m_table->setRows(rows);
}
