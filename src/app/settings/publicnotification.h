#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

/// One running message of the news ticker, as the broker settings view writes it.
struct PublicNotification
{
    qint64 id = 0;
    QString content;
    qint64 priority = 0;
    bool active = false;
    QString createdAt;
    QJsonObject raw; // the notification as received: an update sends it whole with the changed fields

    /// The whole notification with the current fields laid over what was received.
    QJsonObject toJson() const;

    static PublicNotification fromJson(const QJsonObject &o);
    static QList<PublicNotification> listFromJson(const QJsonValue &v);
    /// The priority field's text read as a whole number; 0 when unreadable.
    static qint64 priorityFromText(const QString &text);
};
