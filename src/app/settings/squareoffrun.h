#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

/// One run of the MIS square-off as the backend logs it.
struct SquareOffRun
{
    enum class Tone { Success, Partial, Failed, Neutral };

    QString exchange;
    QString status; // "SUCCESS", "PARTIAL", "FAILED" or "NO_POSITIONS"
    QString createdAt;
    qint64 successCount = 0;
    qint64 failCount = 0;

    /// The badge colour of `status`; unknown values are neutral like "NO_POSITIONS".
    Tone tone() const;
    /// "{successCount}/{failCount}".
    QString countsText() const;

    static SquareOffRun fromJson(const QJsonObject &o);
    /// The runs in the order sent; anything but a list gives none.
    static QList<SquareOffRun> listFromJson(const QJsonValue &v);
};
