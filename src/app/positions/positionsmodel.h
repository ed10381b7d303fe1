#pragma once

#include "app/table/kittablemodel.h"
#include "model/position.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class AuthStore;
class RestClient;
class TradingStore;
struct RestResult;

/// The logic of the positions view: the open positions of the view's account as table rows revalued on every
/// quote, the filter, the selection, closing one position or a selection at market, and the texts around them.
class PositionsModel : public QObject
{
    Q_OBJECT
public:
    enum Column {
        SelectColumn,
        ScriptColumn,
        SideColumn,
        ProductColumn,
        NetQuantityColumn,
        AveragePriceColumn,
        CurrentPriceColumn,
        PnlColumn,
        NetValueColumn,
        ColumnCount
    };
    /// The state of the heading's tick box over the shown rows that have an id.
    enum class HeaderBox { Unchecked, Partial, Checked };

    /// A row's payload (KitTableModel::PayloadRole) is true while its price and P&L come from a stale quote, or
    /// the live channel is down; the footer's while the P&L total includes such a position.
    static constexpr int StaleRole = KitTableModel::PayloadRole;

    /// The text of the tick-box cell of a selected row (empty when not selected).
    static constexpr QStringView selectedMark = u"\u2713";

    PositionsModel(RestClient &rest, TradingStore &store, AuthStore &auth, QObject *parent = nullptr);
    ~PositionsModel() override;

    // The account of the view: a client's own id, or the active client's clean id for staff; empty when none.
    QString account() const;
    bool hasAccount() const { return !account().isEmpty(); }
    bool isClient() const;
    static QString title() { return QStringLiteral("Net Deals / Positions"); }
    QString subtitle() const;
    static QString hintText() { return QStringLiteral("Double-click a client in the Navigator to view positions"); }

    /// The rows (shown positions) with a totals footer row; cells update in place.
    KitTableModel *table() const { return m_table; }
    /// The store's positions that are open (netQuantity not 0, or without netQuantity).
    QList<Position> openPositions() const;
    /// The open positions that pass the filter, in the store's order.
    QList<Position> shownPositions() const;
    /// The row id of a shown position: its id, or "#index" for a position without one.
    static QString rowKey(const Position &position, int index);
    std::optional<Position> positionForRow(const QString &rowKey) const;
    std::optional<Position> positionById(qint64 id) const;

    QString filter() const { return m_filter; }
    void setFilter(const QString &text);

    // Selection (position ids).
    const QSet<qint64> &selection() const { return m_selection; }
    bool isSelected(qint64 id) const { return m_selection.contains(id); }
    void toggleSelected(qint64 id);
    HeaderBox headerBox() const;
    /// The heading's box: selects every shown row with an id, or clears the selection when all are selected.
    void toggleAll();
    QString closeSelectedText() const;

    // Closing.
    /// A close, single or bulk, is under way.
    bool isClosing() const { return m_closingOperations > 0; }
    bool isRowClosing(qint64 id) const { return m_closingIds.contains(id); }
    /// Closes one position at market (nothing for a position without id or when the view has no account).
    void closePosition(qint64 id);
    static QString bulkCloseTitle() { return QStringLiteral("Bulk Close Positions?"); }
    QString bulkCloseMessage() const;
    /// Closes every selected open position at market, all at once, and reports when all have answered.
    void bulkClose();

    // Totals and footer.
    int openCount() const;
    /// P&L of all open positions over the store's quotes; a position without any last price adds nothing.
    double totalPnl() const;
    QString openCountText() const;
    /// "+₹1,234.50" or "-₹12.00".
    QString totalPnlText() const;
    /// Whether a position is priced from a stale quote (or the live channel is down): its P&L is drawn dimmed.
    bool isPriceStale(const Position &position) const;
    /// The total P&L includes a position priced from a stale quote.
    bool totalPnlStale() const { return !m_staleTokens.isEmpty(); }

    /// Reloads the store for the account.
    void refresh();

Q_SIGNALS:
    /// Anything besides the table cells changed: account, sub-title, selection, closing state, totals.
    void changed();
    void toastRequested(const QString &text, bool success);
    /// A close, single or bulk, closed at least one position (the view plays the closing sound).
    void positionsClosed();
    /// Some row's stale mark (its payload) changed: the view repaints the rows.
    void staleMarksChanged();

private:
    using Done = std::function<void(bool ok, const QString &error)>;

    void rebuild();
    /// The tokens of open positions priced from stale quotes now.
    QSet<qint64> staleTokens() const;
    void pruneSelection();
    void sendClose(const Position &position, const QString &account, Done done);
    void endClosing(const QList<qint64> &ids);

    RestClient &m_rest;
    TradingStore &m_store;
    AuthStore &m_auth;
    KitTableModel *m_table;
    QString m_filter;
    QSet<qint64> m_selection;
    QSet<qint64> m_closingIds;
    QSet<qint64> m_staleTokens; ///< as of the last rebuild
    int m_closingOperations = 0;
};
