#pragma once

#include <QByteArray>
#include <QByteArrayView>

/// The kinds of frame a SockJS server sends.
enum class SockJsFrameType { Open, Heartbeat, Messages, Message, Close, Invalid };

/// One SockJS frame. `payload` is the JSON text after the type letter (the array for "a", the string for
/// "m"); for "c" the close code and reason are read.
struct SockJsFrame
{
    SockJsFrameType type = SockJsFrameType::Invalid;
    QByteArrayView payload;
    int closeCode = 0;
    QByteArray closeReason;
};

/// Classifies one frame (one WebSocket message, or one line of an HTTP transport's answer).
/// Any frame starting with "h" is a heart-beat: the streaming prelude is a line of "h" letters.
SockJsFrame parseSockJsFrame(QByteArrayView frame);

/// Reads a JSON string starting at `pos` (which points at the opening quote) into `out` as UTF-8;
/// `pos` ends after the closing quote. Escaped control characters (the STOMP NUL among them) come out
/// as raw bytes; lone surrogates become U+FFFD. False when the text is not a JSON string.
bool decodeJsonString(QByteArrayView data, qsizetype &pos, QByteArray &out);

/// Walks the strings of an "a" frame's JSON array: `while (reader.next(message)) …; if (reader.failed())`.
class SockJsArrayReader
{
public:
    explicit SockJsArrayReader(QByteArrayView json);

    /// The next string, decoded into `out` (whose capacity is reused). False at the end or on malformed input.
    bool next(QByteArray &out);
    bool failed() const { return m_failed; }

private:
    void skipBlanks();

    QByteArrayView m_json;
    qsizetype m_pos = 0;
    bool m_started = false;
    bool m_done = false;
    bool m_failed = false;
};

/// The body of a send: a JSON array holding one string.
QByteArray encodeSockJsMessage(QByteArrayView message);
