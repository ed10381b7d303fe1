#pragma once

#include <QJsonObject>
#include <QString>

/// One entry of the backend's audit journal (GET /audit/logs). Absent texts read as empty text.
struct AuditEntry
{
    QString id; // the entry number as text ("42"); empty when absent
    QString timestamp;
    QString userId;
    QString action;
    QString module;
    QString ipAddress;

    static AuditEntry fromJson(const QJsonObject &json);
};
