#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrlQuery>

class QHttpServerRequest;

/// A copy of one HTTP request, independent of the server's request object so it can outlive the handler call.
struct HttpRequest
{
    QString method; // upper case: GET, POST, PUT, DELETE, PATCH, ...
    QString path;   // the full, decoded URL path
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QString remoteAddress;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    QString queryValue(const QString &name) const;
    bool hasQuery(const QString &name) const { return query.hasQueryItem(name); }

    static HttpRequest fromServerRequest(const QHttpServerRequest &request);
};
