#include "net/live/sockjsframe.h"

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool readHex4(QByteArrayView data, qsizetype pos, uint &value)
{
    if (pos + 4 > data.size())
        return false;
    value = 0;
    for (qsizetype i = 0; i < 4; ++i) {
        const int h = hexValue(data[pos + i]);
        if (h < 0)
            return false;
        value = (value << 4) | uint(h);
    }
    return true;
}

void appendUtf8(QByteArray &out, uint cp)
{
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

} // namespace

SockJsFrame parseSockJsFrame(QByteArrayView frame)
{
    SockJsFrame f;
    if (frame.isEmpty())
        return f;
    const QByteArrayView rest = frame.sliced(1);
    switch (frame[0]) {
    case 'o':
        f.type = SockJsFrameType::Open;
        break;
    case 'h':
        f.type = SockJsFrameType::Heartbeat;
        break;
    case 'a':
        f.type = SockJsFrameType::Messages;
        f.payload = rest;
        break;
    case 'm':
        f.type = SockJsFrameType::Message;
        f.payload = rest;
        break;
    case 'c': {
        // c[code,"reason"]
        qsizetype pos = 0;
        auto skip = [&] {
            while (pos < rest.size() && isBlank(rest[pos]))
                ++pos;
        };
        skip();
        if (pos >= rest.size() || rest[pos] != '[')
            return f;
        ++pos;
        skip();
        int code = 0;
        qsizetype digits = 0;
        while (pos < rest.size() && rest[pos] >= '0' && rest[pos] <= '9' && digits < 6) {
            code = code * 10 + (rest[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0)
            return f;
        skip();
        QByteArray reason;
        if (pos < rest.size() && rest[pos] == ',') {
            ++pos;
            skip();
            if (pos >= rest.size() || rest[pos] != '"' || !decodeJsonString(rest, pos, reason))
                return f;
            skip();
        }
        if (pos >= rest.size() || rest[pos] != ']')
            return f;
        f.type = SockJsFrameType::Close;
        f.closeCode = code;
        f.closeReason = reason;
        break;
    }
    default:
        break;
    }
    return f;
}

bool decodeJsonString(QByteArrayView data, qsizetype &pos, QByteArray &out)
{
    out.truncate(0);
    if (pos >= data.size() || data[pos] != '"')
        return false;
    ++pos;
    const char *const base = data.data();
    const qsizetype size = data.size();
    while (pos < size) {
        // Copy the plain run up to the next quote, backslash or control character in one go.
        qsizetype run = pos;
        while (run < size) {
            const uchar c = uchar(base[run]);
            if (c == '"' || c == '\\' || c < 0x20)
                break;
            ++run;
        }
        if (run > pos)
            out.append(base + pos, run - pos);
        pos = run;
        if (pos >= size)
            return false;
        const uchar c = uchar(base[pos]);
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c < 0x20)
            return false;
        // Backslash escape.
        if (++pos >= size)
            return false;
        switch (base[pos]) {
        case '"':
            out.append('"');
            break;
        case '\\':
            out.append('\\');
            break;
        case '/':
            out.append('/');
            break;
        case 'b':
            out.append('\b');
            break;
        case 'f':
            out.append('\f');
            break;
        case 'n':
            out.append('\n');
            break;
        case 'r':
            out.append('\r');
            break;
        case 't':
            out.append('\t');
            break;
        case 'u': {
            uint cp;
            if (!readHex4(data, pos + 1, cp))
                return false;
            pos += 4;
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                uint low;
                if (pos + 2 < size && base[pos + 1] == '\\' && base[pos + 2] == 'u' && readHex4(data, pos + 3, low) &&
                    low >= 0xDC00 && low <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    pos += 6;
                } else {
                    cp = 0xFFFD;
                }
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                cp = 0xFFFD;
            }
            appendUtf8(out, cp);
            break;
        }
        default:
            return false;
        }
        ++pos;
    }
    return false;
}

SockJsArrayReader::SockJsArrayReader(QByteArrayView json)
    : m_json(json)
{
}

void SockJsArrayReader::skipBlanks()
{
    while (m_pos < m_json.size() && isBlank(m_json[m_pos]))
        ++m_pos;
}

bool SockJsArrayReader::next(QByteArray &out)
{
    if (m_done || m_failed)
        return false;
    skipBlanks();
    if (!m_started) {
        if (m_pos >= m_json.size() || m_json[m_pos] != '[') {
            m_failed = true;
            return false;
        }
        ++m_pos;
        m_started = true;
        skipBlanks();
        if (m_pos < m_json.size() && m_json[m_pos] == ']') {
            ++m_pos;
            m_done = true;
            skipBlanks();
            m_failed = m_pos != m_json.size();
            return false;
        }
    }
    if (!decodeJsonString(m_json, m_pos, out)) {
        m_failed = true;
        return false;
    }
    skipBlanks();
    if (m_pos >= m_json.size()) {
        m_failed = true;
        return false;
    }
    if (m_json[m_pos] == ',') {
        ++m_pos;
        skipBlanks();
        if (m_pos >= m_json.size() || m_json[m_pos] != '"') {
            m_failed = true;
            return false;
        }
    } else if (m_json[m_pos] == ']') {
        ++m_pos;
        m_done = true;
        skipBlanks();
        if (m_pos != m_json.size()) {
            m_failed = true;
            return false;
        }
    } else {
        m_failed = true;
        return false;
    }
    return true;
}

QByteArray encodeSockJsMessage(QByteArrayView message)
{
    static const char hex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(message.size() + 16);
    out.append("[\"");
    for (char ch : message) {
        const uchar c = uchar(ch);
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (c < 0x20) {
                out.append("\\u00");
                out.append(hex[c >> 4]);
                out.append(hex[c & 0xF]);
            } else {
                out.append(ch);
            }
        }
    }
    out.append("\"]");
    return out;
}
