/*
 * Classifies SockJS frames, decodes the JSON strings they carry and encodes outgoing messages.
 * parseSockJsFrame picks the kind from the first letter and leaves the JSON of data frames as a
 * view; a SockJsArrayReader can then walk such an array string by string. The reader funnels both
 * next() overloads through advance(), which keeps the position and the end and failure flags, and
 * differs only in the decoder: one copies into a buffer, the other overwrites the frame's own
 * bytes. Both decoders accept the same escapes, but only the in-place one leaves the position
 * alone on failure.
 */
#include "net/live/sockjsframe.h"

#include <array>
#include <cstring>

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

// Each digit shifts the value by four bits, so "00e9" gives 0xE9. Fails when fewer than four bytes
// remain or one is not a hex digit; in the second case `value` already holds the digits before it.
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

// Encodes a code point in one to four bytes: 0xE9 gives 0xC0 | 3 and 0x80 | 0x29, that is C3 A9.
// Surrogates are not checked here, so the caller must have combined or replaced them first.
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
    // The empty check above makes this slice valid; a one-letter frame gives an empty view.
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
        // A view into the caller's bytes, so it is usable only as long as the frame's buffer is.
        f.payload = rest;
        break;
    case 'm':
        f.type = SockJsFrameType::Message;
        f.payload = rest;
        break;
    // The type stays Invalid until the closing bracket has been seen, so each early return below
    // reports a malformed close frame as Invalid, with code and reason unset.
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
        // Six digits at most keep the code within 999999, so the int cannot overflow. A seventh
        // digit ends the loop and is then rejected, being neither a comma nor a bracket.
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
            // The decoder moves `pos` past the closing quote, so the scan goes on directly from
            // there.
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
    // Drops the old text but keeps the allocation, which clear() would release; the array reader
    // relies on this to reuse one buffer.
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
            // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed
            // and would pass for control characters.
            const uchar c = uchar(base[run]);
            if (c == '"' || c == '\\' || c < 0x20)
                break;
            ++run;
        }
        if (run > pos)
            out.append(base + pos, run - pos);
        pos = run;
        // The text ended before a closing quote.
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
            // `pos` stands on the "u", so the digits begin one further. Adding 4 afterwards leaves
            // it on the last digit, and the shared increment after the switch steps past that.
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

namespace {

// Bytes that end a plain run inside a JSON string: the quote, the backslash and control characters.
constexpr auto kStringSpecial = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[size_t(c)] = true;
    table['"'] = true;
    table['\\'] = true;
    return table;
}();

// Same encoding as appendUtf8, but through a raw pointer without a bounds check. The room comes
// from the escape just read: at least 6 bytes for up to 3 written, 12 for 4.
char *writeUtf8(char *out, uint cp)
{
    if (cp < 0x80) {
        *out++ = char(cp);
    } else if (cp < 0x800) {
        *out++ = char(0xC0 | (cp >> 6));
        *out++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = char(0xE0 | (cp >> 12));
        *out++ = char(0x80 | ((cp >> 6) & 0x3F));
        *out++ = char(0x80 | (cp & 0x3F));
    } else {
        *out++ = char(0xF0 | (cp >> 18));
        *out++ = char(0x80 | ((cp >> 12) & 0x3F));
        *out++ = char(0x80 | ((cp >> 6) & 0x3F));
        *out++ = char(0x80 | (cp & 0x3F));
    }
    return out;
}

} // namespace

