#pragma once

#include "app/policies/policyrecord.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <optional>

class RestClient;

/// The policy list both policy views show: GET /policies with the name search, and the exchange list the Client
/// Policies editor derives its segments from. Loading failures are only logged; the lists stay as they were.
class PoliciesModel : public QObject
{
    Q_OBJECT
public:
    explicit PoliciesModel(RestClient &rest, QObject *parent = nullptr);

    /// GET /policies. An answer to an earlier load that comes after a later one is dropped.
    void load();
    bool loading() const { return m_loading; }
    /// GET /market/exchanges.
    void loadExchanges();

    const QList<PolicyRecord> &policies() const { return m_policies; }
    std::optional<PolicyRecord> policy(qint64 id) const;
    /// The Client Policies editor's segment list (the fallback list until the exchanges are known).
    QStringList segmentCodes() const;

    void setSearch(const QString &text);
    QString search() const { return m_search; }
    /// The policies whose name contains the search text, ignoring case, in the order received.
    QList<PolicyRecord> visiblePolicies() const;

Q_SIGNALS:
    void changed();
    void loadingChanged(bool loading);
    /// A load answered and replaced the list.
    void loaded();
    void segmentsChanged();

private:
    void setLoading(bool loading);

    RestClient &m_rest;
    QList<PolicyRecord> m_policies;
    QStringList m_exchanges;
    QString m_search;
    bool m_loading = false;
    quint64 m_generation = 0;
};
