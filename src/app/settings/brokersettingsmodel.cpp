/*
 * Keeps a local copy of the broker's settings, square-off log, exchange list and notifications,
 * and sends the user's changes to the backend. Reads come in through load(), which waits for four
 * answers and hands them to applyLoad(). Settings writes, from single toggles to the full
 * synchronize, go through saveKeys(), which changes the local map once the backend has accepted
 * them. Square-off, snapshot and notification actions have their own requests and their own
 * running marks, which block a second start while one is under way. State changes are announced
 * through changed(), after which the view reads the getters again.
 */
#include "app/settings/brokersettingsmodel.h"

#include "model/symbol.h"
#include "net/auth/authstore.h"
#include "net/auth/permissions.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <QJsonObject>
#include <QLoggingCategory>

#include <array>
#include <memory>
#include <optional>

Q_LOGGING_CATEGORY(lcBrokerSettings, "BrokerSettings")

namespace {

// The header's halted() and weekendTrading() spell out the first two keys as literals, so a
// renamed key must be changed there as well.
const QString kTradingKey = QStringLiteral("global_trading_enabled");
const QString kWeekendKey = QStringLiteral("weekend_trading_enabled");
const QString kSessionsKey = QStringLiteral("special_sessions");
const QString kLeverageKey = QStringLiteral("global_leverage_cap");
const QString kStaleKey = QStringLiteral("stale_price_threshold_seconds");

QString failureText(const RestResult &r)
{
    return errorText(r, r.errorString, ErrorTextOptions{false, true});
}

/// The answer's `data` member, undefined when it is missing or null (RestResult::data() falls back to the body).
QJsonValue dataMember(const RestResult &r)
{
    const QJsonValue v = r.body.toObject().value(QLatin1String("data"));
    return v.isNull() ? QJsonValue(QJsonValue::Undefined) : v;
}

} // namespace

