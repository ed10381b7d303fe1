// Fuzzes the WebSocket frame header reader and the close payload reader.
#include "net/live/websocketframe.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    QByteArrayView data(reinterpret_cast<const char *>(bytes), qsizetype(size));
    // Walk the bytes as a stream of frames, the way the client does.
    int frames = 0;
    // Each pass consumes at least the two header bytes, so the loop ends by itself; the cap only
    // bounds the time spent on one input.
    while (!data.isEmpty() && frames < 1000) {
        WebSocketFrameHeader h;
        const char *error = nullptr;
        const WebSocketParseStatus s = parseWebSocketFrameHeader(data, h, &error);
        if (s == WebSocketParseStatus::Error) {
            if (!error)
                std::abort();
            break;
        }
        if (s == WebSocketParseStatus::NeedMore)
            break;
        // An unmasked header takes 2 bytes, plus 8 for the longest length form. One larger than
        // the data would break the slicing below.
        if (h.headerSize < 2 || h.headerSize > 10 || h.headerSize > data.size())
            std::abort();
        if (h.opcode >= 8 && (h.payloadLength > 125 || !h.fin))
            std::abort();
        // Compared unsigned before any cast, because a length above the qsizetype range would turn
        // negative and pass.
        if (h.payloadLength > quint64(data.size() - h.headerSize))
            break;
        const QByteArrayView payload = data.sliced(h.headerSize, qsizetype(h.payloadLength));
        if (h.opcode == 8) {
            int code = 0;
            QByteArray reason;
            parseWebSocketClose(payload, code, reason);
        }
        data = data.sliced(h.headerSize + qsizetype(h.payloadLength));
        ++frames;
    }
    return 0;
}
