#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QVarLengthArray>

/// STOMP protocol versions the live channel speaks; they differ in header escaping and line endings.
enum class StompVersion { V1_0, V1_1, V1_2 };

/// One STOMP frame read from the wire. The views point into the parsed bytes or into `storage`
/// (unescaped header values), so a frame is valid only while those bytes are.
struct StompFrameView
{
    struct Header
    {
        QByteArrayView name;
        QByteArrayView value;
    };

    QByteArrayView command;
    QVarLengthArray<Header, 8> headers;
    QByteArrayView body;
    QList<QByteArray> storage;

    /// The value of the first header with this name (a repeated header keeps its first value).
    QByteArrayView header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    void clear();
};

enum class StompParseStatus {
    Frame,     ///< a whole frame was read into the frame view
    Heartbeat, ///< an end of line between frames (a heart-beat) was read
    NeedMore,  ///< the bytes end inside a frame
    Error      ///< the bytes are not STOMP; the connection cannot go on
};

struct StompParseResult
{
    StompParseStatus status = StompParseStatus::NeedMore;
    qsizetype consumed = 0;      ///< bytes used by the frame or heart-beat
    const char *error = nullptr; ///< why, for Error
};

/// Frames larger than this are refused: a live message is a few kilobytes at most.
inline constexpr qsizetype kStompMaxFrameSize = 16 * 1024 * 1024;

/// Reads one frame (or one heart-beat end of line) from the start of `data`.
/// Header values are unescaped by the rules of `version`, except in CONNECT and CONNECTED frames.
StompParseResult parseStompFrame(QByteArrayView data, StompVersion version, StompFrameView &frame,
                                 qsizetype maxFrameSize = kStompMaxFrameSize);

/// Unescapes a header value (\r, \n, \c, \\; \r only from 1.2 on). False on an undefined escape.
bool unescapeStompHeader(QByteArrayView value, StompVersion version, QByteArray &out);
QByteArray escapeStompHeader(QByteArrayView value, StompVersion version);

using StompHeaders = QList<QPair<QByteArray, QByteArray>>;

/// The wire form of a frame: headers escaped unless the command is CONNECT or CONNECTED,
/// `content-length` added when there is a body, NUL terminated.
QByteArray encodeStompFrame(QByteArrayView command, const StompHeaders &headers, QByteArrayView body = {},
                            StompVersion version = StompVersion::V1_2);

/// Reads a `heart-beat` header value "x,y"; false when it is malformed.
bool parseStompHeartbeat(QByteArrayView value, qint64 &x, qint64 &y);

/// Picks the version named by a CONNECTED frame's `version` header (1.0 when absent).
StompVersion stompVersionFromHeader(QByteArrayView value);
