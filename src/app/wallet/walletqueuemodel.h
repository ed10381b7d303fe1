#pragma once

// The workspace creates one with each pending withdrawals or deposits view and deletes it with the view:
//
//     auto *model = new WalletQueueModel(rest, live, auth, WalletQueueModel::Kind::Deposits, view);
//     model->open(); // listens on /topic/admin/wallet and loads; close() (or deletion) removes the listener
//
// A double-click on a request with a client reports clientChosen; the workspace makes that client the active one.

#include "app/table/kittabletypes.h"
#include "app/wallet/wallettransaction.h"
#include "net/live/livesubscription.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class AuthStore;
class KitTableModel;
class LiveChannel;
class RestClient;
struct RestResult;

/// The logic of the two approval queues (pending withdrawals, pending deposits): the list kept current by loads and
/// the wallet topic, its table rows and footer, the expanded row and the copy text of a withdrawal, and the
/// approve or reject decision with its dialog state.
class WalletQueueModel : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Withdrawals, Deposits };
    /// Columns of the table, in order. The fourth and fifth are "Method" and "Withdrawal Details" for
    /// withdrawals, "Reference ID" and "Status" for deposits.
    enum Column { NumberColumn, UserColumn, AmountColumn, FourthColumn, FifthColumn, DateColumn, ActionsColumn };
    static constexpr int kCopiedMs = 2000;
    static QString topic() { return QStringLiteral("/topic/admin/wallet"); }

    /// The decision being made in the dialog.
    struct Decision
    {
        qint64 id = 0;
        bool approve = true;
        QString reason;
        QString error; // the dialog's error line
    };

    WalletQueueModel(RestClient &rest, LiveChannel &live, AuthStore &auth, Kind kind, QObject *parent = nullptr);
    ~WalletQueueModel() override;

    Kind kind() const { return m_kind; }
    bool isWithdrawals() const { return m_kind == Kind::Withdrawals; }

    /// Listens on the wallet topic (once, however often it is called) and loads.
    void open();
    /// Removes the listener.
    void close();
    /// A message on the wallet topic: logged and the list loads again (the payload is not read).
    void walletUpdated();
    /// GET the pending list; the answer replaces it (the last load's answer wins; a failure keeps the list).
    void load();
    bool loading() const { return m_loading; }

    const QList<WalletTransaction> &transactions() const { return m_list; }
    std::optional<WalletTransaction> transaction(qint64 id) const;
    KitTableModel *table() const { return m_table; }
    /// The row id of a transaction in the table ("{id}"), and back.
    static QString rowId(qint64 id) { return QString::number(id); }

    /// The user holds FINANCE_MANAGE: approve and reject are offered and sent only then.
    bool canDecide() const { return m_canDecide; }
    /// The table has an actions column (withdrawals always: copy and chevron; deposits with the decisions).
    bool hasActions() const { return isWithdrawals() || m_canDecide; }

    // ---- rows ----
    /// A click on a withdrawal row: expands it, or collapses it when it is the expanded one.
    void toggleExpanded(qint64 id);
    std::optional<qint64> expandedId() const { return m_expanded; }
    /// A double-click: a request with a `clientId` reports clientChosen; others do nothing.
    void activate(qint64 id);
    /// The lines the copy button puts on the clipboard.
    QString copyText(qint64 id) const;
    /// The copy went through: the row's button shows "Copied!" for kCopiedMs.
    void markCopied(qint64 id);
    std::optional<qint64> copiedId() const { return m_copied; }

    // ---- decision ----
    /// Opens the dialog state for a listed request (nothing without FINANCE_MANAGE or while one is being sent).
    bool openDecision(qint64 id, bool approve);
    const std::optional<Decision> &decision() const { return m_decision; }
    void setReason(const QString &reason);
    /// Sends the open decision: approve with its type, or reject with the reason. False when nothing was sent.
    bool sendDecision();
    /// "CANCEL" and the close mark: forgets the decision and its error line.
    void closeDecision();
    std::optional<qint64> sendingId() const { return m_sending; }
    /// The reason a rejection sends: the typed one, or "Rejected" when it is empty.
    static QString rejectReason(const QString &typed);

    // ---- the view's texts ----
    QString title() const;
    QString subtitle() const;
    QString emptyText() const;
    QString countText() const;
    QString totalText() const;
    double total() const;
    QStringList columnTitles() const;
    static QString amountText(double amount);
    QString decisionTitle(bool approve) const;
    QString decisionQuestion(bool approve) const;
    QString decisionNote() const;
    QString decisionButton(bool approve, bool sending) const;
    QString approveLabel() const;
    QString rejectLabel() const;
    QString approveHoverTitle() const;
    QString rejectHoverTitle() const;
    static QString reasonLabel() { return QStringLiteral("Rejection Reason"); }
    QString reasonPlaceholder() const;
    static QString userHoverTitle() { return QStringLiteral("Double-click to select client"); }
    static QString copyHoverTitle() { return QStringLiteral("Copy row details"); }
    static QString copiedLabel() { return QStringLiteral("Copied!"); }
    static QString actionFailedText() { return QStringLiteral("Action failed"); }

Q_SIGNALS:
    /// The list, loading state, marks or rows changed.
    void changed();
    /// The decision state changed (opened, reason, sending, error).
    void decisionChanged();
    /// The decision went through or was dropped: its dialog closes.
    void decisionClosed();
    void clientChosen(qint64 clientId, const QString &requester);

private:
    void finishDecision(const RestResult &result, qint64 id);
    void rebuildRows();
    KitRow rowOf(const WalletTransaction &t, int number) const;
    QString detailLine(const WalletTransaction &t) const;

    RestClient &m_rest;
    LiveChannel &m_live;
    Kind m_kind;
    bool m_canDecide;
    KitTableModel *m_table;
    LiveSubscription m_subscription;
    QList<WalletTransaction> m_list;
    bool m_loading = true;
    quint64 m_loadSeq = 0;
    std::optional<qint64> m_expanded;
    std::optional<qint64> m_copied;
    QTimer m_copiedTimer;
    std::optional<Decision> m_decision;
    std::optional<qint64> m_sending;
};
