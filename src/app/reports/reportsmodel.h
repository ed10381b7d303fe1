#pragma once

#include "app/navigator/navigatornode.h"
#include "app/reports/reportconfig.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class Clock;
class KitTableModel;
class RestClient;

/// The logic of the Reports view: the configuration the dialog edits with its date presets, loading a report, the
/// JSON-text search, the table of the shown type, the footer, the CSV file, and finding a row's user in the
/// navigator tree. It reports what a double-click chose; the view decides what follows.
class ReportsModel : public QObject
{
    Q_OBJECT
public:
    /// One choice of "Dealer Node:" besides "ALL NODES".
    struct DealerChoice
    {
        qint64 id = 0;
        QString label;
        friend bool operator==(const DealerChoice &, const DealerChoice &) = default;
    };

    ReportsModel(RestClient &rest, const Clock &clock, QObject *parent = nullptr);

    static QString title() { return QStringLiteral("Reports"); }
    static QString searchHint() { return QStringLiteral("Search in report..."); }

    // ---- the configuration (edited by the dialog; kept when the dialog is cancelled) ----
    const ReportConfig &config() const { return m_config; }
    /// A menu choice: the type with every filter null. The preset highlight stays.
    void chooseType(ReportType type);
    void setDealerId(std::optional<qint64> id);
    /// Stored as typed; an empty text is null.
    void setTargetUsername(const QString &name);
    /// Sets both dates for the preset from the clock's now and highlights it.
    void applyPreset(ReportDatePreset preset);
    /// A date-time entered in "From:" or "To:" (local; invalid when cleared): stored as a UTC instant or null,
    /// and CUSTOM highlighted.
    void setStartLocal(const QDateTime &local);
    void setEndLocal(const QDateTime &local);
    std::optional<ReportDatePreset> preset() const { return m_preset; }

    // ---- loading ----
    /// Loads the report of the configuration; nothing without a type. The type becomes the shown one at once.
    void load(const ReportConfig &config);
    /// Loads again with the configuration as it stands.
    void reload() { load(m_config); }
    bool loading() const { return m_loading; }
    std::optional<ReportType> shownType() const { return m_shown; }
    /// The rows of the last successful load, and those the search lets through.
    const QList<QJsonObject> &rows() const { return m_rows; }
    const QList<QJsonObject> &filteredRows() const { return m_filtered; }
    KitTableModel *table() const { return m_table; }

    void setSearch(const QString &text);
    QString search() const { return m_search; }
    /// The row written out as compact JSON contains the text, ignoring case; an empty text passes every row.
    static bool matches(const QJsonObject &row, const QString &text);

    /// The shown type's title, or "System Reports".
    QString subtitle() const;
    /// "Status: Ready [3 records found]", or the invitation while no report is shown.
    QString footerText() const;

    // ---- export ----
    /// The CSV of the filtered rows: the labels bare, then each row's raw values quoted, no final line feed.
    QByteArray csv() const;
    /// "Report_{TYPE}_{UTC date of the clock}.csv".
    QString csvFileName() const;

    // ---- the navigator tree ----
    /// Every dealer node anywhere in the tree, in tree order, each dealer id once.
    static QList<DealerChoice> dealerChoices(const QList<NavigatorNode> &tree);
    /// The first node, depth-first, whose raw record has this username, ignoring case.
    static std::optional<NavigatorNode> findUserNode(const QList<NavigatorNode> &tree, const QString &username);
    /// The name a filtered row opens: its clientUsername, else its username.
    QString nameOfRow(int filteredRow) const;
    /// A double-click on a filtered row: reports the row's node and, for a client node, the client.
    void openRow(int filteredRow, const QList<NavigatorNode> &tree);

Q_SIGNALS:
    /// Rows, loading, the shown type or the footer changed.
    void changed();
    /// The shown type changed (the columns follow it).
    void shownTypeChanged();
    void configChanged();
    /// A row's user was found in the tree: select the node with this id.
    void nodeChosen(const QString &nodeId);
    /// ...and it is a client: make it the active client.
    void clientChosen(const QJsonValue &id, const QString &label);

private:
    void rebuild();

    RestClient &m_rest;
    const Clock &m_clock;
    KitTableModel *m_table;
    ReportConfig m_config;
    std::optional<ReportDatePreset> m_preset;
    std::optional<ReportType> m_shown;
    QList<QJsonObject> m_rows;
    QList<QJsonObject> m_filtered;
    QString m_search;
    bool m_loading = false;
    quint64 m_loadSeq = 0;
};
