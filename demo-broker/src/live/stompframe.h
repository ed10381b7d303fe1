#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

#include <optional>

/// One STOMP frame: command, headers in arrival order (the first of a repeated header counts), body.
struct StompFrame
{
    enum class Version { V1_0, V1_1, V1_2 };

    QByteArray command;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(QByteArrayView name, const QByteArray &fallback = {}) const;
    bool hasHeader(QByteArrayView name) const;
    void addHeader(const QByteArray &name, const QByteArray &value) { headers.append({name, value}); }

    /// The frame on the wire, NUL included. CONNECT and CONNECTED never escape their headers.
    QByteArray serialize(Version version) const;

    static QByteArray escapeHeader(QByteArrayView text, Version version);
    /// nullopt for an escape sequence the version does not define (a fatal protocol error).
    static std::optional<QByteArray> unescapeHeader(QByteArrayView text, Version version);
    static bool escapesHeaders(QByteArrayView command, Version version);
};
