/*
 * Holds the query state of the script page, turns it into REST requests and feeds the replies to
 * the grid model. Filter setters go through restart(), which returns to page 0 and calls load();
 * page changes call load() directly. Accepted rows reach the grid through setPage(), and an edit
 * finished in the grid comes back as saveRequested and leaves as a PUT. The create, delete,
 * deactivate and bulk actions reload only once the backend has accepted them, so the page is not
 * altered in advance. Each write method checks m_canManage itself before it sends anything.
 */
#include "app/scripts/scriptmanagementmodel.h"

#include "app/scripts/scriptfield.h"
#include "app/scripts/scriptgridmodel.h"
#include "model/jsonreader.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <QJsonArray>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcScripts, "ScriptManagement")

namespace {

// The position in this array is the index into m_bulkFields, and it must keep the order of
// bulkFieldHints(). Index 2, for example, is the "MaxL" box and is sent under the key of MaxLot,
// so reordering one of the three alone would send a number under another field's key.
const ScriptField kBulkFields[] = {ScriptField::LotSize, ScriptField::MinLot, ScriptField::MaxLot, ScriptField::MinQty,
                                   ScriptField::MaxQty};

QString failureText(const RestResult &r)
{
    return errorText(r, r.errorString);
}

QString messageOr(const RestResult &r, const QString &fallback)
{
    const QString message = r.message();
    return message.isEmpty() ? fallback : message;
}

} // namespace

ScriptManagementModel::ScriptManagementModel(RestClient &rest, bool canManage, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_canManage(canManage)
    , m_grid(new ScriptGridModel(this))
{
    m_grid->setEditable(canManage);
    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(kSearchDelayMs);
    // The typed text becomes the filter only here. A page turn during the delay therefore still
    // queries with the previous m_search, and the timeout then starts the new filter at page 0.
    connect(&m_searchTimer, &QTimer::timeout, this, [this] {
        m_search = m_typed;
        restart();
    });
    connect(m_grid, &ScriptGridModel::saveRequested, this, &ScriptManagementModel::save);
    loadExchanges();
    load();
}

QList<QPair<QString, QString>> ScriptManagementModel::statusTabs()
{
    return {{QStringLiteral("ALL"), QStringLiteral("ALL")},
            {QStringLiteral("ACTIVE"), QStringLiteral("ACTIVE")},
            {QStringLiteral("INACTIVE"), QStringLiteral("INACTIVE")},
            {QStringLiteral("EXPIRED"), QStringLiteral("EXPIRED (ALL)")},
            {QStringLiteral("ACTIVE_EXPIRED"), QStringLiteral("EXPIRED (ACTIVE)")},
            {QStringLiteral("INACTIVE_EXPIRED"), QStringLiteral("EXPIRED (INACTIVE)")}};
}

void ScriptManagementModel::setPageIndex(int index)
{
    // pageCount() is at least 1, so the upper bound cannot fall below 0. With no pages reported, a
    // request for index 3 gives 0; with 4 pages, index 9 gives 3.
    index = qBound(0, index, pageCount() - 1);
    if (index == m_pageIndex)
        return;
    m_pageIndex = index;
    load();
}

void ScriptManagementModel::setPageSize(int size)
{
    // Sizes outside pageSizes() are ignored. An accepted one returns to page 0, because the same
    // index covers different rows under another size.
    if (!pageSizes().contains(size) || size == m_pageSize)
        return;
    m_pageSize = size;
    restart();
}

int ScriptManagementModel::pageCount() const
{
    return m_totalPages > 0 ? m_totalPages : 1;
}

void ScriptManagementModel::previousPage()
{
    if (canGoBack())
        setPageIndex(m_pageIndex - 1);
}

void ScriptManagementModel::nextPage()
{
    if (canGoForward())
        setPageIndex(m_pageIndex + 1);
}

QString ScriptManagementModel::pagerText() const
{
    return QStringLiteral("%1/%2").arg(m_pageIndex + 1).arg(pageCount());
}

void ScriptManagementModel::setSearchText(const QString &text)
{
    m_typed = text;
    // Starting a running QTimer begins its interval again, so a burst of typing causes one
    // request. Keystrokes at 0, 200 and 400 ms lead to a single timeout at about 900 ms.
    m_searchTimer.start();
}

void ScriptManagementModel::setExchange(const QString &exchange)
{
    if (exchange == m_exchange)
        return;
    m_exchange = exchange;
    restart();
}

void ScriptManagementModel::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    restart();
}

QString ScriptManagementModel::subtitle() const
{
    return m_exchange.isEmpty() ? QStringLiteral("All Sources") : QStringLiteral("%1 Feed").arg(m_exchange);
}

QString ScriptManagementModel::countText() const
{
    return QStringLiteral("%1: %2").arg(subtitle()).arg(m_totalElements);
}

void ScriptManagementModel::restart()
{
    m_pageIndex = 0;
    load();
}

