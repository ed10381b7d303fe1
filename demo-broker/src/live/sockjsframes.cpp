/*
 * Builds the SockJS text frames and decodes the JSON messages clients send. Every string put into
 * a frame passes through appendEscaped(), which sorts bytes by a 256-entry table built at compile
 * time and copies unremarkable stretches in one go. Only a few lead bytes need decoding to find
 * out whether their character must be escaped. Decoding the client's messages is left to Qt's JSON
 * parser.
 */
#include "live/sockjsframes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <array>

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

void appendUnicodeEscape(QByteArray &out, char32_t unit)
{
    const char buf[6] = {'\\',
                         'u',
                         hexDigits[(unit >> 12) & 0xf],
                         hexDigits[(unit >> 8) & 0xf],
                         hexDigits[(unit >> 4) & 0xf],
                         hexDigits[unit & 0xf]};
    out.append(buf, 6);
}

bool isSpecial(char32_t cp)
{
    return cp <= 0x1f || (cp >= 0x200c && cp <= 0x200f) || (cp >= 0x2028 && cp <= 0x202f) ||
        (cp >= 0x2060 && cp <= 0x206f) || (cp >= 0xfff0 && cp <= 0xffff) || (cp >= 0xd800 && cp <= 0xdfff);
}

// 0: copy as is; 1: short JSON escape; 2: \u escape; 3: multi-byte lead worth decoding.
constexpr std::array<quint8, 256> makeClasses()
{
    std::array<quint8, 256> t{};
    for (int i = 0; i < 0x20; ++i)
        t[i] = 2;
    t['\n'] = t['\r'] = t['\t'] = t['\b'] = t['\f'] = 1;
    t['"'] = t['\\'] = 1;
    // Of the three-byte leads only these can start a character isSpecial() accepts: 0xe2 covers
    // U+2000 to U+2FFF, 0xed U+D000 to U+DFFF and 0xef U+F000 to U+FFFF. A new range in
    // isSpecial() needs its lead byte added here, or it is never looked at.
    t[0xe2] = t[0xed] = t[0xef] = 3;
    for (int i = 0xf0; i <= 0xf4; ++i)
        t[i] = 3;
    return t;
}
constexpr auto classes = makeClasses();

} // namespace

namespace SockJsFrames {

void appendEscaped(QByteArray &out, QByteArrayView utf8)
{
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const qsizetype n = utf8.size();
    qsizetype runStart = 0;
    qsizetype i = 0;
    // Copies the bytes from runStart up to end that need no change. It does not move runStart, so
    // each caller sets that past the bytes it has replaced.
    auto flush = [&](qsizetype end) {
        if (end > runStart)
            out.append(reinterpret_cast<const char *>(p + runStart), end - runStart);
    };
    while (i < n) {
        const quint8 cls = classes[p[i]];
        if (cls == 0) {
            ++i;
            continue;
        }
        if (cls == 1) {
            flush(i);
            char esc = 0;
            switch (p[i]) {
            case '\n':
                esc = 'n';
                break;
            case '\r':
                esc = 'r';
                break;
            case '\t':
                esc = 't';
                break;
            case '\b':
                esc = 'b';
                break;
            case '\f':
                esc = 'f';
                break;
            default:
                esc = char(p[i]);
                break; // '"' and '\\'
            }
            out.append('\\').append(esc);
            runStart = ++i;
            continue;
        }
        if (cls == 2) {
            flush(i);
            appendUnicodeEscape(out, p[i]);
            runStart = ++i;
            continue;
        }
        // A multi-byte sequence that may encode a character SockJS clients want escaped.
        const int len = p[i] >= 0xf0 ? 4 : 3;
        // A sequence cut off by the end of the input stays in the current run and is copied
        // unchanged; reading on would pass the end of the buffer.
        if (i + len > n) {
            ++i;
            continue;
        }
        // The lead byte gives the top bits and each further byte six more: E2 80 A8 yields 0x2,
        // then 0x80, then 0x2028.
        char32_t cp = len == 4 ? (p[i] & 0x07) : (p[i] & 0x0f);
        bool valid = true;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xc0) != 0x80)
                valid = false;
            cp = (cp << 6) | (p[i + k] & 0x3f);
        }
        // Only the lead byte is skipped, so the bytes after it are classified on their own and a
        // quote among them is still escaped.
        if (!valid) {
            ++i;
            continue;
        }
        if (len == 4) {
            flush(i);
            // Splits into a surrogate pair: U+1F600 less 0x10000 is 0xf600, whose upper bits 0x3d
            // give d83d and whose lower ten bits 0x200 give de00.
            cp -= 0x10000;
            appendUnicodeEscape(out, 0xd800 + (cp >> 10));
            appendUnicodeEscape(out, 0xdc00 + (cp & 0x3ff));
            i += len;
            runStart = i;
        } else if (isSpecial(cp)) {
            flush(i);
            appendUnicodeEscape(out, cp);
            i += len;
            runStart = i;
        } else {
            i += len;
        }
    }
    flush(n);
}

QByteArray array(const QList<QByteArray> &messages)
{
    qsizetype size = 3;
    // An estimate to avoid regrowing: an eighth extra for escapes, plus two quotes and a comma.
    // The buffer still grows if a message needs more.
    for (const auto &m : messages)
        size += m.size() + m.size() / 8 + 3;
    QByteArray out;
    out.reserve(size);
    out.append("a[");
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (i > 0)
            out.append(',');
        out.append('"');
        appendEscaped(out, messages.at(i));
        out.append('"');
    }
    out.append(']');
    return out;
}

QByteArray array(QByteArrayView message)
{
    QByteArray out;
    out.reserve(message.size() + message.size() / 8 + 6);
    out.append("a[\"");
    appendEscaped(out, message);
    out.append("\"]");
    return out;
}

QByteArray close(int code, const QString &reason)
{
    QByteArray out = "c[" + QByteArray::number(code) + ",\"";
    appendEscaped(out, reason.toUtf8());
    out.append("\"]");
    return out;
}

bool decodeMessages(QByteArrayView json, QList<QByteArray> *messages)
{
    const QByteArray trimmed = json.trimmed().toByteArray();
    if (trimmed.isEmpty())
        return false;
    // A bare JSON string is wrapped so the document parser accepts it.
    const bool bare = trimmed.startsWith('"');
    // The text "x" with its quotes is parsed as ["x"], so both forms share the loop below.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bare ? "[" + trimmed + "]" : trimmed, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return false;
    const QJsonArray array = doc.array();
    for (const QJsonValue &v : array) {
        // Strings ahead of a non-string element have already been appended when this returns
        // false, so the list is only meaningful on true. An empty array returns true and appends
        // nothing.
        if (!v.isString())
            return false;
        messages->append(v.toString().toUtf8());
    }
    return true;
}

} // namespace SockJsFrames
