#include "broker/noticeboard.h"

#include "common/brokertime.h"

#include <QDateTime>

#include <algorithm>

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
}

QJsonArray NoticeBoard::activeNotifications() const
{
    QList<QJsonObject> active;
    for (const QJsonObject &notification : m_notifications) {
        if (notification.value(QStringLiteral("active")).toBool())
            active.append(notification);
    }
    std::stable_sort(active.begin(), active.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QStringLiteral("priority")).toInt() > b.value(QStringLiteral("priority")).toInt();
    });
    QJsonArray list;
    for (const QJsonObject &notification : std::as_const(active))
        list.append(notification);
    return list;
}

QJsonArray NoticeBoard::allNotifications() const
{
    QJsonArray list;
    for (const QJsonObject &notification : m_notifications)
        list.append(notification);
    return list;
}