void ScriptManagementModel::load()
{
    // Numbers each request so that only the newest reply counts. If load 5 starts while 4 is
    // pending, the reply to 4 finds m_loadSeq at 5 and is dropped, leaving m_loading true until 5
    // answers. Without this, a slow reply for an old filter could replace the current rows.
    const quint64 seq = ++m_loadSeq;
    m_loading = true;
    Q_EMIT changed();
    // The page index goes out zero-based; pagerText() adds 1 for display. Empty search and
    // exchange filters are left out of the query, while status is always sent, even as "ALL".
    QueryParams query{{QStringLiteral("page"), m_pageIndex}, {QStringLiteral("size"), m_pageSize}};
    if (!m_search.isEmpty())
        query.add(QStringLiteral("search"), m_search);
    if (!m_exchange.isEmpty())
        query.add(QStringLiteral("exchange"), m_exchange);
    query.add(QStringLiteral("status"), m_status);
    m_rest.get("/symbols", query, this, [this, seq](const RestResult &r) {
        if (seq != m_loadSeq)
            return;
        m_loading = false;
        if (r.accepted()) {
            const QJsonObject page = r.data().toObject();
            QList<Symbol> rows;
            for (const QJsonValue &v : JsonReader::toArray(page.value(QLatin1String("content")))) {
                if (v.isObject())
                    rows.append(Symbol::fromJson(v.toObject()));
            }
            // A total that cannot be read as a number counts as 0, which pageCount() then turns
            // into a single page.
            m_totalElements = int(JsonReader::optDouble(page.value(QLatin1String("totalElements"))).value_or(0));
            m_totalPages = int(JsonReader::optDouble(page.value(QLatin1String("totalPages"))).value_or(0));
            // Taking a page also clears the ticks and drops an edit in progress, so this happens
            // on each accepted load, including the reloads that follow create, delete and bulk
            // actions.
            m_grid->setPage(rows);
        } else {
            qCWarning(lcScripts).noquote() << "[ScriptManagement] Fetch error:" << failureText(r);
        }
        Q_EMIT changed();
    });
}

void ScriptManagementModel::loadExchanges()
{
    m_rest.get("/market/exchanges", this, [this](const RestResult &r) {
        if (!r.accepted()) {
            qCWarning(lcScripts).noquote() << "[ScriptManagement] Fetch exchanges error:" << failureText(r);
            return;
        }
        m_exchanges = Symbol::exchangeListFromJson(r.data());
        Q_EMIT exchangesChanged();
    });
}

void ScriptManagementModel::save(const Symbol &body)
{
    if (!m_canManage)
        return;
    // The reply comes later, so the record is captured by value. On acceptance the grid gets the
    // record that was sent, not data read from the reply.
    m_rest.put(RestClient::path(u"/symbols/%1", body.id), body.toJson(), this, [this, body](const RestResult &r) {
        if (r.accepted())
            m_grid->replace(body);
        else
            qCWarning(lcScripts).noquote() << "Save failed:" << failureText(r);
    });
}

bool ScriptManagementModel::showsDeactivateExpired() const
{
    // A substring test, so it holds for the tabs EXPIRED, ACTIVE_EXPIRED and INACTIVE_EXPIRED and
    // fails for ALL, ACTIVE and INACTIVE. A new status value containing "EXPIRED" would match as
    // well.
    return m_status.contains(QLatin1String("EXPIRED"));
}

ScriptForm ScriptManagementModel::newForm() const
{
    if (!m_exchange.isEmpty())
        return ScriptForm::fresh(m_exchange);
    // The exchange list is filled by its own request and is empty until that reply arrives or if
    // it fails, hence the fixed last choice.
    return ScriptForm::fresh(m_exchanges.isEmpty() ? QStringLiteral("NSE") : m_exchanges.constFirst());
}

std::optional<ScriptForm> ScriptManagementModel::cloneForm() const
{
    const std::optional<Symbol> selected = m_grid->selectedSymbol();
    if (!selected)
        return std::nullopt;
    return ScriptForm::cloneOf(*selected);
}

void ScriptManagementModel::create(const ScriptForm &form)
{
    if (!m_canManage)
        return;
    m_rest.post("/symbols", form.body(), this, [this](const RestResult &r) {
        if (!r.accepted()) {
            Q_EMIT failed(QStringLiteral("Creation Failed"), failureText(r));
            return;
        }
        Q_EMIT createDone();
        load();
    });
}

void ScriptManagementModel::removeSelected()
{
    if (!m_canManage)
        return;
    // Uses the selected id, not selectedSymbol(): the selection is kept across pages, so the
    // script being deleted need not be on the page shown.
    const std::optional<qint64> id = m_grid->selectedId();
    if (!id)
        return;
    m_rest.del(RestClient::path(u"/symbols/%1", *id), this, [this, id](const RestResult &r) {
        if (!r.accepted()) {
            Q_EMIT failed(QStringLiteral("Delete Failed"), failureText(r));
            return;
        }
        // The user may have selected another script while the request ran, so the selection is
        // cleared only if it is still the deleted one. Clearing it before load() lets setPage()
        // select the first row of the new page.
        if (m_grid->selectedId() == id)
            m_grid->select(std::nullopt);
        load();
    });
}

