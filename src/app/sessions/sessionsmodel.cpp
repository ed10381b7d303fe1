/*
 * Keeps the list of active sessions current and lets a permitted user force sessions out. start()
 * subscribes to live messages, requests a full list and starts a timer that repeats the request.
 * Login and logout messages change the list at once; those arriving while a request is pending are
 * also kept and replayed on its result. The selection and busy sets refer to sessions by id, and
 * rebuildRows() combines them with the list into table rows. It emits nothing itself, so its
 * callers follow it with changed().
 */
#include "app/sessions/sessionsmodel.h"

#include "app/sessions/sessiontext.h"
#include "app/table/kittablemodel.h"
#include "model/jsonreader.h"
#include "model/sessionmessage.h"
#include "net/auth/authstore.h"
#include "net/auth/permissions.h"
#include "net/live/livechannel.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <QLoggingCategory>

#include <memory>
#include <utility>

Q_LOGGING_CATEGORY(lcLiveSessions, "LiveSessions")

namespace {

// The order must match the cells filled in rebuildRows(), which are assigned by position; a column
// added or moved here needs the same change there.
QList<KitColumn> columns()
{
    return {
        {QStringLiteral("select"), QString(), Qt::AlignHCenter, 34},
        {QStringLiteral("loginTime"), QStringLiteral("Login Time"), Qt::AlignLeft, 150},
        {QStringLiteral("type"), QStringLiteral("Type"), Qt::AlignLeft, 80},
        {QStringLiteral("username"), QStringLiteral("Username"), Qt::AlignLeft, 170, false, KitTone::Default, true},
        {QStringLiteral("id"), QStringLiteral("ID"), Qt::AlignLeft, 70, false, KitTone::Muted},
        {QStringLiteral("ip"), QStringLiteral("IP Address"), Qt::AlignLeft, 130},
        {QStringLiteral("device"), QStringLiteral("Device"), Qt::AlignLeft, 180, true},
    };
}

/// What a force logout under way still waits for.
struct ForceLogoutRun
{
    // Replies still outstanding. Each one lowers it, failed or not, and the reply that brings it
    // to 0 finishes the run.
    int pending = 0;
    QStringList ids;
    // May stay empty even after a failure, when the reply gave no text, so failure is tracked by
    // its own flag.
    QString firstError;
    bool failed = false;
};

} // namespace

