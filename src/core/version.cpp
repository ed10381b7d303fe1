/*
 * Compares two version texts part by part from the left, as numbers and not as text, so 1.10.0 is
 * newer than 1.9.0.
 */
#include "core/version.h"

#include <QList>

#include <optional>

#ifndef QUORVEX_VERSION
#define QUORVEX_VERSION "1.1.3"
#endif

namespace {

std::optional<quint64> numberAt(const QList<QStringView> &parts, int index)
{
    if (index >= parts.size())
        return std::nullopt;
    const QStringView part = parts.at(index);
    // Eighteen digits always fit in a quint64, so the conversion below cannot overflow.
    if (part.isEmpty() || part.size() > 18)
        return std::nullopt;
    for (const QChar c : part) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return part.toULongLong();
}

QList<QStringView> split(QStringView version)
{
    // One leading v goes, so v1.2.0 and 1.2.0 compare as equal.
    if (version.startsWith(u'v'))
        version = version.mid(1);
    return version.split(u'.');
}

} // namespace

QString Version::build()
{
    return QStringLiteral(QUORVEX_VERSION);
}

bool Version::isNewer(QStringView latest, QStringView installed)
{
    const QList<QStringView> l = split(latest);
    const QList<QStringView> i = split(installed);
    for (int index = 0; index < 3; ++index) {
        const std::optional<quint64> a = numberAt(l, index);
        const std::optional<quint64> b = numberAt(i, index);
        if (!a || !b)
            return false; // unreadable: counts as different and not greater
        // The first part that differs decides: 2.0.5 against 1.9.9 is settled by 2 over 1.
        if (*a != *b)
            return *a > *b;
    }
    return false;
}
