#pragma once

// The workspace creates it with the Live Transactions view and deletes it with the view:
//
//     auto *model = new LiveTransactionsModel(live, clock, LiveTransactionsModel::kRereadMs, view);
//     connect(model, &LiveTransactionsModel::activityKept, view, [&sounds](const QString &type) {
//         sounds.playActivity(type);
//     });
//     model->open(); // listens on /topic/live-activity and follows the connection until close()

#include "app/livetransactions/liveactivityevent.h"
#include "net/live/livesubscription.h"

#include <QJsonValue>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>

class Clock;
class LiveChannel;
class LiveTransactionsTableModel;

/// The logic of the Live Transactions view: the broker's activity stream while the view is open (newest first,
/// at most 300 events), pausing, the type filter, clearing, and the state of the live connection.
class LiveTransactionsModel : public QObject
{
    Q_OBJECT
public:
    enum class Filter { All, Trade, Wallet };

    static constexpr int kCapacity = 300;
    static constexpr int kRereadMs = 2000;
    static QString topic() { return QStringLiteral("/topic/live-activity"); }

    LiveTransactionsModel(LiveChannel &live, const Clock &clock, int rereadMs = kRereadMs, QObject *parent = nullptr);
    ~LiveTransactionsModel() override;

    /// Starts listening with an empty list; takes the channel's connection state and re-reads it periodically.
    void open();
    /// Stops listening and the re-read, and forgets every event.
    void close();
    bool isOpen() const { return m_open; }
    bool isFollowingLive() const { return m_sub.isActive(); }
    bool isRereadActive() const { return m_reread.isActive(); }

    /// The /topic/live-activity listener (public so tests can deliver messages). While paused, or for a message
    /// that is not an object, nothing is kept.
    void handleMessage(const QJsonValue &message);

    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    void setFilter(Filter filter);
    Filter filter() const { return m_filter; }
    /// Empties the list.
    void clear();

    bool isConnected() const { return m_connected; }

    /// Every kept event, newest first.
    const QList<LiveActivityEvent> &events() const { return m_events; }
    /// The events the filter lets through, newest first.
    QList<LiveActivityEvent> shownEvents() const;
    int shownCount() const;
    bool passes(const LiveActivityEvent &event) const;
    LiveTransactionsTableModel *table() const { return m_table; }

    // The view's texts.
    static QString title() { return QStringLiteral("Live Transactions"); }
    static QString subtitle() { return QStringLiteral("Global Activity Stream"); }
    static QString liveText() { return QStringLiteral("LIVE"); }
    static QString offlineText() { return QStringLiteral("OFFLINE"); }
    static QString pauseText() { return QStringLiteral("PAUSE"); }
    static QString resumeText() { return QStringLiteral("RESUME"); }
    static QString pausedNote() { return QStringLiteral("Feed paused \u2014 click Resume to continue"); }
    static QString clearTip() { return QStringLiteral("Clear stream"); }
    static QString filterLabel(Filter filter);
    QString connectionText() const { return m_connected ? liveText() : offlineText(); }
    QString streamDepthText() const { return QStringLiteral("Stream Depth: %1").arg(shownCount()); }
    QString emptyTitle() const
    {
        return m_connected ? QStringLiteral("Waiting for activity...") : QStringLiteral("Connecting...");
    }
    static QString emptyHint()
    {
        return QStringLiteral("Orders, fills, deposits & withdrawals appear here in real-time");
    }

Q_SIGNALS:
    /// The list, the filter, the pause or the connection state changed (the table is already updated).
    void changed();
    /// An event was kept; the view plays its sound.
    void activityKept(const QString &type);

private:
    void setConnected(bool connected);

    LiveChannel &m_live;
    const Clock &m_clock;
    LiveTransactionsTableModel *m_table;
    LiveSubscription m_sub;
    QMetaObject::Connection m_onConnected;
    QMetaObject::Connection m_onDisconnected;
    QTimer m_reread;
    QList<LiveActivityEvent> m_events;
    bool m_open = false;
    bool m_paused = false;
    bool m_connected = false;
    Filter m_filter = Filter::All;
    quint64 m_serial = 0;
};