BrokerSettingsModel::BrokerSettingsModel(RestClient &rest, AuthStore &auth, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_auth(auth)
    , m_canManage(auth.hasPermission(Permission::SettingsManage))
    , m_values(startValues())
{
    // Single shot, so one message is cleared once; showSnapshotMessage() starts it again for the
    // next.
    m_snapshotTimer.setSingleShot(true);
    m_snapshotTimer.setInterval(kSnapshotMessageMs);
    connect(&m_snapshotTimer, &QTimer::timeout, this, [this] {
        m_snapshotMessage.clear();
        Q_EMIT changed();
    });
}

BrokerSettingsModel::Map BrokerSettingsModel::startValues()
{
    // Everything is kept as text, flags included, because halted() and weekendTrading() compare
    // with "true" and "false". Until a load succeeds these are the values the getters return.
    return {{kTradingKey, QStringLiteral("true")},
            {kWeekendKey, QStringLiteral("false")},
            {QStringLiteral("market_open_NSE"), QStringLiteral("09:15")},
            {QStringLiteral("market_close_NSE"), QStringLiteral("15:30")},
            {QStringLiteral("market_open_MCX"), QStringLiteral("09:00")},
            {QStringLiteral("market_close_MCX"), QStringLiteral("23:55")},
            {QStringLiteral("market_open_CDS"), QStringLiteral("09:00")},
            {QStringLiteral("market_close_CDS"), QStringLiteral("17:00")},
            {kLeverageKey, QStringLiteral("500")},
            {kStaleKey, QStringLiteral("10")},
            {kSessionsKey, QString()}};
}

// Sends the four requests side by side and collects the answers in a block shared by their
// callbacks, since they may arrive in any order. Each answer fills its own slot, and the one that
// fills the last empty slot applies them all.
void BrokerSettingsModel::load()
{
    struct Pending
    {
        std::array<std::optional<RestResult>, 4> results;
    };
    // Numbers this load so that, when loads overlap, an older one finishing first doesn't end the
    // loading state of the newest.
    const quint64 generation = ++m_loadGeneration;
    m_loading = true;
    Q_EMIT changed();
    auto pending = std::make_shared<Pending>();
    auto arrive = [this, pending, generation](int slot, const RestResult &r) {
        pending->results[size_t(slot)] = r;
        // An empty optional means that request hasn't been answered yet; a failed answer fills its
        // slot too, so a failure can't keep the others waiting.
        for (const auto &result : pending->results) {
            if (!result)
                return;
        }
        applyLoad(*pending->results[0], *pending->results[1], *pending->results[2], *pending->results[3]);
        if (generation == m_loadGeneration)
            m_loading = false;
        Q_EMIT changed();
    };
    // The order here fixes the slot numbers and must match the parameter order of applyLoad():
    // settings, logs, exchanges, notifications.
    const char *paths[] = {"/settings", "/risk/square-off/logs", "/market/exchanges", "/public/notifications/admin"};
    for (int slot = 0; slot < 4; ++slot)
        m_rest.get(QString::fromLatin1(paths[slot]), this, [arrive, slot](const RestResult &r) { arrive(slot, r); });
}

void BrokerSettingsModel::applyLoad(const RestResult &settings, const RestResult &logs, const RestResult &exchanges,
                                    const RestResult &notifications)
{
    // All four are checked before anything is stored, so a failed request leaves the earlier state
    // complete instead of half replaced. The first failure found is the one logged.
    for (const RestResult *r : {&settings, &logs, &exchanges, &notifications}) {
        if (!r->ok) {
            qCWarning(lcBrokerSettings).noquote() << "[BrokerSettings] Fetch error:" << failureText(*r);
            return;
        }
    }
    if (settings.success()) {
        // Lays the answer over the map key by key; keys it doesn't mention keep their present
        // value. Values that aren't strings are turned into text, so a JSON true is stored as
        // "true" and 500 as "500", which the text comparisons elsewhere rely on.
        const QJsonObject map = settings.object();
        for (auto it = map.begin(); it != map.end(); ++it)
            m_values.insert(it.key(),
                            it.value().isString() ? it.value().toString() : it.value().toVariant().toString());
    }
    m_log = SquareOffRun::listFromJson(dataMember(logs));
    if (exchanges.success())
        m_exchanges = Symbol::exchangeListFromJson(exchanges.data());
    if (notifications.success())
        m_notifications = PublicNotification::listFromJson(notifications.list());
}

void BrokerSettingsModel::setLocal(const QString &key, const QString &value)
{
    // value() gives an empty string for an unknown key as well, so contains() is needed: setting
    // an unknown key to "" must still insert it. An unchanged value emits nothing.
    if (m_values.value(key) == value && m_values.contains(key))
        return;
    m_values.insert(key, value);
    Q_EMIT changed();
}

// The common path for saving settings. Without the permission nothing is sent and `done` is called
// with false before this returns; otherwise it is called after the answer, once the map and the
// saving mark are up to date and changed() has gone out.
void BrokerSettingsModel::saveKeys(const Map &keys, std::function<void(bool)> done)
{
    if (!m_canManage) {
        if (done)
            done(false);
        return;
    }
    m_saving = true;
    QJsonObject body;
    for (auto it = keys.begin(); it != keys.end(); ++it)
        body.insert(it.key(), it.value());
    qCInfo(lcBrokerSettings).noquote() << "[BrokerSettings] Updating:" << body;
    Q_EMIT changed();
    // The callback holds its own copy of the keys, so it stores exactly what was sent, even when
    // the caller passed m_values itself or a temporary map.
    m_rest.post(QStringLiteral("/settings"), body, this, [this, keys, done](const RestResult &r) {
        const bool ok = r.accepted();
        if (ok) {
            for (auto it = keys.begin(); it != keys.end(); ++it)
                m_values.insert(it.key(), it.value());
        } else {
            Q_EMIT alert(QStringLiteral("Operation Failed"), failureText(r));
        }
        m_saving = false;
        Q_EMIT changed();
        if (done)
            done(ok);
    });
}

void BrokerSettingsModel::synchronizeAll()
{
    saveKeys(m_values);
}

// Runs two requests in a row: the kill-switch call, then the save of the trading key. The running
// mark stays set across both and is cleared on each way out, so a second click in between does
// nothing.
void BrokerSettingsModel::toggleKillSwitch()
{
    if (!m_canManage || m_killSwitchRunning)
        return;
    // Decided once and captured, so both requests agree on the direction. With the key at "true",
    // halted() is false and halting is true: the action is DISABLE and the key is then saved as
    // "false".
    const bool halting = !halted();
    m_killSwitchRunning = true;
    Q_EMIT changed();
    QueryParams query;
    query.add(QStringLiteral("action"), halting ? QStringLiteral("DISABLE") : QStringLiteral("ENABLE"));
    m_rest.post(QStringLiteral("/risk/kill-switch"), query, QJsonValue(QJsonValue::Undefined), this,
                [this, halting](const RestResult &r) {
                    if (!r.accepted()) {
                        m_killSwitchRunning = false;
                        Q_EMIT alert(QStringLiteral("Kill Switch Failed"), failureText(r));
                        Q_EMIT changed();
                        return;
                    }
                    // The result of the save is ignored here because saveKeys() raises its own
                    // alert when it fails; only the running mark is left to clear.
                    saveKeys({{kTradingKey, halting ? QStringLiteral("false") : QStringLiteral("true")}}, [this](bool) {
                        m_killSwitchRunning = false;
                        Q_EMIT changed();
                    });
                });
}

void BrokerSettingsModel::applyRiskConfig()
{
    // Takes the two values from the local map, so edits made through setLocal() are included while
    // other unsaved edits stay unsent.
    saveKeys({{kLeverageKey, value(kLeverageKey)}, {kStaleKey, value(kStaleKey)}});
}

void BrokerSettingsModel::toggleWeekend()
{
    saveKeys({{kWeekendKey, weekendTrading() ? QStringLiteral("false") : QStringLiteral("true")}});
}

QList<SessionOverride> BrokerSettingsModel::overrides() const
{
    // Parsed from the setting's text on each call, so the list follows the map and there is no
    // second copy to keep in step.
    return SessionOverride::list(value(kSessionsKey));
}

void BrokerSettingsModel::addOverride(const QString &exchange, const QString &date, const QString &start,
                                      const QString &end, bool holiday)
{
    // All overrides live in one setting, so adding one means saving the whole text again. The
    // local map changes only after the backend accepts it.
    const QString entry = SessionOverride::compose(exchange, date, start, end, holiday);
    saveKeys({{kSessionsKey, SessionOverride::append(value(kSessionsKey), entry)}});
}

void BrokerSettingsModel::removeOverride(int index)
{
    // The index counts the entries as parsed from the current setting text, so it must come from
    // the present list and not from one read before a change.
    saveKeys({{kSessionsKey, SessionOverride::without(value(kSessionsKey), index)}});
}

QStringList BrokerSettingsModel::overrideExchanges() const
{
    // Works on a copy; m_exchanges stays as the backend sent it, which snapshotCodes() depends on.
    QStringList list = m_exchanges;
    if (!list.contains(QStringLiteral("NSE")))
        list.append(QStringLiteral("NSE"));
    return list;
}

QString BrokerSettingsModel::squareOffMessage(const QString &scope)
{
    if (scope == QLatin1String("nse"))
        return QStringLiteral("⚠️ Are you sure you want to square off all NSE/NFO/BSE/BFO MIS positions?");
    if (scope == QLatin1String("mcx"))
        return QStringLiteral("⚠️ Are you sure you want to square off all MCX MIS positions?");
    // Any scope other than "nse" and "mcx" gets the question for all exchanges.
    return QStringLiteral("⚠️ Are you sure you want to square off ALL exchanges MIS positions?");
}

// The scope doubles as the running mark: non-empty means a square-off is under way. A refused
// request clears it at once; after an accepted one it stays set through the delay and until
// reloadLog() has its answer.
void BrokerSettingsModel::squareOff(const QString &scope)
{
    if (!m_canManage || !m_squareOffScope.isEmpty())
        return;
    m_squareOffScope = scope;
    Q_EMIT changed();
    m_rest.post(RestClient::path(u"/risk/square-off/%1", scope), QJsonValue(QJsonValue::Undefined), this,
                [this](const RestResult &r) {
                    if (!r.accepted()) {
                        m_squareOffScope.clear();
                        Q_EMIT alert(QStringLiteral("Square-Off Failed"), failureText(r));
                        Q_EMIT changed();
                        return;
                    }
                    // the backend logs the run after it answers
                    QTimer::singleShot(kLogReloadDelayMs, this, &BrokerSettingsModel::reloadLog);
                });
}

void BrokerSettingsModel::reloadLog()
{
    m_rest.get(QStringLiteral("/risk/square-off/logs"), this, [this](const RestResult &r) {
        // A failed reload keeps the old log and is only logged.
        if (r.ok)
            m_log = SquareOffRun::listFromJson(dataMember(r));
        else
            qCWarning(lcBrokerSettings).noquote() << "[BrokerSettings] Fetch error:" << failureText(r);
        // Ends the square-off started in squareOff(), whether or not the log could be read;
        // otherwise no further one could be started.
        m_squareOffScope.clear();
        Q_EMIT changed();
    });
}

QStringList BrokerSettingsModel::snapshotCodes() const
{
    if (m_exchanges.isEmpty())
        return {QStringLiteral("NSE"), QStringLiteral("MCX"), QStringLiteral("ALL")};
    return m_exchanges + QStringList{QStringLiteral("ALL")};
}

// Like the square-off scope, the code doubles as the running mark. The request carries it in lower
// case and the message in upper case: for "NSE" the query has exchange=nse and the text ends in
// [NSE].
void BrokerSettingsModel::triggerSnapshot(const QString &code)
{
    if (!m_canManage || !m_snapshotCode.isEmpty())
        return;
    m_snapshotCode = code;
    Q_EMIT changed();
    QueryParams query;
    query.add(QStringLiteral("exchange"), code.toLower());
    m_rest.post(QStringLiteral("/market/snapshot/trigger"), query, QJsonValue(QJsonValue::Undefined), this,
                [this, code](const RestResult &r) {
                    // Cleared before the message is shown, so the changed() sent by
                    // showSnapshotMessage() covers both.
                    m_snapshotCode.clear();
                    if (r.accepted()) {
                        const QJsonValue data = dataMember(r);
                        const QString count = data.isUndefined() ? QStringLiteral("?") : data.toVariant().toString();
                        showSnapshotMessage(
                            QStringLiteral("✓ Snapshot saved: %1 symbol(s) [%2]").arg(count, code.toUpper()), true);
                    } else {
                        const QString message = r.message();
                        showSnapshotMessage(QStringLiteral("✗ ") +
                                                (message.isEmpty() ? QStringLiteral("Snapshot failed") : message),
                                            false);
                    }
                });
}

void BrokerSettingsModel::showSnapshotMessage(const QString &message, bool ok)
{
    m_snapshotMessage = message;
    m_snapshotOk = ok;
    // Starting a running timer restarts it, so a new message gets its full 5 seconds even when it
    // replaces an older one.
    m_snapshotTimer.start();
    Q_EMIT changed();
}

QString BrokerSettingsModel::identity() const
{
    const auto user = m_auth.user();
    // The placeholder stands in both when there is no user and when the name is empty.
    return user && !user->username.isEmpty() ? user->username : QStringLiteral("UNKNWN");
}

QString BrokerSettingsModel::roleChip() const
{
    const auto user = m_auth.user();
    return user && !user->role.isEmpty() ? user->role : QStringLiteral("ADMIN");
}

// The pointer leads into m_notifications and is valid only until a load replaces that list.
// Callers that send a request therefore copy the record first.
const PublicNotification *BrokerSettingsModel::notification(qint64 id) const
{
    for (const PublicNotification &n : m_notifications) {
        if (n.id == id)
            return &n;
    }
    return nullptr;
}

void BrokerSettingsModel::saveNotification(const QString &content, const QString &priorityText)
{
    // Trimming is for the blank check only; the content is sent as typed.
    if (!m_canManage || content.trimmed().isEmpty() || m_notificationSaving)
        return;
    const qint64 priority = PublicNotification::priorityFromText(priorityText);
    // Shared by the update and the add. It reloads even after a failure, so the list shows what
    // the backend holds.
    auto finished = [this](const RestResult &r) {
        m_notificationSaving = false;
        if (!r.accepted())
            qCWarning(lcBrokerSettings).noquote() << "[BrokerSettings] Save notif error:" << failureText(r);
        Q_EMIT notificationFieldsCleared();
        load();
    };
    m_notificationSaving = true;
    if (editing()) {
        // a reload may have dropped the row being edited: its id still names what to update
        const PublicNotification *edited = notification(m_editingId);
        PublicNotification n = edited ? *edited : PublicNotification{};
        // Copied before m_editingId is reset below, because the request path needs the id after
        // editing mode has ended.
        n.id = m_editingId;
        n.content = content;
        n.priority = priority;
        m_editingId = 0;
        Q_EMIT changed();
        m_rest.put(RestClient::path(u"/public/notifications/admin/%1", n.id), n.toJson(), this, finished);
        return;
    }
    Q_EMIT changed();
    m_rest.post(QStringLiteral("/public/notifications/admin"),
                QJsonObject{{QStringLiteral("content"), content}, {QStringLiteral("priority"), double(priority)}}, this,
                finished);
}

void BrokerSettingsModel::editNotification(qint64 id)
{
    if (!m_canManage || !notification(id))
        return;
    m_editingId = id;
    Q_EMIT changed();
}

void BrokerSettingsModel::cancelEdit()
{
    m_editingId = 0;
    Q_EMIT notificationFieldsCleared();
    Q_EMIT changed();
}

void BrokerSettingsModel::toggleNotification(qint64 id)
{
    const PublicNotification *found = notification(id);
    if (!m_canManage || !found)
        return;
    // Flips a copy and sends the whole record; the listed row changes only when the reload brings
    // the backend's state.
    PublicNotification n = *found;
    n.active = !n.active;
    m_rest.put(RestClient::path(u"/public/notifications/admin/%1", id), n.toJson(), this, [this](const RestResult &r) {
        if (!r.accepted())
            qCWarning(lcBrokerSettings).noquote() << "[BrokerSettings] Toggle notif error:" << failureText(r);
        load();
    });
}

void BrokerSettingsModel::deleteNotification(qint64 id)
{
    if (!m_canManage)
        return;
    m_rest.del(RestClient::path(u"/public/notifications/admin/%1", id), this, [this](const RestResult &r) {
        if (!r.accepted())
            qCWarning(lcBrokerSettings).noquote() << "[BrokerSettings] Delete notif error:" << failureText(r);
        // The row isn't removed locally: the reload drops it, or keeps it if the delete was
        // refused.
        load();
    });
}
