#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

/// The SockJS frames: "o", "h", "a[...]" and "c[code,reason]", and the client's JSON-encoded messages.
namespace SockJsFrames {

inline constexpr QByteArrayView open = "o";
inline constexpr QByteArrayView heartbeat = "h";

/// Appends `utf8` as the inside of a JSON string, escaping what JSON needs and the characters SockJS clients
/// must never see raw (control characters, U+200C..U+200F, U+2028..U+202F, U+2060..U+206F, U+FFF0..U+FFFF and
/// anything outside the BMP, as surrogate pairs).
void appendEscaped(QByteArray &out, QByteArrayView utf8);

/// `a["m1","m2",...]` for these UTF-8 messages.
QByteArray array(const QList<QByteArray> &messages);
QByteArray array(QByteArrayView message);

QByteArray close(int code, const QString &reason);

/// Decodes what a client sends: a JSON array of strings (or one JSON string). False for broken JSON.
bool decodeMessages(QByteArrayView json, QList<QByteArray> *messages);

} // namespace SockJsFrames
