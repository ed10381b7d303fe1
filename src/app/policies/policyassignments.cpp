/*
 * Counts the clients assigned to one policy, and finds and assigns further ones. Typed text passes
 * through setQuery and a debounce timer to search, whose answer becomes the results; an accepted
 * assign reloads the count and clears the search. Each edit, clear and new search raises
 * m_generation, so an answer is used only if nothing has happened to the search since it was sent.
 */
#include "app/policies/policyassignments.h"

#include "model/jsonreader.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPolicyAssignments, "ClientPolicy")

PolicyAssignments::PolicyAssignments(RestClient &rest, qint64 policyId, int debounceMs, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_policyId(policyId)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &PolicyAssignments::search);
}

void PolicyAssignments::loadAssigned()
{
    m_rest.get(RestClient::path(u"/policies/%1/clients", m_policyId), this, [this](const RestResult &r) {
        if (!r.accepted()) {
            qCWarning(lcPolicyAssignments) << "Fetch assigned clients error:" << errorText(r, r.errorString);
            return;
        }
        m_assigned = int(JsonReader::listOrValues(r.data()).size());
        Q_EMIT assignedChanged();
    });
}

void PolicyAssignments::setQuery(const QString &text)
{
    m_query = text;
    ++m_generation; // an answer to an older text no longer applies
    // The trimmed length decides, so spaces alone never start a search, but m_query keeps the text
    // as typed and search sends it that way.
    if (text.trimmed().size() < minimumChars) {
        m_debounce.stop();
        setResults({});
        return;
    }
    // Starting a running timer sets it back to the full interval, so the search goes out only once
    // typing pauses.
    m_debounce.start();
}

void PolicyAssignments::clearSearch()
{
    m_debounce.stop();
    ++m_generation;
    m_query.clear();
    setResults({});
    Q_EMIT queryCleared();
}

void PolicyAssignments::search()
{
    const quint64 generation = ++m_generation;
    m_rest.get(QStringLiteral("/clients/search"), QueryParams{{QStringLiteral("query"), m_query}}, this,
               [this, generation](const RestResult &r) {
                   if (generation != m_generation)
                       return;
                   if (!r.accepted()) {
                       qCWarning(lcPolicyAssignments) << "Client search error:" << errorText(r, r.errorString);
                       return;
                   }
                   QList<Client> found;
                   for (const QJsonValue &v : JsonReader::listOrValues(r.data())) {
                       const QJsonObject o = v.toObject();
                       // An entry without a readable id is skipped, since assign needs the id to
                       // name the client.
                       const std::optional<qint64> id = JsonReader::optId(o.value(QLatin1String("id")));
                       if (!id)
                           continue;
                       found.append(Client{*id, JsonReader::toString(o.value(QLatin1String("username"))),
                                           JsonReader::toString(o.value(QLatin1String("email")))});
                   }
                   setResults(found);
               });
}

void PolicyAssignments::setResults(const QList<Client> &results)
{
    // Going from empty to empty is no change, so the first few characters typed do not make views
    // refresh.
    if (results.isEmpty() && m_results.isEmpty())
        return;
    m_results = results;
    Q_EMIT resultsChanged();
}

bool PolicyAssignments::assign(qint64 clientId)
{
    // One assignment runs at a time. False means nothing was sent; true means only that the
    // request went out, not that it succeeded.
    if (m_assigning)
        return false;
    m_assigning = true;
    Q_EMIT assigningChanged(true);
    m_rest.post(RestClient::path(u"/policies/%1/assign/%2", m_policyId, clientId), QJsonValue(QJsonValue::Undefined), this,
                [this](const RestResult &r) {
                    // Reset before the result is checked, so a failed assignment can be tried
                    // again; the query and results are then still in place.
                    m_assigning = false;
                    Q_EMIT assigningChanged(false);
                    if (!r.accepted()) {
                        qCWarning(lcPolicyAssignments) << "Assign client error:" << errorText(r, r.errorString);
                        return;
                    }
                    loadAssigned();
                    clearSearch();
                });
    return true;
}
