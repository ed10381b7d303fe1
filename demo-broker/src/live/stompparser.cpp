/*
 * Buffers the bytes of one connection and cuts them into frames. append() adds data, and next() is
 * then called until it stops returning Frame. m_pos marks the start of unread data and passes a
 * frame only once that frame is complete, so an unfinished one is parsed again from its start
 * after more data arrives. An error is final: the buffer is dropped and later calls to next()
 * return Error.
 */
#include "live/stompparser.h"

StompParser::StompParser(qsizetype maxFrameBytes)
    : m_maxFrameBytes(maxFrameBytes)
{
}

void StompParser::append(QByteArrayView data)
{
    // Consumed bytes are removed only when they fill at least half the buffer: with 600 of 1000
    // read, 400 are moved. This avoids shifting the rest after every small frame.
    if (m_pos > 0 && m_pos >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    m_buffer.append(data.data(), data.size());
}

StompParser::Result StompParser::fail(const QString &text)
{
    // The stored text doubles as the error flag that next() tests, so it must not be empty.
    m_error = text;
    m_buffer.clear();
    m_pos = 0;
    return Result::Error;
}

StompParser::Result StompParser::next(StompFrame *frame)
{
    if (!m_error.isEmpty())
        return Result::Error;

    // Heart-beats: bare EOLs between frames.
    while (m_pos < m_buffer.size()) {
        const char c = m_buffer.at(m_pos);
        if (c == '\n') {
            ++m_pos;
        } else if (c == '\r' && m_pos + 1 < m_buffer.size() && m_buffer.at(m_pos + 1) == '\n') {
            m_pos += 2;
        } else if (c == '\r' && m_pos + 1 == m_buffer.size()) {
            // The CR may be the first half of a CRLF split between two chunks, so it stays unread
            // until the next byte is known.
            return Result::NeedMore;
        } else {
            break;
        }
    }
    if (m_pos >= m_buffer.size())
        return Result::NeedMore;

    const QByteArrayView data(m_buffer.constData() + m_pos, m_buffer.size() - m_pos);
    // Finds the line starting at `from`, without its LF and one preceding CR, and returns the
    // offset of the next line, or -1 if the LF has not arrived. Offsets count from the start of
    // this frame, not of the buffer.
    auto lineAt = [&](qsizetype from, QByteArrayView *line) -> qsizetype {
        const qsizetype nl = data.indexOf('\n', from);
        if (nl < 0)
            return -1;
        qsizetype end = nl;
        if (end > from && data.at(end - 1) == '\r')
            --end;
        *line = data.sliced(from, end - from);
        return nl + 1;
    };

    StompFrame result;
    QByteArrayView line;
    qsizetype cursor = lineAt(0, &line);
    if (cursor < 0)
        return data.size() > m_maxFrameBytes ? fail(QStringLiteral("Frame too large")) : Result::NeedMore;
    result.command = line.toByteArray();
    if (result.command.isEmpty())
        return fail(QStringLiteral("Missing command"));

    const bool unescape = StompFrame::escapesHeaders(result.command, m_version);
    for (;;) {
        const qsizetype nextCursor = lineAt(cursor, &line);
        if (nextCursor < 0)
            return data.size() > m_maxFrameBytes ? fail(QStringLiteral("Frame too large")) : Result::NeedMore;
        cursor = nextCursor;
        if (line.isEmpty())
            break;
        const qsizetype colon = line.indexOf(':');
        // Rejects a line without a colon (-1) and one with an empty name (0). Only the first colon
        // separates, so "a:b:c" is name "a" with value "b:c".
        if (colon <= 0)
            return fail(QStringLiteral("Malformed header line"));
        if (unescape) {
            auto name = StompFrame::unescapeHeader(line.first(colon), m_version);
            auto value = StompFrame::unescapeHeader(line.sliced(colon + 1), m_version);
            if (!name || !value)
                return fail(QStringLiteral("Undefined escape sequence in header"));
            result.headers.append({*name, *value});
        } else {
            result.headers.append({line.first(colon).toByteArray(), line.sliced(colon + 1).toByteArray()});
        }
    }

    qsizetype bodyEnd = -1;
    if (result.hasHeader("content-length")) {
        bool ok = false;
        const qlonglong length = result.header("content-length").trimmed().toLongLong(&ok);
        if (!ok || length < 0)
            return fail(QStringLiteral("Invalid content-length"));
        // Checked before waiting for the body, so an oversized announcement fails at once and the
        // additions below stay small.
        if (length > m_maxFrameBytes)
            return fail(QStringLiteral("Frame too large"));
        // The extra byte is the NUL: with the body at offset 40 and a length of 5, 46 bytes are
        // needed and the NUL sits at 45.
        if (data.size() < cursor + length + 1)
            return Result::NeedMore;
        bodyEnd = cursor + length;
        if (data.at(bodyEnd) != '\0')
            return fail(QStringLiteral("Frame body longer than its content-length"));
    } else {
        // Without a content-length the first NUL ends the body, so such a body cannot contain one.
        bodyEnd = data.indexOf('\0', cursor);
        if (bodyEnd < 0)
            return data.size() > m_maxFrameBytes ? fail(QStringLiteral("Frame too large")) : Result::NeedMore;
    }
    // bodyEnd counts from the command, so the limit covers command, headers and body together,
    // also for a frame that arrived whole.
    if (bodyEnd > m_maxFrameBytes)
        return fail(QStringLiteral("Frame too large"));
    // Copied out, because the view points into m_buffer, which later calls change.
    result.body = data.sliced(cursor, bodyEnd - cursor).toByteArray();
    m_pos += bodyEnd + 1;
    *frame = std::move(result);
    return Result::Frame;
}
