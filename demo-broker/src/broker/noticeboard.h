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

private:
    QList<QJsonObject> m_notifications;
    QJsonObject m_settings;
};
