/*
 * Turns raw bytes into STOMP frames and frames back into bytes. The parser keeps no state between
 * calls: it reads from the start of the buffer and, when a frame is unfinished, consumes nothing,
 * so the caller must offer the same bytes again with more behind them. Names, values and the body
 * are views into that buffer, or into the frame's own storage where an escape had to be decoded.
 */
#include "net/live/stompframe.h"

#include <cstring>

namespace {

bool isRawHeaderCommand(QByteArrayView command)
{
    // CONNECT and CONNECTED never escape their headers, so that 1.0 peers can read them.
    return command == QByteArrayView("CONNECT") || command == QByteArrayView("CONNECTED");
}

// Returns an index counted from the start of data, not from `from`: in "ab\nc\n" a search from 3
// gives 4. A start at or past the end gives -1, like a terminator that has not arrived yet.
qsizetype indexOfByte(QByteArrayView data, qsizetype from, char c)
{
    if (from >= data.size())
        return -1;
    const void *p = std::memchr(data.data() + from, c, size_t(data.size() - from));
    return p ? static_cast<const char *>(p) - data.data() : -1;
}

// Parses a decimal length without sign or blanks; -1 when malformed or absurd.
qint64 parseLength(QByteArrayView value)
{
    // Twelve digits at most keep n under 10^12, so the multiplication below cannot overflow a
    // qint64.
    if (value.isEmpty() || value.size() > 12)
        return -1;
    qint64 n = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Called while a terminator is missing. The limit stops a peer that never ends its frame from
// growing the caller's buffer without bound; exactly maxFrameSize bytes may still wait, one more
// is an error.
StompParseResult needMore(qsizetype have, qsizetype maxFrameSize)
{
    if (have > maxFrameSize)
        return {StompParseStatus::Error, 0, "frame too large"};
    return {StompParseStatus::NeedMore, 0, nullptr};
}

} // namespace

// A missing header and one with an empty value both come back empty; hasHeader() tells them apart.
QByteArrayView StompFrameView::header(QByteArrayView name) const
{
    for (const Header &h : headers) {
        if (h.name == name)
            return h.value;
    }
    return {};
}

bool StompFrameView::hasHeader(QByteArrayView name) const
{
    for (const Header &h : headers) {
        if (h.name == name)
            return true;
    }
    return false;
}

void StompFrameView::clear()
{
    command = {};
    headers.clear();
    body = {};
    storage.clear();
}

// Decodes in one pass, so a decoded backslash is not read again: two backslashes and a "c" give
// one backslash and a "c", not a colon. On false, `out` holds a partial value.
bool unescapeStompHeader(QByteArrayView value, StompVersion version, QByteArray &out)
{
    out.clear();
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c != '\\') {
            out.append(c);
            continue;
        }
        if (++i >= value.size())
            return false;
        switch (value[i]) {
        case 'n':
            out.append('\n');
            break;
        case 'c':
            out.append(':');
            break;
        case '\\':
            out.append('\\');
            break;
        case 'r':
            if (version != StompVersion::V1_2)
                return false;
            out.append('\r');
            break;
        default:
            return false;
        }
    }
    return true;
}

QByteArray escapeStompHeader(QByteArrayView value, StompVersion version)
{
    QByteArray out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case ':':
            out.append("\\c");
            break;
        case '\r':
            if (version == StompVersion::V1_2)
                out.append("\\r");
            else
                out.append(c);
            break;
        default:
            out.append(c);
        }
    }
    return out;
}

