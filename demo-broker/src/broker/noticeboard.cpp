/*
 * Keeps the notifications and the settings map in memory as JSON objects. load fills both from the
 * seed and supplies defaults, so that later code finds an id, priority, active flag and creation
 * time in each entry. The other methods then find entries by id in a list that stays in insertion
 * order, and activeNotifications sorts a copy of it for display.
 */
#include "broker/noticeboard.h"

#include "common/brokertime.h"

#include <QDateTime>

#include <algorithm>

// Meant for an empty board: notifications are appended to the list, whereas the settings and the
// id counter are replaced. Passing null for problems skips bad entries silently.
void NoticeBoard::load(const QJsonObject &seed, QStringList *problems)
{
    qint64 nextId = 1;
    for (const QJsonValue &value : seed.value(QStringLiteral("notifications")).toArray()) {
        QJsonObject notification = value.toObject();
        if (!notification.value(QStringLiteral("content")).isString()) {
            if (problems)
                problems->append(QStringLiteral("notification without content skipped"));
            continue;
        }
        // A missing or non-numeric id reads as 0 and takes the counter's value. Seed ids 5, none,
        // 2 become 5, 6, 2, and the next new notification gets 7.
        if (notification.value(QStringLiteral("id")).toInteger() < 1)
            notification.insert(QStringLiteral("id"), double(nextId));
        nextId = std::max(nextId, notification.value(QStringLiteral("id")).toInteger() + 1);
        if (!notification.contains(QStringLiteral("priority")))
            notification.insert(QStringLiteral("priority"), 0);
        if (!notification.contains(QStringLiteral("active")))
            notification.insert(QStringLiteral("active"), true);
        if (!notification.contains(QStringLiteral("createdAt")))
            notification.insert(QStringLiteral("createdAt"), BrokerTime::text(QDateTime::currentDateTimeUtc()));
        m_notifications.append(notification);
    }
    m_settings = seed.value(QStringLiteral("settings")).toObject();
    m_nextId = nextId;
}

void NoticeBoard::updateSettings(const QJsonObject &keys)
{
    // Keys not named in the call keep their values. A JSON null is stored as null and does not
    // remove the key.
    for (auto it = keys.begin(); it != keys.end(); ++it)
        m_settings.insert(it.key(), it.value());
}

QJsonObject NoticeBoard::addNotification(const QString &content, int priority, const QString &createdAt)
{
    const QJsonObject notification{{QStringLiteral("id"), double(m_nextId++)},
                                   {QStringLiteral("content"), content},
                                   {QStringLiteral("priority"), priority},
                                   {QStringLiteral("active"), true},
                                   {QStringLiteral("createdAt"), createdAt}};
    m_notifications.append(notification);
    return notification;
}

// Changes the stored entry in place, leaving its id, creation time and position in the list alone,
// and returns a copy of the result.
QJsonObject NoticeBoard::updateNotification(qint64 id, const QString &content, int priority, bool active)
{
    for (QJsonObject &notification : m_notifications) {
        if (notification.value(QStringLiteral("id")).toInteger() != id)
            continue;
        notification.insert(QStringLiteral("content"), content);
        notification.insert(QStringLiteral("priority"), priority);
        notification.insert(QStringLiteral("active"), active);
        return notification;
    }
    return {};
}

bool NoticeBoard::removeNotification(qint64 id)
{
    for (qsizetype i = 0; i < m_notifications.size(); ++i) {
        if (m_notifications[i].value(QStringLiteral("id")).toInteger() == id) {
            m_notifications.removeAt(i);
            return true;
        }
    }
    return false;
}

QJsonArray NoticeBoard::activeNotifications() const
{
    QList<QJsonObject> active;
    for (const QJsonObject &notification : m_notifications) {
        if (notification.value(QStringLiteral("active")).toBool())
            active.append(notification);
    }
    // The sort must be stable: entries of equal priority keep their insertion order. Priorities 1,
    // 5, 1 come out as the 5, then the earlier 1, then the later one.
    std::stable_sort(active.begin(), active.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QStringLiteral("priority")).toInt() > b.value(QStringLiteral("priority")).toInt();
    });
    QJsonArray list;
    for (const QJsonObject &notification : std::as_const(active))
        list.append(notification);
    return list;
}

// Includes inactive entries and keeps the stored order, without regard to priority.
QJsonArray NoticeBoard::allNotifications() const
{
    QJsonArray list;
    for (const QJsonObject &notification : m_notifications)
        list.append(notification);
    return list;
}
