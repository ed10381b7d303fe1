/*
 * Fetches the policies and the exchanges over REST and serves lookups, a name search and segment
 * codes from the copies it keeps. The two requests are independent, each with its own signal for
 * views to follow. The search runs on the stored list when asked, so changing it sends no request.
 */
#include "app/policies/policiesmodel.h"

#include "app/policies/policysegments.h"
#include "model/jsonreader.h"
#include "model/symbol.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcClientPolicy, "ClientPolicy")

PoliciesModel::PoliciesModel(RestClient &rest, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
{
}

void PoliciesModel::load()
{
    // With two loads under way, the first answer returns before setLoading(false), so loading
    // stays on until the latest load answers.
    const quint64 generation = ++m_generation;
    setLoading(true);
    m_rest.get("/policies", this, [this, generation](const RestResult &r) {
        if (generation != m_generation)
            return;
        setLoading(false);
        if (!r.accepted()) {
            qCWarning(lcClientPolicy) << "Fetch policies error:" << errorText(r, r.errorString);
            // Emitted on failure too, whereas loaded follows only a replaced list, so a view that
            // waits for fresh data should listen to loaded.
            Q_EMIT changed();
            return;
        }
        QList<PolicyRecord> list;
        for (const QJsonValue &v : JsonReader::listOrValues(r.data())) {
            if (v.isObject())
                list.append(PolicyRecord::fromJson(v.toObject()));
        }
        m_policies = list;
        Q_EMIT changed();
        Q_EMIT loaded();
    });
}

void PoliciesModel::loadExchanges()
{
    m_rest.get("/market/exchanges", this, [this](const RestResult &r) {
        if (!r.accepted()) {
            qCWarning(lcClientPolicy) << "Fetch exchanges error:" << errorText(r, r.errorString);
            return;
        }
        m_exchanges = Symbol::exchangeListFromJson(r.data());
        Q_EMIT segmentsChanged();
    });
}

void PoliciesModel::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged(loading);
}

std::optional<PolicyRecord> PoliciesModel::policy(qint64 id) const
{
    for (const PolicyRecord &p : m_policies) {
        if (p.id == id)
            return p;
    }
    return std::nullopt;
}

QStringList PoliciesModel::segmentCodes() const
{
    return PolicySegments::fromExchanges(m_exchanges);
}

void PoliciesModel::setSearch(const QString &text)
{
    if (m_search == text)
        return;
    m_search = text;
    Q_EMIT changed();
}

QList<PolicyRecord> PoliciesModel::visiblePolicies() const
{
    QList<PolicyRecord> shown;
    for (const PolicyRecord &p : m_policies) {
        // An empty search text is contained in every name, so it shows the whole list.
        if (p.name.contains(m_search, Qt::CaseInsensitive))
            shown.append(p);
    }
    return shown;
}