StompParseResult parseStompFrame(QByteArrayView data, StompVersion version, StompFrameView &frame,
                                 qsizetype maxFrameSize)
{
    frame.clear();
    if (data.isEmpty())
        return {StompParseStatus::NeedMore, 0, nullptr};

    // Ends of line between frames are heart-beats.
    if (data[0] == '\n')
        return {StompParseStatus::Heartbeat, 1, nullptr};
    if (data[0] == '\r') {
        // A lone CR may be the first half of a CRLF split between reads, so the next byte decides.
        if (data.size() < 2)
            return {StompParseStatus::NeedMore, 0, nullptr};
        if (data[1] == '\n')
            return {StompParseStatus::Heartbeat, 2, nullptr};
        return {StompParseStatus::Error, 0, "stray carriage return"};
    }

    // Command line.
    qsizetype eol = indexOfByte(data, 0, '\n');
    if (eol < 0)
        return needMore(data.size(), maxFrameSize);
    qsizetype end = eol;
    if (end > 0 && data[end - 1] == '\r')
        --end;
    frame.command = data.first(end);
    if (frame.command.isEmpty())
        return {StompParseStatus::Error, 0, "empty command"};
    for (char c : frame.command) {
        if (c < 'A' || c > 'Z')
            return {StompParseStatus::Error, 0, "invalid command"};
    }

    const bool unescape = version != StompVersion::V1_0 && !isRawHeaderCommand(frame.command);
    // Where this is false, a CR before the line feed belongs to the value: under 1.1, "a:b\r\n" in
    // a MESSAGE gives "b\r".
    const bool crlf = version == StompVersion::V1_2 || isRawHeaderCommand(frame.command);

    // Header lines up to the blank line.
    qsizetype pos = eol + 1;
    for (;;) {
        eol = indexOfByte(data, pos, '\n');
        if (eol < 0)
            return needMore(data.size(), maxFrameSize);
        end = eol;
        if (crlf && end > pos && data[end - 1] == '\r')
            --end;
        if (end == pos) {
            pos = eol + 1;
            break;
        }
        const QByteArrayView line = data.sliced(pos, end - pos);
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            return {StompParseStatus::Error, 0, "header without colon"};
        if (std::memchr(line.data(), '\0', size_t(line.size())))
            return {StompParseStatus::Error, 0, "NUL inside a header"};
        StompFrameView::Header header{line.first(colon), line.sliced(colon + 1)};
        if (unescape) {
            // Decoding comes after the split, so a `\c` in a name is not mistaken for the
            // separator. Parts without a backslash stay views into data and cost no copy.
            for (QByteArrayView *part : {&header.name, &header.value}) {
                if (!part->contains('\\'))
                    continue;
                QByteArray plain;
                if (!unescapeStompHeader(*part, version, plain))
                    return {StompParseStatus::Error, 0, "undefined escape sequence in a header"};
                // Growing the list may move the QByteArray objects but not the heap bytes they
                // own, so views taken from earlier entries stay valid.
                frame.storage.append(std::move(plain));
                *part = QByteArrayView(frame.storage.constLast());
            }
        }
        frame.headers.append(header);
        pos = eol + 1;
    }

    // Body: exactly content-length octets when given, otherwise up to the first NUL.
    const qsizetype bodyStart = pos;
    qsizetype nul;
    if (frame.hasHeader("content-length")) {
        const qint64 length = parseLength(frame.header("content-length"));
        if (length < 0)
            return {StompParseStatus::Error, 0, "invalid content-length"};
        if (length > maxFrameSize)
            return {StompParseStatus::Error, 0, "frame too large"};
        // Index where the closing NUL must be: a body that starts at 20 with length 5 fills 20 to
        // 24, and the NUL sits at 25. It must have arrived too, hence the >= below.
        nul = bodyStart + qsizetype(length);
        if (nul >= data.size())
            return needMore(data.size(), maxFrameSize);
        if (data[nul] != '\0')
            return {StompParseStatus::Error, 0, "body longer than content-length"};
    } else {
        nul = indexOfByte(data, bodyStart, '\0');
        if (nul < 0)
            return needMore(data.size(), maxFrameSize);
    }
    frame.body = data.sliced(bodyStart, nul - bodyStart);
    // The NUL counts as consumed; ends of line behind it are left for later calls, which read them
    // as heart-beats.
    return {StompParseStatus::Frame, nul + 1, nullptr};
}

QByteArray encodeStompFrame(QByteArrayView command, const StompHeaders &headers, QByteArrayView body,
                            StompVersion version)
{
    const bool escape = version != StompVersion::V1_0 && !isRawHeaderCommand(command);
    QByteArray out;
    out.reserve(command.size() + 64 * headers.size() + body.size() + 32);
    out.append(command).append('\n');
    for (const auto &[name, value] : headers) {
        if (escape)
            out.append(escapeStompHeader(name, version)).append(':').append(escapeStompHeader(value, version));
        else
            out.append(name).append(':').append(value);
        out.append('\n');
    }
    // Written after the caller's headers. Since header() takes the first of repeated names, a
    // content-length passed in `headers` would win over this one.
    if (!body.isEmpty())
        out.append("content-length:").append(QByteArray::number(body.size())).append('\n');
    out.append('\n').append(body).append('\0');
    return out;
}

bool parseStompHeartbeat(QByteArrayView value, qint64 &x, qint64 &y)
{
    const qsizetype comma = value.indexOf(',');
    if (comma < 0)
        return false;
    // Blanks around each number are accepted: "4000, 0" gives 4000 and 0. A malformed half is
    // stored as -1, so x and y may change even when the result is false.
    x = parseLength(value.first(comma).trimmed());
    y = parseLength(value.sliced(comma + 1).trimmed());
    return x >= 0 && y >= 0;
}

StompVersion stompVersionFromHeader(QByteArrayView value)
{
    if (value == QByteArrayView("1.2"))
        return StompVersion::V1_2;
    if (value == QByteArrayView("1.1"))
        return StompVersion::V1_1;
    // An absent or unknown version counts as 1.0, which turns header escapes off.
    return StompVersion::V1_0;
}
