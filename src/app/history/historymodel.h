#pragma once

#include "app/history/historyitem.h"
#include "app/history/historyjournal.h"
#include "app/history/historyperiod.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class AuthStore;
class Clock;
class KitTableModel;
class RestClient;
class TradingStore;

/// A correction of one record as the modify dialog holds it. A ledger entry's amount travels in `quantity` and its
/// type in `side`; `brokerage` nullopt means "Auto" (the backend recomputes it).
struct HistoryEdit
{
    double quantity = 0.0;
    double price = 0.0;
    double exitPrice = 0.0;
    QString side;
    std::optional<double> brokerage;
    QString description;
    QDateTime createdAt;
};

/// The logic of the Account History view: the account and period, the three lists loaded at once, the journal built
/// from them (mode, filter, sort, totals) as table rows, the selection, and the staff's corrections and deletions.
class HistoryModel : public QObject
{
    Q_OBJECT
public:
    enum class LoadMode { Loading, Silent };
    /// The state of the select-all box.
    enum class HeaderBox { Unchecked, Partial, Checked };
    /// One deletion call: a correction kind ("order", "trade", "transaction") and its ids.
    struct DeleteCall
    {
        QString kind;
        QList<qint64> ids;
        bool operator==(const DeleteCall &o) const = default;
    };

    HistoryModel(RestClient &rest, TradingStore &store, AuthStore &auth, const Clock &clock, QObject *parent = nullptr);
    ~HistoryModel() override;

    static QString title() { return QStringLiteral("Account History"); }
    static QString emptyText() { return QStringLiteral("No Historical Data Records Found"); }
    static QString selectedMark() { return QStringLiteral("✓"); }

    // ---- account ----
    bool isClient() const;
    /// A client's own id, or the selected client's clean id for staff; empty when none.
    QString account() const { return m_account; }
    bool hasAccount() const { return !m_account.isEmpty(); }
    /// The selected client's name, else the user's name, else `fallback`.
    QString accountName(const QString &fallback = QStringLiteral("All Accounts")) const;
    QString subtitle() const;

    // ---- period and mode ----
    HistoryJournal::Mode mode() const { return m_mode; }
    void setMode(HistoryJournal::Mode mode);
    HistoryPeriod period() const { return m_period; }
    void setPreset(const QString &preset);
    void setCustomDates(QDate from, QDate to);

    // ---- filter ----
    HistoryFilter filter() const { return m_filter; }
    void setFilterText(const QString &text);
    void setEntryType(const QString &entryType);
    void setStatusFilter(const QString &status);

    // ---- loading ----
    void load(LoadMode mode = LoadMode::Loading);
    void refresh() { load(LoadMode::Loading); }
    bool loading() const { return m_loading; }
    /// The "Sync Error" card's text; empty when none.
    QString syncError() const { return m_syncError; }

    // ---- journal ----
    const QList<HistoryItem> &displayed() const { return m_displayed; }
    HistoryTotals totals() const { return m_totals; }
    KitTableModel *table() const { return m_table; }
    std::optional<HistoryItem> itemByKey(const QString &key) const;
    QString entriesText() const;
    QString netProfitText() const;
    QString workspaceText() const;

    // ---- selection ----
    const QSet<QString> &selection() const { return m_selection; }
    bool isSelected(const QString &key) const { return m_selection.contains(key); }
    void toggleSelected(const QString &key);
    void selectOnly(const QString &key);
    void clearSelection();
    HeaderBox headerBox() const;
    /// Selects every displayed row, or clears the selection when all of them are selected.
    void toggleAll();
    /// The selected keys in display order.
    QStringList selectedKeys() const;

    // ---- corrections ----
    bool canUpdate() const;
    bool canDelete() const;
    bool busy() const { return m_busy; }

    static QString modifyTitle(const HistoryItem &item);
    /// "{id}: {name}" for the dialog's Account line, or the name alone.
    QString modifyAccountText(const HistoryItem &item) const;
    static HistoryEdit initialEdit(const HistoryItem &item);
    static QJsonObject modifyBody(const HistoryItem &item, const HistoryEdit &edit);
    /// Sends the correction; modifyFinished follows (false when refused at once).
    bool modify(const HistoryItem &item, const HistoryEdit &edit);

    static QString deleteTitle(int count);
    static QString reasonRequiredText(int count);
    /// The calls of a deletion in their order: orders, closed positions, ledger entries, each only when not empty.
    static QList<DeleteCall> deletePlan(const QStringList &keys);
    /// Deletes the records one call after the other. Returns the refusal text (nothing is sent) or empty when the
    /// calls started; deleteFinished follows.
    QString deleteRecords(const QStringList &keys, const QString &reason);

    /// The list in a history answer: data.content, else content, else data, else the body; else empty.
    static QJsonArray listFromAnswer(const QJsonValue &body);

Q_SIGNALS:
    /// Anything besides the table cells changed.
    void changed();
    void modifyFinished(bool ok, const QString &error);
    void deleteFinished(bool ok, const QString &error);

private:
    void accountMaybeChanged();
    void rebuild();
    void applyLoad(const QList<HistoryItem> &orders, const QList<HistoryItem> &trades,
                   const QList<HistoryItem> &ledger);
    void runDelete(QList<DeleteCall> calls, QString reason, quint64 generation);

    RestClient &m_rest;
    TradingStore &m_store;
    AuthStore &m_auth;
    const Clock &m_clock;
    KitTableModel *m_table;

    QString m_account;
    HistoryJournal::Mode m_mode = HistoryJournal::Mode::Classic;
    HistoryPeriod m_period;
    HistoryFilter m_filter;
    QList<HistoryItem> m_orders;
    QList<HistoryItem> m_trades;
    QList<HistoryItem> m_ledger;
    QList<HistoryItem> m_displayed;
    HistoryTotals m_totals;
    QSet<QString> m_selection;
    bool m_loading = false;
    bool m_busy = false;
    QString m_syncError;
    /// Bumped by every load and account change: answers of an older load are dropped.
    quint64 m_loadSeq = 0;
    quint64 m_generation = 0;
};
