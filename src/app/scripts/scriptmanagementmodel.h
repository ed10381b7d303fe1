#pragma once

#include "app/scripts/scriptform.h"
#include "model/symbol.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <optional>

class RestClient;
class ScriptGridModel;

/// The logic of the Script Management view: the symbol page by page size, search, exchange and status, the exchange
/// list, saves from the grid, and the actions (create, remove, deactivate expired, bulk update and delete). It
/// reports results and failures; the view asks for confirmations and shows them.
class ScriptManagementModel : public QObject
{
    Q_OBJECT
public:
    /// The bulk bar's status: none until first pressed, then Inactive and Active in turn.
    enum class BulkStatus { None, Inactive, Active };

    /// Loads the exchange list and the first page at once. Without `canManage` (SYMBOL_MANAGE) the grid is read-only
    /// and every write is refused before it is sent.
    ScriptManagementModel(RestClient &rest, bool canManage, QObject *parent = nullptr);
    bool canManage() const { return m_canManage; }

    static QString title() { return QStringLiteral("Script Management"); }
    static QString searchHint() { return QStringLiteral("Filter scripts..."); }
    static QList<int> pageSizes() { return {50, 100, 500, 1000, 5000}; }
    /// Status filter values and their tab labels, in tab order.
    static QList<QPair<QString, QString>> statusTabs();
    static constexpr int kSearchDelayMs = 500;

    ScriptGridModel *grid() const { return m_grid; }
    bool loading() const { return m_loading; }
    const QStringList &exchanges() const { return m_exchanges; }

    // Paging and filters; every change but the page index returns to page 0 and reloads.
    int pageIndex() const { return m_pageIndex; }
    void setPageIndex(int index);
    int pageSize() const { return m_pageSize; }
    void setPageSize(int size);
    int totalElements() const { return m_totalElements; }
    /// totalPages, or 1 when that is 0.
    int pageCount() const;
    bool canGoBack() const { return m_pageIndex > 0; }
    bool canGoForward() const { return m_pageIndex + 1 < pageCount(); }
    void previousPage();
    void nextPage();
    /// "1/1".
    QString pagerText() const;
    /// The typed search text; it becomes the filter kSearchDelayMs after the last change.
    void setSearchText(const QString &text);
    QString searchFilter() const { return m_search; }
    /// Empty for no exchange (the unified feed).
    void setExchange(const QString &exchange);
    QString exchange() const { return m_exchange; }
    void setStatus(const QString &status);
    QString status() const { return m_status; }

    /// "{EXCHANGE} Feed" or "All Sources".
    QString subtitle() const;
    /// "{EXCHANGE} Feed: 12" or "All Sources: 12".
    QString countText() const;

    /// GET /symbols with the current query. A failure is logged; the page stays.
    void load();

    // Actions with no row ticked.
    bool showsDeactivateExpired() const;
    /// The create dialog's start form: the exchange filter, else the first exchange, else NSE.
    ScriptForm newForm() const;
    /// A copy of the selected script when it is on the page shown.
    std::optional<ScriptForm> cloneForm() const;
    /// POST /symbols: createDone or failed("Creation Failed", …).
    void create(const ScriptForm &form);
    /// DELETE /symbols/{id} of the selected script.
    void removeSelected();
    void deactivateExpired();

    // The bulk bar.
    BulkStatus bulkStatus() const { return m_bulkStatus; }
    /// "Set Status", "Inactive" or "Active".
    QString bulkStatusText() const;
    void cycleBulkStatus();
    static QStringList bulkFieldHints()
    {
        return {QStringLiteral("Lot"), QStringLiteral("MinL"), QStringLiteral("MaxL"), QStringLiteral("MinQ"),
                QStringLiteral("MaxQ")};
    }
    /// Field 0..4 (lotSize, minLot, maxLot, minQty, maxQty): a number sets it; empty, 0 or no number sets nothing.
    void setBulkField(int field, const QString &text);
    /// What the field shows: empty for nothing to set.
    QString bulkFieldText(int field) const;
    bool hasBulkChanges() const;
    /// The body of PUT /symbols/bulk for the ticked rows.
    QJsonObject bulkBody() const;
    /// Ticked rows and something to set; otherwise reports noChanges.
    bool checkBulk();
    void applyBulk();
    void deleteTicked();

Q_SIGNALS:
    /// The page, the pager, the filters or the loading state changed.
    void changed();
    void exchangesChanged();
    void bulkChanged();
    void createDone();
    /// An action succeeded: "Deactivation Successful", the message.
    void told(const QString &title, const QString &text);
    /// An action failed: "Delete Failed", the backend's message or the error text.
    void failed(const QString &title, const QString &text);
    /// SET with nothing to set.
    void noChanges();

private:
    void loadExchanges();
    void restart();
    void save(const Symbol &body);
    void clearBulk();

    RestClient &m_rest;
    const bool m_canManage;
    ScriptGridModel *m_grid;
    QTimer m_searchTimer;
    QString m_typed;
    QString m_search;
    QString m_exchange;
    QString m_status = QStringLiteral("ALL");
    int m_pageIndex = 0;
    int m_pageSize = 50;
    int m_totalElements = 0;
    int m_totalPages = 0;
    bool m_loading = true;
    quint64 m_loadSeq = 0;
    QStringList m_exchanges;
    BulkStatus m_bulkStatus = BulkStatus::None;
    std::array<std::optional<double>, 5> m_bulkFields;
};
