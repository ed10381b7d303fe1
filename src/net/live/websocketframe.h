#pragma once

#include <QByteArray>
#include <QByteArrayView>

/// WebSocket (RFC 6455) opcodes.
namespace WebSocketOpcode {
inline constexpr int Continuation = 0x0;
inline constexpr int Text = 0x1;
inline constexpr int Binary = 0x2;
inline constexpr int Close = 0x8;
inline constexpr int Ping = 0x9;
inline constexpr int Pong = 0xA;
} // namespace WebSocketOpcode

/// The header of one frame as a client reads it from a server.
struct WebSocketFrameHeader
{
    bool fin = false;
    int opcode = 0;
    quint64 payloadLength = 0;
    qsizetype headerSize = 0; ///< bytes before the payload
};

enum class WebSocketParseStatus { Frame, NeedMore, Error };

/// Reads a frame header at the start of `data`. Frames from a server are never masked, use no reserved
/// bits (no extension is negotiated), and control frames are short and unfragmented; anything else is an
/// Error (with `error` set). Frame means the header is complete; the payload may still be arriving.
WebSocketParseStatus parseWebSocketFrameHeader(QByteArrayView data, WebSocketFrameHeader &header,
                                               const char **error = nullptr);

/// A masked client frame (clients must mask every frame).
QByteArray encodeWebSocketFrame(int opcode, QByteArrayView payload, quint32 maskKey, bool fin = true);

/// The Sec-WebSocket-Accept value a server must answer for the key.
QByteArray webSocketAcceptFor(QByteArrayView key);

/// Reads a close frame's payload: code (1005 when absent) and reason. False when malformed.
bool parseWebSocketClose(QByteArrayView payload, int &code, QByteArray &reason);