// Sets `pos` and `length` only on success. A failure may come after part of the text has been
// overwritten, so the same bytes cannot be decoded again.
bool decodeJsonStringInPlace(char *data, qsizetype size, qsizetype &pos, qsizetype &length)
{
    if (pos >= size || data[pos] != '"')
        return false;
    // The output starts where the opening quote stood and never overtakes the input: every escape is longer
    // than what it stands for (\u0000 gives one byte, a surrogate pair of 12 gives 4).
    char *const start = data + pos;
    char *out = start;
    qsizetype in = pos + 1;
    const QByteArrayView view(data, size);
    while (in < size) {
        // Eight plain bytes at a time (no quote, backslash or control character): one load, one store.
        if (in + 8 <= size) {
            quint64 word;
            // memcpy because `data + in` may have any alignment.
            std::memcpy(&word, data + in, 8);
            constexpr quint64 ones = 0x0101010101010101ULL;
            constexpr quint64 highs = 0x8080808080808080ULL;
            // The XOR turns matching bytes into zero, and (x - 1) & ~x then sets the high bit: a
            // quote gives 0x00 and 0xFF, while "A" gives 0x63 and 0x62 & 0x9C = 0. The last term
            // does it for bytes below 0x20, and ~word keeps UTF-8 bytes from matching. A borrow
            // can mark a wrong byte only above a real match, so the test is exact for the word as
            // a whole.
            const quint64 quote = word ^ (ones * '"');
            const quint64 backslash = word ^ (ones * '\\');
            const quint64 special =
                ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | ((word - ones * 0x20) & ~word);
            if (!(special & highs)) {
                // The word was loaded in full before this store, and `out` is behind `in`, so only
                // bytes already read are overwritten.
                std::memcpy(out, &word, 8);
                out += 8;
                in += 8;
                continue;
            }
        }
        const uchar c = uchar(data[in]);
        if (!kStringSpecial[c]) {
            *out++ = char(c);
            ++in;
            continue;
        }
        if (c == '"') {
            pos = in + 1;
            length = out - start;
            return true;
        }
        // What remains here is a control character, which JSON forbids unescaped, or a backslash.
        // For the backslash the increment moves to the escape letter and fails if the text ends
        // there.
        if (c < 0x20 || ++in >= size)
            return false;
        switch (data[in]) {
        case '"':
            *out++ = '"';
            break;
        case '\\':
            *out++ = '\\';
            break;
        case '/':
            *out++ = '/';
            break;
        case 'b':
            *out++ = '\b';
            break;
        case 'f':
            *out++ = '\f';
            break;
        case 'n':
            *out++ = '\n';
            break;
        case 'r':
            *out++ = '\r';
            break;
        case 't':
            *out++ = '\t';
            break;
        case 'u': {
            uint cp;
            if (!readHex4(view, in + 1, cp))
                return false;
            in += 4;
            // As in decodeJsonString: a valid pair becomes one code point, and half a pair becomes
            // U+FFFD without consuming what follows.
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                uint low;
                if (in + 2 < size && data[in + 1] == '\\' && data[in + 2] == 'u' && readHex4(view, in + 3, low) &&
                    low >= 0xDC00 && low <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    in += 6;
                } else {
                    cp = 0xFFFD;
                }
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                cp = 0xFFFD;
            }
            out = writeUtf8(out, cp);
            break;
        }
        default:
            return false;
        }
        ++in;
    }
    return false;
}

SockJsArrayReader::SockJsArrayReader(QByteArrayView json)
    : m_json(json)
{
}

// Both members refer to the same bytes. Decoding changes them only behind the final m_pos, where
// the reader does not look again.
SockJsArrayReader::SockJsArrayReader(char *json, qsizetype size)
    : m_json(json, size)
    , m_writable(json)
{
}

void SockJsArrayReader::skipBlanks()
{
    while (m_pos < m_json.size() && isBlank(m_json[m_pos]))
        ++m_pos;
}

// Reads one string together with the separator after it. With ["a","b"] the first call stops at
// the second quote, the second call consumes the bracket and sets m_done but still returns true,
// and the third returns false without failure. A bad separator therefore fails the call for the
// string before it, even though that string was decoded.
template <typename Decode>
bool SockJsArrayReader::advance(Decode decode)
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
            // Only blanks may follow the closing bracket.
            m_failed = m_pos != m_json.size();
            return false;
        }
    }
    if (!decode()) {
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
        // Requiring a quote now makes ["a",] fail at the comma, and leaves m_pos on the next
        // string for the following call.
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

bool SockJsArrayReader::next(QByteArray &out)
{
    return advance([&] { return decodeJsonString(m_json, m_pos, out); });
}

bool SockJsArrayReader::next(QByteArrayView &out)
{
    // A read-only reader has no bytes to decode into. Setting the flag lets the caller's loop end
    // with failed() true instead of looking like a normal end.
    if (!m_writable) {
        m_failed = true;
        return false;
    }
    return advance([&] {
        // Kept because decoding moves m_pos; the decoded text begins where the opening quote
        // stood.
        const qsizetype start = m_pos;
        qsizetype length = 0;
        if (!decodeJsonStringInPlace(m_writable, m_json.size(), m_pos, length))
            return false;
        out = QByteArrayView(m_writable + start, length);
        return true;
    });
}

QByteArray encodeSockJsMessage(QByteArrayView message)
{
    static const char hex[] = "0123456789abcdef";
    QByteArray out;
    // Room for the brackets and quotes plus a few escapes; the array grows when more are needed.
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
