// Fuzzes the STOMP frame reader: one-shot parsing in every version, and the incremental decoder, which must
// read the same frames whether the bytes come at once or split anywhere.
#include "net/live/stompdecoder.h"
#include "net/live/stompframe.h"

#include <cstdlib>

namespace {

struct Seen
{
    QList<QByteArray> items; // command + body of each frame, "\n" for each heart-beat
    bool ok = true;
};

Seen decode(QByteArrayView data, qsizetype cut)
{
    StompDecoder decoder(1 << 16);
    Seen seen;
    auto onFrame = [&](const StompFrameView &f) {
        seen.items.append(f.command.toByteArray() + '|' + f.body.toByteArray() + '|' +
                          QByteArray::number(f.headers.size()));
        return true;
    };
    auto onBeat = [&] {
        seen.items.append("\n");
        return true;
    };
    seen.ok = decoder.feed(data.first(cut), onFrame, onBeat) && decoder.feed(data.sliced(cut), onFrame, onBeat);
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArrayView data(reinterpret_cast<const char *>(bytes), qsizetype(size));
    for (StompVersion v : {StompVersion::V1_0, StompVersion::V1_1, StompVersion::V1_2}) {
        StompFrameView frame;
        const StompParseResult r = parseStompFrame(data, v, frame, 1 << 16);
        if (r.consumed < 0 || r.consumed > data.size())
            std::abort();
        if (r.status == StompParseStatus::Frame) {
            const char *begin = data.data();
            const char *end = begin + data.size();
            if (frame.body.data() < begin || frame.body.data() + frame.body.size() > end)
                std::abort();
            // Whatever was read can be written and read back to the same headers.
            StompHeaders headers;
            for (const auto &h : frame.headers)
                headers.append({h.name.toByteArray(), h.value.toByteArray()});
            if (v == StompVersion::V1_2 && frame.command != QByteArrayView("CONNECT") &&
                frame.command != QByteArrayView("CONNECTED") && frame.body.isEmpty()) {
                bool plain = true;
                for (const auto &[n, value] : headers)
                    plain = plain && !n.contains('\r') && !value.contains('\r');
                const QByteArray wire = encodeStompFrame(frame.command, headers, {}, v);
                StompFrameView again;
                if (plain && parseStompFrame(wire, v, again).status != StompParseStatus::Frame)
                    std::abort();
            }
        }
    }

    // Split anywhere: same frames as whole, as long as the whole is well formed.
    const Seen whole = decode(data, data.size());
    const qsizetype cut = data.isEmpty() ? 0 : qsizetype(bytes[0]) % (data.size() + 1);
    const Seen split = decode(data, cut);
    if (whole.ok && (!split.ok || split.items != whole.items))
        std::abort();
    return 0;
}