SessionsModel::SessionsModel(RestClient &rest, LiveChannel &live, AuthStore &auth, int refreshMs, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_live(live)
    , m_auth(auth)
    , m_table(new KitTableModel(this))
{
    m_table->setColumns(columns());
    m_refreshTimer.setInterval(refreshMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &SessionsModel::load);
}

SessionsModel::~SessionsModel() = default;

void SessionsModel::start()
{
    // Subscribing before the first load means a message that arrives while the list is being
    // fetched is buffered and not lost.
    m_subscription = m_live.subscribe(
        QStringLiteral("/topic/sessions"), [this](const QJsonValue &body) { applyMessage(body); }, this);
    load();
    m_refreshTimer.start();
}

void SessionsModel::load()
{
    // A newer load makes earlier replies stale, and clearing the buffer leaves it holding just the
    // messages received since the newest request. A stale reply returns without touching
    // m_loading, which the newest reply will reset.
    const quint64 seq = ++m_loadSeq;
    m_sinceLoad.clear();
    m_loading = true;
    Q_EMIT changed();
    m_rest.get("/sessions/active", this, [this, seq](const RestResult &result) {
        if (seq != m_loadSeq)
            return;
        m_loading = false;
        if (result.accepted()) {
            QList<Session> list;
            for (const QJsonValue &v : JsonReader::toArray(result.data())) {
                if (v.isObject())
                    list.append(Session::fromJson(v.toObject()));
            }
            finishLoad(list);
            return;
        }
        const QString text = result.ok
            ? errorText(result, QStringLiteral("Failed to load sessions"))
            : errorText(result, QStringLiteral("Network error"), {.useErrorMember = false, .useTransportText = true});
        qCWarning(lcLiveSessions).noquote() << "Loading sessions failed:" << text;
        // These messages were already applied to the current list on arrival. That list stays in
        // place after a failure, so there is nothing to replay.
        m_sinceLoad.clear();
        setError(text);
    });
}

void SessionsModel::refresh()
{
    // Only an explicit refresh clears the error up front. load() leaves m_error alone, so the
    // message of a failed logout survives the reload started right after it.
    m_error.clear();
    load();
}

void SessionsModel::finishLoad(const QList<Session> &list)
{
    m_sessions = list;
    // The list may predate messages received during the request, so they are replayed in order of
    // arrival. If it holds A and B but B logged out meanwhile, the replay removes B. Replaying a
    // change the list already contains has no effect: a known login is skipped and a logout of an
    // absent session removes nothing. The exchange empties the buffer in the same step.
    for (const QJsonValue &message : std::exchange(m_sinceLoad, {}))
        apply(message);
    // Selected or busy sessions that are gone are forgotten.
    QSet<QString> listed;
    for (const Session &s : std::as_const(m_sessions))
        listed.insert(s.sessionId);
    // selectedText() counts the set itself, so an id no longer listed would keep inflating the
    // number if it stayed.
    m_selection.intersect(listed);
    rebuildRows();
    Q_EMIT changed();
}

void SessionsModel::setError(const QString &error)
{
    m_error = error;
    Q_EMIT changed();
}

std::optional<Session> SessionsModel::session(const QString &sessionId) const
{
    for (const Session &s : m_sessions) {
        if (s.sessionId == sessionId)
            return s;
    }
    return std::nullopt;
}

void SessionsModel::applyMessage(const QJsonValue &message)
{
    // Applied at once as well as buffered: the user sees the change without waiting, and the
    // pending result cannot undo it.
    if (m_loading)
        m_sinceLoad.append(message);
    if (apply(message)) {
        rebuildRows();
        Q_EMIT changed();
    }
}

// Returns whether the list or the selection changed, so that applyMessage() rebuilds the table
// only when needed. Messages that are not objects, or of another type, change nothing.
bool SessionsModel::apply(const QJsonValue &message)
{
    if (!message.isObject())
        return false;
    const SessionMessage m = SessionMessage::fromJson(message.toObject());
    switch (m.type) {
    case SessionMessage::Type::Login:
        // A login for a listed session is ignored, which keeps ids unique even when a message
        // repeats what a load delivered.
        if (session(m.session->sessionId))
            return false;
        m_sessions.prepend(*m.session);
        return true;
    case SessionMessage::Type::Logout: {
        // The selection is cleaned first and its result kept, so both removals happen and either
        // one counts as a change.
        const bool unselected = m_selection.remove(m.sessionId);
        return m_sessions.removeIf([&](const Session &s) { return s.sessionId == m.sessionId; }) > 0 || unselected;
    }
    case SessionMessage::Type::Other:
        break;
    }
    return false;
}

void SessionsModel::rebuildRows()
{
    QList<KitRow> rows;
    rows.reserve(m_sessions.size());
    for (const Session &s : std::as_const(m_sessions)) {
        KitRow row;
        row.id = s.sessionId;
        const bool selected = m_selection.contains(s.sessionId);
        row.cells = {KitCell(selected ? QStringLiteral("✓") : QString()),
                     KitCell(SessionText::loginTime(s)),
                     KitCell(SessionText::type(s), s.isClient() ? KitTone::Profit : KitTone::Info),
                     KitCell(SessionText::username(s)),
                     KitCell(SessionText::userId(s)),
                     KitCell(SessionText::ipAddress(s)),
                     KitCell(SessionText::device(s.userAgent))};
        row.style = selected ? KitRowStyle::Selected : KitRowStyle::Normal;
        row.payload = QVariantMap{{QStringLiteral("selected"), selected},
                                  {QStringLiteral("busy"), m_busy.contains(s.sessionId)},
                                  {QStringLiteral("phone"), SessionText::isPhone(s.userAgent)},
                                  {QStringLiteral("client"), s.isClient()}};
        rows.append(row);
    }
    m_table->setRows(rows);
}

void SessionsModel::toggleSelected(const QString &sessionId)
{
    if (!session(sessionId))
        return;
    // remove() returns false when the id was not in the set, and that is the case in which it has
    // to be inserted.
    if (!m_selection.remove(sessionId))
        m_selection.insert(sessionId);
    rebuildRows();
    Q_EMIT changed();
}

QStringList SessionsModel::selectedIds() const
{
    // Walks the list and not the set, because a QSet has no defined order; the ids come out in the
    // order of the sessions.
    QStringList ids;
    for (const Session &s : m_sessions) {
        if (m_selection.contains(s.sessionId))
            ids.append(s.sessionId);
    }
    return ids;
}

QString SessionsModel::selectedText() const
{
    return m_selection.isEmpty() ? QString() : QStringLiteral("%1 sessions selected").arg(m_selection.size());
}

QString SessionsModel::confirmMessage(const QStringList &sessionIds, bool fromSelection) const
{
    // Only a logout started outside the selection names the user. If that session has left the
    // list in the meantime, its id stands in for the name.
    if (!fromSelection && sessionIds.size() == 1) {
        const std::optional<Session> s = session(sessionIds.first());
        return QStringLiteral("Are you sure you want to forcibly logout %1?").arg(s ? s->username : sessionIds.first());
    }
    return QStringLiteral("Are you sure you want to forcibly logout %1 selected sessions?").arg(sessionIds.size());
}

bool SessionsModel::canForceLogout() const
{
    return m_auth.hasPermission(Permission::SessionManage);
}

bool SessionsModel::forceLogout(const QStringList &sessionIds)
{
    // A false result means that no request was sent and forceLogoutFinished will not follow.
    if (!canForceLogout() || anyBusy())
        return false;
    // Unlisted and repeated ids are dropped: A, A, X with X not listed becomes just A. The pending
    // count then equals the number of requests sent.
    QStringList ids;
    for (const QString &id : sessionIds) {
        if (session(id) && !ids.contains(id))
            ids.append(id);
    }
    if (ids.isEmpty())
        return false;

    // The replies arrive after this method has returned, so they share the run's state through the
    // pointer. The full count is set before the first request, so an early reply cannot end the
    // run too soon.
    auto run = std::make_shared<ForceLogoutRun>();
    run->pending = int(ids.size());
    run->ids = ids;
    for (const QString &id : std::as_const(ids))
        m_busy.insert(id);
    rebuildRows();
    Q_EMIT changed();
    for (const QString &id : std::as_const(ids)) {
        m_rest.del(RestClient::path(u"/sessions/%1", id), this, [this, run, id](const RestResult &result) {
            if (!result.accepted()) {
                const QString text = errorText(result, QString());
                qCWarning(lcLiveSessions).noquote()
                    << "Force logout of" << id << "failed:" << (text.isEmpty() ? result.errorString : text);
                if (!run->failed)
                    run->firstError = text;
                run->failed = true;
            }
            // With three ids the count goes 2, 1, 0, and only the last reply passes this point.
            // Until then all the sessions of the run stay busy, including those already answered.
            if (--run->pending > 0)
                return;
            for (const QString &done : std::as_const(run->ids))
                m_busy.remove(done);
            // One failure makes the whole run count as failed. Some sessions may still have ended,
            // so the list is reloaded, and the selection is kept for those that remain. After full
            // success only the selection is cleared here; the rows go with the logout messages or
            // the next load.
            if (run->failed) {
                m_error = run->firstError.isEmpty() ? QStringLiteral("Some logouts failed") : run->firstError;
                load();
            } else {
                for (const QString &done : std::as_const(run->ids))
                    m_selection.remove(done);
                m_error.clear();
            }
            rebuildRows();
            Q_EMIT changed();
            Q_EMIT forceLogoutFinished(!run->failed);
        });
    }
    return true;
}

NavigatorNode SessionsModel::clientNode(const Session &session)
{
    return NavigatorNode::forClient(session.userId, session.username);
}

void SessionsModel::activate(const QString &sessionId)
{
    const std::optional<Session> s = session(sessionId);
    // Sessions that are gone or do not belong to a client are ignored, so receivers of
    // clientChosen get client sessions only.
    if (!s || !s->isClient())
        return;
    Q_EMIT clientChosen(*s);
}
