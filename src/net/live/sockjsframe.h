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

/// decodeJsonString() without a copy: the string starting at `data[pos]` is decoded over its own bytes (a decoded
/// string is never longer than its JSON text) and is then `data[pos .. pos + length)`; `pos` ends after the closing
/// quote. The bytes after the decoded text, up to the old `pos`, are left as they happen to be.
bool decodeJsonStringInPlace(char *data, qsizetype size, qsizetype &pos, qsizetype &length);

/// Walks the strings of an "a" frame's JSON array: `while (reader.next(message)) …; if (reader.failed())`.
class SockJsArrayReader
{
public:
    explicit SockJsArrayReader(QByteArrayView json);
    /// Reads a frame that may be overwritten: the strings are decoded in place (see next(QByteArrayView &)).
    SockJsArrayReader(char *json, qsizetype size);

    /// The next string, decoded into `out` (whose capacity is reused). False at the end or on malformed input.
    bool next(QByteArray &out);
    /// The next string, decoded over its own bytes in the frame (writable readers only); valid until the frame
    /// goes. False at the end or on malformed input.
    bool next(QByteArrayView &out);
    bool failed() const { return m_failed; }

private:
    void skipBlanks();
    template <typename Decode>
    bool advance(Decode decode);

    QByteArrayView m_json;
    char *m_writable = nullptr;
    qsizetype m_pos = 0;
    bool m_started = false;
    bool m_done = false;
    bool m_failed = false;
};

/// The body of a send: a JSON array holding one string.
QByteArray encodeSockJsMessage(QByteArrayView message);
