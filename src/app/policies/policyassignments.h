#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class RestClient;

/// The assignments of one stored policy: how many clients trade under it, the client search, and moving a client
/// onto it. Failures are only logged and change nothing.
class PolicyAssignments : public QObject
{
    Q_OBJECT
public:
    static constexpr int minimumChars = 2;

    struct Client
    {
        qint64 id = 0;
        QString username;
        QString email;
    };

    PolicyAssignments(RestClient &rest, qint64 policyId, int debounceMs, QObject *parent = nullptr);

    /// GET /policies/{id}/clients; only the number is kept.
    void loadAssigned();
    /// nullopt until the first answer.
    std::optional<int> assignedCount() const { return m_assigned; }

    /// Every keystroke: with 2 or more characters GET /clients/search runs `debounceMs` after the last one; a
    /// shorter text clears the results.
    void setQuery(const QString &text);
    QString query() const { return m_query; }
    const QList<Client> &results() const { return m_results; }
    /// Empties the text and the results; an answer on its way is dropped.
    void clearSearch();

    /// POST /policies/{id}/assign/{clientId}; the results are disabled while it runs. Then the assigned number
    /// reloads and the search clears. Nothing is sent while another assignment runs.
    bool assign(qint64 clientId);
    bool assigning() const { return m_assigning; }

Q_SIGNALS:
    void assignedChanged();
    void resultsChanged();
    /// The model emptied the search text (the field follows).
    void queryCleared();
    void assigningChanged(bool assigning);

private:
    void search();
    void setResults(const QList<Client> &results);

    RestClient &m_rest;
    qint64 m_policyId;
    QTimer m_debounce;
    QString m_query;
    QList<Client> m_results;
    std::optional<int> m_assigned;
    bool m_assigning = false;
    quint64 m_generation = 0;
};
