/*
 * Turns the fields of a Session into the text of the Live Sessions table. Each function works from
 * its argument alone and keeps no state, so call order doesn't matter. The device text comes from
 * substring checks on the user agent, where the first match wins and wordAfter() supplies the
 * version number.
 */
#include "app/sessions/sessiontext.h"

#include "model/format.h"

namespace {

constexpr qsizetype kDeviceTextLength = 20;

/// The word after `marker` (ignoring case): the run of letters, digits, dots and underscores that follows it and
/// the blanks after it; empty when the marker is missing or nothing word-like follows.
QString wordAfter(const QString &text, QLatin1StringView marker)
{
    const qsizetype at = text.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    qsizetype i = at + marker.size();
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    const qsizetype start = i;
    while (i < text.size() && (text.at(i).isLetterOrNumber() || text.at(i) == u'.' || text.at(i) == u'_'))
        ++i;
    return text.mid(start, i - start);
}

QString joined(const QString &name, const QString &word)
{
    return word.isEmpty() ? name : name + u' ' + word;
}

} // namespace

namespace SessionText {

QString loginTime(const Session &session)
{
    return session.loginTime.isValid() ? Format::isoDateTime24(session.loginTime.toLocalTime()) : Format::missing();
}

QString type(const Session &session)
{
    return session.isClient() ? QStringLiteral("Client") : QStringLiteral("Dealer");
}

QString username(const Session &session)
{
    return session.username.toUpper();
}

QString userId(const Session &session)
{
    return u'#' + QString::number(session.userId);
}

QString ipAddress(const Session &session)
{
    return session.ipAddress.isEmpty() ? QStringLiteral("0.0.0.0") : session.ipAddress;
}

QString device(const QString &userAgent)
{
    if (userAgent.isEmpty())
        return QStringLiteral("Unknown");
    if (userAgent.contains(QLatin1String("android"), Qt::CaseInsensitive))
        return joined(QStringLiteral("Android"), wordAfter(userAgent, QLatin1String("android")));
    // Tablets share this branch, and an agent with neither "iphone os" nor "ipad os" in it gives
    // plain "iOS" with no version.
    if (userAgent.contains(QLatin1String("iphone"), Qt::CaseInsensitive) ||
        userAgent.contains(QLatin1String("ipad"), Qt::CaseInsensitive)) {
        QString version = wordAfter(userAgent, QLatin1String("iphone os"));
        if (version.isEmpty())
            version = wordAfter(userAgent, QLatin1String("ipad os"));
        // Agents write the version with underscores ("17_6").
        return joined(QStringLiteral("iOS"), version.replace(u'_', u'.'));
    }
    if (userAgent.contains(QLatin1String("windows"), Qt::CaseInsensitive))
        return QStringLiteral("Windows Desktop");
    if (userAgent.contains(QLatin1String("macintosh"), Qt::CaseInsensitive))
        return QStringLiteral("macOS");
    // A text of exactly 20 characters is returned whole; one of 21 becomes its first 20 plus the
    // dots, 23 in all.
    if (userAgent.size() > kDeviceTextLength)
        return userAgent.left(kDeviceTextLength) + QStringLiteral("...");
    return userAgent;
}

bool isPhone(const QString &userAgent)
{
    // "mobile" also catches handhelds that name none of the three systems.
    for (const char *word : {"android", "iphone", "ipad", "mobile"}) {
        if (userAgent.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace SessionText
