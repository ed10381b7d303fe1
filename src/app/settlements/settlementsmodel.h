#pragma once

#include "app/navigator/navigatornode.h"
#include "app/settlements/settlementrecord.h"
#include "net/rest/queryparams.h"
#include "net/rest/restpath.h"

#include <QDate>
#include <QList>
#include <QObject>

#include <optional>

class RestClient;

/// The settlements view's list: the records of the dealer or root node chosen in the navigator between two dates,
/// reloaded on every change (the last answer wins), with its error and the history CSV.
class SettlementsModel : public QObject
{
    Q_OBJECT
public:
    explicit SettlementsModel(RestClient &rest, QObject *parent = nullptr);

    /// The navigator's node; a dealer or root loads, anything else locks the view and empties the list.
    void setNode(const std::optional<NavigatorNode> &node);
    void setFrom(const QDate &from);
    void setTo(const QDate &to);
    QDate from() const { return m_from; }
    QDate to() const { return m_to; }
    /// Loads with the node and dates as they are now; does nothing while locked.
    void load();

    /// No dealer or root node is chosen.
    bool locked() const;
    bool loading() const { return m_pending > 0; }
    QString error() const { return m_error; }
    const QList<SettlementRecord> &records() const { return m_records; }
    /// The chip's text: the node's label, or "Global" without a node.
    QString nodeLabel() const;

    /// GET /settlements (root) or /settlements/dealer/{id} (dealer), with `from` then `to` only when set; with
    /// neither the path ends in "?". nullopt for any other node.
    static std::optional<std::pair<RestPath, QueryParams>> request(const std::optional<NavigatorNode> &node,
                                                                   const QDate &from, const QDate &to);
    /// The history CSV of the records (values as received).
    static QByteArray historyCsv(const QList<SettlementRecord> &records);
    /// "Settlement_History_{UTC date}.csv".
    static QString historyFileName(const QDate &utcToday);

Q_SIGNALS:
    void changed();
    void loadingChanged(bool loading);

private:
    RestClient &m_rest;
    std::optional<NavigatorNode> m_node;
    QDate m_from;
    QDate m_to;
    QList<SettlementRecord> m_records;
    QString m_error;
    int m_pending = 0;
    quint64 m_generation = 0;
};
