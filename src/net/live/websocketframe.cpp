/*
 * Reads WebSocket frame headers and close payloads from raw bytes and builds masked client frames,
 * keeping no state between calls. The parser works on whatever has arrived: after NeedMore the
 * caller tries again with the same bytes plus more, and after Frame the payload starts at
 * headerSize and runs for payloadLength bytes. The parser checks the header only and does not look
 * at the payload; the encoder writes the opcode and payload it is given without such checks.
 */
#include "net/live/websocketframe.h"

#include <QCryptographicHash>

namespace {

bool isControl(int opcode)
{
    return opcode >= 0x8;
}

WebSocketParseStatus failWith(const char **error, const char *why)
{
    if (error)
        *error = why;
    return WebSocketParseStatus::Error;
}

} // namespace

WebSocketParseStatus parseWebSocketFrameHeader(QByteArrayView data, WebSocketFrameHeader &header, const char **error)
{
    // Each check runs as soon as its bytes are there, so `header` may be partly filled on NeedMore
    // or Error; its fields count only after Frame.
    if (data.size() < 2)
        return WebSocketParseStatus::NeedMore;
    const auto *p = reinterpret_cast<const uchar *>(data.data());
    header.fin = (p[0] & 0x80) != 0;
    if (p[0] & 0x70)
        return failWith(error, "reserved bits set");
    header.opcode = p[0] & 0x0F;
    switch (header.opcode) {
    case WebSocketOpcode::Continuation:
    case WebSocketOpcode::Text:
    case WebSocketOpcode::Binary:
    case WebSocketOpcode::Close:
    case WebSocketOpcode::Ping:
    case WebSocketOpcode::Pong:
        break;
    default:
        return failWith(error, "unknown opcode");
    }
    if (p[1] & 0x80)
        return failWith(error, "masked frame from the server");
    quint64 length = p[1] & 0x7F;
    qsizetype size = 2;
    if (length == 126) {
        if (data.size() < 4)
            return WebSocketParseStatus::NeedMore;
        length = (quint64(p[2]) << 8) | p[3];
        // Lengths below 126 fit the 7-bit field, so 0x00 0x7D (125) is refused here, while 0x01
        // 0x00 gives 256.
        if (length < 126)
            return failWith(error, "length not in its shortest form");
        size = 4;
    } else if (length == 127) {
        if (data.size() < 10)
            return WebSocketParseStatus::NeedMore;
        length = 0;
        for (int i = 2; i < 10; ++i)
            length = (length << 8) | p[i];
        if (length >> 63)
            return failWith(error, "length too large");
        if (length <= 0xFFFF)
            return failWith(error, "length not in its shortest form");
        size = 10;
    }
    if (isControl(header.opcode) && (length > 125 || !header.fin))
        return failWith(error, "invalid control frame");
    header.payloadLength = length;
    header.headerSize = size;
    return WebSocketParseStatus::Frame;
}

QByteArray encodeWebSocketFrame(int opcode, QByteArrayView payload, quint32 maskKey, bool fin)
{
    QByteArray out;
    const qsizetype n = payload.size();
    // The longest header takes 14 bytes: 2 fixed, 8 of extended length and 4 of mask key.
    out.reserve(n + 14);
    out.append(char((fin ? 0x80 : 0) | (opcode & 0x0F)));
    if (n < 126) {
        out.append(char(0x80 | n));
    } else if (n <= 0xFFFF) {
        out.append(char(0x80 | 126));
        out.append(char(n >> 8));
        out.append(char(n & 0xFF));
    } else {
        out.append(char(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            out.append(char((quint64(n) >> shift) & 0xFF));
    }
    const uchar mask[4] = {uchar(maskKey >> 24), uchar(maskKey >> 16), uchar(maskKey >> 8), uchar(maskKey)};
    out.append(reinterpret_cast<const char *>(mask), 4);
    const qsizetype start = out.size();
    out.resize(start + n);
    char *dst = out.data() + start;
    // i & 3 is i modulo 4, so the key repeats every four bytes; the first payload byte meets the
    // key's highest byte.
    for (qsizetype i = 0; i < n; ++i)
        dst[i] = char(payload[i] ^ mask[i & 3]);
    return out;
}

QByteArray webSocketAcceptFor(QByteArrayView key)
{
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    sha1.addData(key);
    sha1.addData(QByteArrayView("258EAFA5-E914-47DA-95CA-C5AB0DC85B11"));
    return sha1.result().toBase64();
}

bool parseWebSocketClose(QByteArrayView payload, int &code, QByteArray &reason)
{
    if (payload.isEmpty()) {
        code = 1005;
        reason.clear();
        return true;
    }
    if (payload.size() < 2)
        return false;
    // The casts keep bytes of 0x80 and above from turning negative; 0x03 0xE8 gives 1000, with an
    // empty reason if nothing follows.
    code = (uchar(payload[0]) << 8) | uchar(payload[1]);
    reason = payload.sliced(2).toByteArray();
    return true;
}
