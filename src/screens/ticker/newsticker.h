#pragma once

// The news ticker is created with the workspace and lives as long as it (a new workspace starts empty):
//
//     m_ticker = new NewsTicker(rest, sounds, 60000, this);        // fetches at once, then every minute
//     auto *bar = new NewsTickerBar(*m_ticker, workspaceWidget);   // the strip at the foot; hidden while empty

#include <QObject>
#include <QStringList>
#include <QTimer>

class RestClient;
class SoundSink;

/// The broker's public notifications, fetched at once and then periodically, with the ticker line built from them.
class NewsTicker : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 60000;

    /// Fetches at once, then every `intervalMs`.
    NewsTicker(RestClient &rest, SoundSink &sounds, int intervalMs = kIntervalMs, QObject *parent = nullptr);
    ~NewsTicker() override;

    /// The `content` of each notification, in the order to show.
    const QStringList &notifications() const { return m_notifications; }
    int previousCount() const { return m_previousCount; }
    bool isEmpty() const { return m_notifications.isEmpty(); }
    /// The ticker line as built (the strip draws it in capitals).
    QString line() const { return lineFor(m_notifications); }

    /// "Public News **** {content}" for each, joined with "  ****  ".
    static QString lineFor(const QStringList &contents);

    /// GET /public/notifications now.
    void fetch();

Q_SIGNALS:
    /// The list was replaced after a successful fetch (even with the same contents).
    void notificationsChanged();
    /// A fetch ended; `ok` false when it failed (the list stays).
    void fetched(bool ok);

private:
    RestClient &m_rest;
    SoundSink &m_sounds;
    QTimer m_timer;
    QStringList m_notifications;
    int m_previousCount = 0;
    quint64 m_request = 0;
    quint64 m_applied = 0;
};