void ScriptManagementModel::deactivateExpired()
{
    if (!m_canManage)
        return;
    m_rest.post("/symbols/deactivate-expired", QJsonValue(QJsonValue::Undefined), this, [this](const RestResult &r) {
        if (!r.accepted()) {
            Q_EMIT failed(QStringLiteral("Deactivation Failed"), failureText(r));
            return;
        }
        load();
        Q_EMIT told(QStringLiteral("Deactivation Successful"),
                    messageOr(r, QStringLiteral("All expired symbols have been deactivated.")));
    });
}

QString ScriptManagementModel::bulkStatusText() const
{
    switch (m_bulkStatus) {
    case BulkStatus::None:
        return QStringLiteral("Set Status");
    case BulkStatus::Inactive:
        return QStringLiteral("Inactive");
    case BulkStatus::Active:
        return QStringLiteral("Active");
    }
    return {};
}

void ScriptManagementModel::cycleBulkStatus()
{
    // None and Active both lead to Inactive, and Inactive leads to Active. Pressing never returns
    // to None; only clearBulk() does that.
    m_bulkStatus = m_bulkStatus == BulkStatus::Inactive ? BulkStatus::Active : BulkStatus::Inactive;
    Q_EMIT bulkChanged();
}

void ScriptManagementModel::setBulkField(int field, const QString &text)
{
    if (field < 0 || field >= int(m_bulkFields.size()))
        return;
    // Zero is stored as no value, so a bulk update cannot set a field to 0. "25" stores 25, while
    // "0" or unreadable text empties the field and takes it out of the update.
    const std::optional<double> v = ScriptFields::number(ScriptFields::numericText(text));
    m_bulkFields[field] = v && *v != 0 ? v : std::nullopt;
    Q_EMIT bulkChanged();
}

QString ScriptManagementModel::bulkFieldText(int field) const
{
    if (field < 0 || field >= int(m_bulkFields.size()))
        return {};
    return ScriptFields::valueText(m_bulkFields[field]);
}

bool ScriptManagementModel::hasBulkChanges() const
{
    return m_bulkStatus != BulkStatus::None ||
        std::any_of(m_bulkFields.cbegin(), m_bulkFields.cend(), [](const auto &v) { return v.has_value(); });
}

QJsonObject ScriptManagementModel::bulkBody() const
{
    QJsonArray ids;
    for (const qint64 id : m_grid->tickedIds())
        ids.append(id);
    QJsonObject details;
    if (m_bulkStatus != BulkStatus::None)
        details.insert(QStringLiteral("active"), m_bulkStatus == BulkStatus::Active);
    // Only filled fields enter "details"; an unset one is absent, not sent as 0 or null. With
    // status Active and field 2 at 20, the object holds "active": true and 20 under the MaxLot
    // key.
    for (size_t i = 0; i < m_bulkFields.size(); ++i) {
        if (m_bulkFields[i])
            details.insert(ScriptFields::key(kBulkFields[i]), *m_bulkFields[i]);
    }
    return {{QStringLiteral("ids"), ids}, {QStringLiteral("details"), details}};
}

bool ScriptManagementModel::checkBulk()
{
    if (m_grid->tickedIds().isEmpty() || !hasBulkChanges()) {
        Q_EMIT noChanges();
        return false;
    }
    return true;
}

void ScriptManagementModel::clearBulk()
{
    m_bulkStatus = BulkStatus::None;
    m_bulkFields.fill(std::nullopt);
    Q_EMIT bulkChanged();
}

void ScriptManagementModel::applyBulk()
{
    if (!m_canManage)
        return;
    if (!checkBulk())
        return;
    // The body is built when the request is sent, so ticks changed afterwards do not affect it.
    // Ticks and the bulk bar are cleared only on acceptance; after a failure both remain for
    // another try.
    m_rest.put("/symbols/bulk", bulkBody(), this, [this](const RestResult &r) {
        if (!r.accepted()) {
            Q_EMIT failed(QStringLiteral("Bulk Update Failed"), failureText(r));
            return;
        }
        m_grid->setAllTicked(false);
        clearBulk();
        load();
        Q_EMIT told(QStringLiteral("Bulk Update Successful"), messageOr(r, QStringLiteral("Bulk update successful")));
    });
}

void ScriptManagementModel::deleteTicked()
{
    if (!m_canManage)
        return;
    const QList<qint64> ticked = m_grid->tickedIds();
    if (ticked.isEmpty())
        return;
    QJsonArray ids;
    for (const qint64 id : ticked)
        ids.append(id);
    // The count is taken now because the ticks are cleared before the success message is composed.
    const qsizetype n = ticked.size();
    m_rest.send("DELETE", "/symbols/bulk", {}, ids, this, [this, n](const RestResult &r) {
        if (!r.accepted()) {
            Q_EMIT failed(QStringLiteral("Bulk Delete Failed"), failureText(r));
            return;
        }
        m_grid->setAllTicked(false);
        load();
        Q_EMIT told(QStringLiteral("Bulk Delete Successful"),
                    messageOr(r, QStringLiteral("%1 symbols deleted successfully.").arg(n)));
    });
}
