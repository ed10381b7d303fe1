#pragma once

// The workspace creates one with the broker settings view and deletes it with the view:
//
//     auto *model = new BrokerSettingsModel(rest, auth, view);
//     model->load();
//
// It reports failures that need an alert through alert(); the view asks for confirmation before it calls
// toggleKillSwitch() or squareOff().

#include "app/settings/publicnotification.h"
#include "app/settings/sessionoverride.h"
#include "app/settings/squareoffrun.h"

#include <QMap>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class AuthStore;
class RestClient;
struct RestResult;

/// The broker settings desk: the settings map (start values overlaid by the backend's), its saving, the kill switch,
/// the MIS square-off and its log, exchange snapshots, session overrides and the ticker's public notifications.
class BrokerSettingsModel : public QObject
{
    Q_OBJECT
public:
    using Map = QMap<QString, QString>;
    static constexpr int kLogReloadDelayMs = 1000;
    static constexpr int kSnapshotMessageMs = 5000;
    static constexpr int kRecentRuns = 5;

    BrokerSettingsModel(RestClient &rest, AuthStore &auth, QObject *parent = nullptr);

    /// The values the view starts from before the backend's map is laid over them.
    static Map startValues();

    /// The user holds SETTINGS_MANAGE: every write is offered and sent only then.
    bool canManage() const { return m_canManage; }

    // ---- loading and saving ----
    /// The four loads at once; applied together when all have answered, nothing applied when any failed.
    void load();
    bool loading() const { return m_loading; }
    const Map &values() const { return m_values; }
    QString value(const QString &key) const { return m_values.value(key); }
    /// A local edit (times, risk numbers) that only a save sends.
    void setLocal(const QString &key, const QString &value);
    /// POST the keys; on success they are laid over the local map, on failure alert "Operation Failed".
    void saveKeys(const Map &keys, std::function<void(bool)> done = {});
    bool saving() const { return m_saving; }
    /// "Synchronize All": the whole local map.
    void synchronizeAll();

    // ---- emergency control ----
    bool halted() const { return value(QStringLiteral("global_trading_enabled")) == QLatin1String("false"); }
    /// Halts when live, resumes when halted: the kill-switch call, then the key (only when the call succeeded).
    void toggleKillSwitch();
    bool killSwitchRunning() const { return m_killSwitchRunning; }
    /// "Apply Risk Config": saves exactly the leverage cap and the stale-price threshold.
    void applyRiskConfig();

    // ---- exchange timers and overrides ----
    bool weekendTrading() const { return value(QStringLiteral("weekend_trading_enabled")) == QLatin1String("true"); }
    /// Saves the weekend key at once with the opposite value.
    void toggleWeekend();
    QList<SessionOverride> overrides() const;
    /// Appends the composed entry to `special_sessions` and saves the key at once.
    void addOverride(const QString &exchange, const QString &date, const QString &start, const QString &end,
                     bool holiday);
    /// Saves `special_sessions` as the listed entries without the one at `index`.
    void removeOverride(int index);
    /// The exchanges an override may name: the exchange list with "NSE" added when it lacks it.
    QStringList overrideExchanges() const;

    // ---- square-off ----
    /// `scope` is "nse", "mcx" or "all".
    void squareOff(const QString &scope);
    QString squareOffRunning() const { return m_squareOffScope; }
    const QList<SquareOffRun> &squareOffLog() const { return m_log; }
    QList<SquareOffRun> recentRuns() const { return m_log.mid(0, kRecentRuns); }
    static QString squareOffMessage(const QString &scope);

    // ---- snapshots ----
    const QStringList &exchanges() const { return m_exchanges; }
    /// One button per exchange followed by "ALL"; NSE, MCX and ALL when the list is empty.
    QStringList snapshotCodes() const;
    void triggerSnapshot(const QString &code);
    QString snapshotRunning() const { return m_snapshotCode; }
    QString snapshotMessage() const { return m_snapshotMessage; }
    bool snapshotSucceeded() const { return m_snapshotOk; }

    // ---- engine metadata ----
    QString identity() const;
    QString roleChip() const;

    // ---- running notifications ----
    const QList<PublicNotification> &notifications() const { return m_notifications; }
    /// Add, or Update in editing mode; blank content sends nothing. Priority text reads as a whole number.
    void saveNotification(const QString &content, const QString &priorityText);
    bool notificationSaving() const { return m_notificationSaving; }
    /// Enters editing mode for `id`; the view copies its content and priority into the fields.
    void editNotification(qint64 id);
    void cancelEdit();
    qint64 editingId() const { return m_editingId; }
    bool editing() const { return m_editingId != 0; }
    void toggleNotification(qint64 id);
    void deleteNotification(qint64 id);

Q_SIGNALS:
    void changed();
    /// An alert to show (danger, alert only).
    void alert(const QString &title, const QString &message);
    /// The notification fields are to be cleared.
    void notificationFieldsCleared();

private:
    void applyLoad(const RestResult &settings, const RestResult &logs, const RestResult &exchanges,
                   const RestResult &notifications);
    void reloadLog();
    void showSnapshotMessage(const QString &message, bool ok);
    const PublicNotification *notification(qint64 id) const;

    RestClient &m_rest;
    AuthStore &m_auth;
    bool m_canManage = false;
    Map m_values;
    QList<SquareOffRun> m_log;
    QStringList m_exchanges;
    QList<PublicNotification> m_notifications;
    bool m_loading = true;
    quint64 m_loadGeneration = 0;
    bool m_saving = false;
    bool m_killSwitchRunning = false;
    QString m_squareOffScope;
    QString m_snapshotCode;
    QString m_snapshotMessage;
    bool m_snapshotOk = false;
    QTimer m_snapshotTimer;
    bool m_notificationSaving = false;
    qint64 m_editingId = 0;
};
