#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

/// Public notifications (the news ticker's messages) and the broker settings map.
class NoticeBoard
{
public:
    /// Loads `notifications` and `settings` of the seed.
    void load(const QJsonObject &seed, QStringList *problems);

    /// Active notifications, highest priority first, then oldest first.
    QJsonArray activeNotifications() const;
    QJsonArray allNotifications() const;
    const QJsonObject &settings() const { return m_settings; }
    /// Lays `keys` over the settings map.
    void updateSettings(const QJsonObject &keys);

    /// A new active notification; answers it.
    QJsonObject addNotification(const QString &content, int priority, const QString &createdAt);
    /// Replaces content, priority and active of notification `id`; empty when there is none.
    QJsonObject updateNotification(qint64 id, const QString &content, int priority, bool active);
    bool removeNotification(qint64 id);

private:
    QList<QJsonObject> m_notifications;
    QJsonObject m_settings;
    qint64 m_nextId = 1;
};
