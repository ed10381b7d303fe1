#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

/// One HTTP answer: status, body and content type. The helpers build ApiEnvelope answers.
struct HttpResult
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> extraHeaders;

    /// {success:true, message, data}; data left out when undefined.
    static HttpResult ok(const QJsonValue &data = QJsonValue(QJsonValue::Undefined),
                         const QString &message = QStringLiteral("OK"));
    /// {success:false, message} with an error status.
    static HttpResult failure(int status, const QString &message);
    /// A JSON body as given (not wrapped in an envelope).
    static HttpResult json(const QJsonValue &value, int status = 200);

    static QByteArray envelope(bool success, const QString &message,
                               const QJsonValue &data = QJsonValue(QJsonValue::Undefined));
};

/// Thrown by request handlers to answer with an error envelope; caught by the dispatcher.
struct ApiError
{
    int status = 400;
    QString message;
};

/// A paged list: `content`, `totalElements`, `totalPages` (and page/size echoes).
QJsonObject pageOf(const QJsonArray &rows, int page, int size);
