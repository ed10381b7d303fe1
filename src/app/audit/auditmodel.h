#pragma once

#include "app/audit/auditentry.h"

#include <QList>
#include <QObject>
#include <QString>

class KitTableModel;
class RestClient;

/// The logic of the Audit Logs view: the journal loaded on opening and on refresh, the text and action-type
/// filters, the table rows with their badges, and the footer and empty texts. It only reads.
class AuditModel : public QObject
{
    Q_OBJECT
public:
    enum Column { IdColumn, TimestampColumn, UserColumn, ActionColumn, ModuleColumn, IpColumn };

    /// Loads the journal at once.
    explicit AuditModel(RestClient &rest, QObject *parent = nullptr);

    static QString title() { return QStringLiteral("Audit Logs"); }
    static QString subtitle() { return QStringLiteral("System Activity Journal"); }
    static QString searchHint() { return QStringLiteral("Filter events..."); }
    static QString loadingText() { return QStringLiteral("Loading Logs..."); }

    /// GET /audit/logs. A failure is only logged; the journal stays as it was. An answer to an older load is dropped.
    void load();
    bool loading() const { return m_loading; }

    const QList<AuditEntry> &entries() const { return m_entries; }
    /// The entries both filters let through, in the journal's order.
    const QList<AuditEntry> &shown() const { return m_shown; }
    KitTableModel *table() const { return m_table; }

    void setSearch(const QString &text);
    QString search() const { return m_search; }
    /// ALL or one of the types of AuditActionTypes.
    void setActionType(const QString &type);
    QString actionType() const { return m_type; }

    /// The search text is contained, ignoring case, in the action, the user or the module; and the type is ALL or
    /// contained in the action in upper case.
    static bool matches(const AuditEntry &entry, const QString &search, const QString &type);

    /// "Showing: 3 [ORDER PLACED] / 40 entries".
    QString footerText() const;
    /// What the table shows without rows.
    QString emptyText() const;

Q_SIGNALS:
    /// The rows, the footer or the loading state changed.
    void changed();

private:
    void rebuild();

    RestClient &m_rest;
    KitTableModel *m_table;
    QList<AuditEntry> m_entries;
    QList<AuditEntry> m_shown;
    QString m_search;
    QString m_type = QStringLiteral("ALL");
    bool m_loading = false;
    quint64 m_loadSeq = 0;
};
