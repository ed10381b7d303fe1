#pragma once

#include "net/live/stompframe.h"

#include <QByteArray>

#include <cstring>
#include <utility>

/// Incremental STOMP reader for one connection: bytes arrive in pieces of any size (a frame may be split
/// across transport messages, or several frames may share one), whole frames come out.
class StompDecoder
{
public:
    explicit StompDecoder(qsizetype maxFrameSize = kStompMaxFrameSize)
        : m_maxFrameSize(maxFrameSize)
    {
    }

    void setVersion(StompVersion version) { m_version = version; }
    StompVersion version() const { return m_version; }

    /// Feeds bytes. `onFrame(const StompFrameView &)` is called for each frame, `onHeartbeat()` for each end
    /// of line between frames; either returns false to stop at once (the connection went away).
    /// Returns false on a protocol error (see errorString()) or when a callback stopped the feed.
    template <typename OnFrame, typename OnHeartbeat>
    bool feed(QByteArrayView data, OnFrame &&onFrame, OnHeartbeat &&onHeartbeat)
    {
        if (!m_error.isEmpty())
            return false;
        if (m_buffer.isEmpty())
            return consume(data, onFrame, onHeartbeat);

        // Only bytes that bring a NUL can complete the pending frame: skip re-reading it until then.
        const bool mayComplete = std::memchr(data.data(), '\0', size_t(data.size())) != nullptr ||
            m_buffer.startsWith('\r') || m_buffer.startsWith('\n');
        m_buffer.append(data);
        if (!mayComplete) {
            if (m_buffer.size() > m_maxFrameSize + 1024)
                return fail("frame too large");
            return true;
        }
        const QByteArray pending = std::exchange(m_buffer, QByteArray());
        return consume(pending, onFrame, onHeartbeat);
    }

    void reset()
    {
        m_buffer.clear();
        m_error.clear();
        m_version = StompVersion::V1_2;
    }

    QByteArray errorString() const { return m_error; }
    qsizetype bufferedBytes() const { return m_buffer.size(); }

private:
    template <typename OnFrame, typename OnHeartbeat>
    bool consume(QByteArrayView data, OnFrame &onFrame, OnHeartbeat &onHeartbeat)
    {
        qsizetype pos = 0;
        while (pos < data.size()) {
            const StompParseResult r = parseStompFrame(data.sliced(pos), m_version, m_frame, m_maxFrameSize);
            switch (r.status) {
            case StompParseStatus::Frame:
                pos += r.consumed;
                if (!onFrame(std::as_const(m_frame)))
                    return false;
                break;
            case StompParseStatus::Heartbeat:
                pos += r.consumed;
                if (!onHeartbeat())
                    return false;
                break;
            case StompParseStatus::NeedMore:
                m_buffer.append(data.sliced(pos));
                return true;
            case StompParseStatus::Error:
                return fail(r.error);
            }
        }
        return true;
    }

    bool fail(const char *why)
    {
        m_error = why;
        m_buffer.clear();
        return false;
    }

    StompVersion m_version = StompVersion::V1_2;
    qsizetype m_maxFrameSize;
    QByteArray m_buffer;
    QByteArray m_error;
    StompFrameView m_frame;
};
