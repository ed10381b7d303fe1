// Fuzzes the SockJS frame reader: frame types, the JSON string arrays, and the send encoding round trip.
#include "net/live/sockjsframe.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArrayView data(reinterpret_cast<const char *>(bytes), qsizetype(size));
    const SockJsFrame frame = parseSockJsFrame(data);
    if (frame.type == SockJsFrameType::Messages || frame.type == SockJsFrameType::Invalid) {
        SockJsArrayReader reader(frame.type == SockJsFrameType::Messages ? frame.payload : data);
        QByteArray message;
        int guard = 0;
        while (reader.next(message)) {
            if (++guard > int(size) + 1)
                std::abort(); // must always advance
            // What we would send back is read back identically.
            const QByteArray encoded = encodeSockJsMessage(message);
            SockJsArrayReader back(encoded);
            QByteArray again;
            if (!back.next(again) || again != message || back.next(again) || back.failed())
                std::abort();
        }
    }
    if (frame.type == SockJsFrameType::Message) {
        qsizetype pos = 0;
        QByteArray out;
        decodeJsonString(frame.payload, pos, out);
        if (pos < 0 || pos > frame.payload.size())
            std::abort();
    }
    return 0;
}
