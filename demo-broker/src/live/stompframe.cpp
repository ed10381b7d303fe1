/*
 * Stores a STOMP frame's parts and turns them into wire bytes. serialize() asks escapesHeaders()
 * whether the command and version call for escaping and passes names and values through
 * escapeHeader() if so; the parser uses the same test before calling unescapeHeader(), which keeps
 * both directions in agreement.
 */
#include "live/stompframe.h"

// Names are compared byte for byte, so case matters. An empty value that is present is returned as
// empty, not replaced by the fallback.
QByteArray StompFrame::header(QByteArrayView name, const QByteArray &fallback) const
{
    for (const auto &h : headers) {
        if (h.first == name)
            return h.second;
    }
    return fallback;
}

bool StompFrame::hasHeader(QByteArrayView name) const
{
    for (const auto &h : headers) {
        if (h.first == name)
            return true;
    }
    return false;
}

bool StompFrame::escapesHeaders(QByteArrayView command, Version version)
{
    return version != Version::V1_0 && command != "CONNECT" && command != "CONNECTED" && command != "STOMP";
}

// Makes text fit on one header line: "a:b" becomes "a\cb". The backslash itself is escaped too,
// otherwise a literal "\c" would be read back as a colon.
QByteArray StompFrame::escapeHeader(QByteArrayView text, Version version)
{
    QByteArray out;
    out.reserve(text.size());
    for (char c : text) {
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
            if (version == Version::V1_2)
                out.append("\\r");
            else
                out.append(' '); // 1.1 has no escape for CR and a raw CR would end the line
            break;
        default:
            out.append(c);
        }
    }
    return out;
}

std::optional<QByteArray> StompFrame::unescapeHeader(QByteArrayView text, Version version)
{
    if (!text.contains('\\'))
        return text.toByteArray();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\') {
            out.append(c);
            continue;
        }
        // A backslash at the very end has nothing to escape and is an error. Going left to right
        // in one pass makes an escaped backslash followed by "n" come out as a backslash and an
        // "n", not as a line feed.
        if (++i >= text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\':
            out.append('\\');
            break;
        case 'n':
            out.append('\n');
            break;
        case 'c':
            out.append(':');
            break;
        case 'r':
            if (version != Version::V1_2)
                return std::nullopt;
            out.append('\r');
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

QByteArray StompFrame::serialize(Version version) const
{
    const bool escape = escapesHeaders(command, version);
    QByteArray out;
    // A rough guess of 64 bytes per header to avoid regrowth; longer headers still fit because the
    // array grows.
    out.reserve(command.size() + body.size() + 64 * (headers.size() + 1));
    out.append(command).append('\n');
    for (const auto &h : headers) {
        if (escape)
            out.append(escapeHeader(h.first, version)).append(':').append(escapeHeader(h.second, version));
        else
            out.append(h.first).append(':').append(h.second);
        out.append('\n');
    }
    // The blank line ends the headers even if there are none, and the NUL ends the frame even if
    // the body is empty.
    out.append('\n').append(body).append('\0');
    return out;
}
