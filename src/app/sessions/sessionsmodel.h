#pragma once

// The workspace creates it with the Live Sessions view and deletes it with the view:
//
//     auto *model = new SessionsModel(rest, live, auth, SessionsModel::kRefreshMs, view);
//     model->start(); // subscribes to /topic/sessions, loads at once and then every 60 s
//
// A double-click on a client's row reports clientChosen; the workspace makes that client the active one.

#include "app/navigator/navigatornode.h"
#include "model/session.h"
#include "net/live/livesubscription.h"

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

class AuthStore;
class KitTableModel;
class LiveChannel;
class RestClient;

/// The logic of the Live Sessions view: the list of signed-in users kept current by loads and by the sessions
/// topic, its table rows, the selection, and forcing sessions out.
class SessionsModel : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 60000;

    /// Columns of the table, in order.
    enum Column { SelectColumn, LoginTimeColumn, TypeColumn, UsernameColumn, IdColumn, IpColumn, DeviceColumn };

    SessionsModel(RestClient &rest, LiveChannel &live, AuthStore &auth, int refreshMs = kRefreshMs,
                  QObject *parent = nullptr);
    ~SessionsModel() override;

    /// Subscribes to the sessions topic, loads at once and then every refresh period.
    void start();
    /// GET /sessions/active; the answer replaces the list (a failure keeps it and sets the error).
    void load();
    /// The user's "Refresh": clears the error line and loads.
    void refresh();
    bool loading() const { return m_loading; }
    /// The last error; empty when the last load or force logout went well.
    QString error() const { return m_error; }

    const QList<Session> &sessions() const { return m_sessions; }
    std::optional<Session> session(const QString &sessionId) const;
    KitTableModel *table() const { return m_table; }

    /// Applies one message of the sessions topic: LOGIN adds its session at the top unless listed, LOGOUT removes
    /// it and drops it from the selection.
    void applyMessage(const QJsonValue &message);

    // ---- selection ----
    void toggleSelected(const QString &sessionId);
    bool isSelected(const QString &sessionId) const { return m_selection.contains(sessionId); }
    /// The selected sessions in list order.
    QStringList selectedIds() const;
    int selectedCount() const { return int(m_selection.size()); }

    // ---- force logout ----
    /// The user holds SESSION_MANAGE; without it nothing is offered and nothing is sent.
    bool canForceLogout() const;
    bool isBusy(const QString &sessionId) const { return m_busy.contains(sessionId); }
    bool anyBusy() const { return !m_busy.isEmpty(); }
    /// Sends DELETE /sessions/{id} for every listed one at the same time; forceLogoutFinished follows once all are
    /// answered. False (nothing sent) without the permission, while others are under way, or with no listed id.
    bool forceLogout(const QStringList &sessionIds);

    /// A double-click on a row: a client's session reports clientChosen; a dealer's does nothing.
    void activate(const QString &sessionId);
    /// The navigator node of a client session: "client-{userId}", "{userId}: {USERNAME}", raw id and username.
    static NavigatorNode clientNode(const Session &session);

    // The view's texts.
    static QString title() { return QStringLiteral("Live Sessions"); }
    static QString subtitle() { return QStringLiteral("Real-time User Connectivity Monitor"); }
    static QString emptyText() { return QStringLiteral("No active users connected"); }
    static QString forceLogoutLabel(int count) { return QStringLiteral(" FORCE LOGOUT (%1)").arg(count); }
    QString activeUsersText() const { return QStringLiteral("Active Users: %1").arg(m_sessions.size()); }
    /// "{n} sessions selected", or empty with no selection.
    QString selectedText() const;
    /// The confirmation's question for these sessions: by name for a single row, by count for the selection.
    QString confirmMessage(const QStringList &sessionIds, bool fromSelection) const;
    static QString confirmWarning()
    {
        return QStringLiteral("Critical: This will immediately invalidate the user's secure token.");
    }

Q_SIGNALS:
    /// The list, selection, busy marks, loading state or error changed (the table rows are already updated).
    void changed();
    /// Every DELETE of a force logout was answered; `ok` when all succeeded.
    void forceLogoutFinished(bool ok);
    /// A client's row was double-clicked (its navigator node is clientNode(session)).
    void clientChosen(const Session &session);

private:
    bool apply(const QJsonValue &message);
    void finishLoad(const QList<Session> &list);
    void setError(const QString &error);
    void rebuildRows();

    RestClient &m_rest;
    LiveChannel &m_live;
    AuthStore &m_auth;
    KitTableModel *m_table;
    QTimer m_refreshTimer;
    LiveSubscription m_subscription;
    QList<Session> m_sessions;
    QSet<QString> m_selection;
    QSet<QString> m_busy;
    bool m_loading = false;
    QString m_error;
    /// Messages that arrived while a load was on its way: applied again on top of its list.
    QList<QJsonValue> m_sinceLoad;
    /// Bumped by every load: answers of an older one are dropped.
    quint64 m_loadSeq = 0;
};
