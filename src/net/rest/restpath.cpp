/*
 * Builds percent-encoded request paths, either from fixed text or from a pattern with numbered
 * values. Fixed text keeps its URL delimiters, while each value is encoded whole, so a slash in it
 * can't start a new segment. Failures are stored in m_error rather than thrown, and show when the
 * path is checked with isValid().
 */
#include "net/rest/restpath.h"

#include <QUrl>

#include <cmath>

namespace {

// Characters a fixed path written in code may carry as they are; anything else is percent-encoded.
const QByteArray kFixedPathKeep = QByteArrayLiteral("/?&=%:@!$'()*+,;~");

} // namespace

RestPath::RestPath(const char *fixed)
    : RestPath(QString::fromUtf8(fixed))
{
}

// '%' is among the kept characters, so an escape already in `fixed`, such as %20, is not encoded
// twice.
RestPath::RestPath(const QString &fixed)
    : m_encoded(QUrl::toPercentEncoding(fixed, kFixedPathKeep))
{
    if (!fixed.startsWith(QLatin1Char('/')))
        m_error = QStringLiteral("request path must start with '/': %1").arg(fixed);
}

QByteArray RestPath::encodeSegment(const QString &value)
{
    return QUrl::toPercentEncoding(value);
}

QString RestPath::segmentText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.007199254740992e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    return QString();
}

RestPath RestPath::build(QStringView pattern, const QStringList &values, const QList<bool> &usable)
{
    RestPath path;
    if (!pattern.startsWith(u'/')) {
        path.m_error = QStringLiteral("request path must start with '/': %1").arg(pattern);
        return path;
    }
    QByteArray out;
    QString fixedRun;
    auto flushFixed = [&] {
        out += QUrl::toPercentEncoding(fixedRun, kFixedPathKeep);
        fixedRun.clear();
    };
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // A '%' without a digit after it is ordinary fixed text.
        if (c != u'%' || i + 1 >= pattern.size() || !pattern.at(i + 1).isDigit()) {
            fixedRun += c;
            continue;
        }
        qsizetype j = i + 1;
        int n = 0;
        // Digits are taken greedily, so %10 means the tenth value, not the first followed by 0.
        // Stopping once n reaches 100 keeps it from overflowing.
        while (j < pattern.size() && pattern.at(j).isDigit() && n < 100)
            n = n * 10 + pattern.at(j++).digitValue();
        const int index = n - 1;
        if (index < 0 || index >= values.size()) {
            // The pattern holds markers like %1 itself; passing both texts to one arg() call keeps
            // those from being replaced too.
            path.m_error =
                QStringLiteral("request path %1 has no value for %%2").arg(pattern.toString(), QString::number(n));
            return path;
        }
        const QString value = values.at(index);
        // Dots are not percent-encoded, so "." or ".." would act as a step within the path, and an
        // empty value would leave its segment out.
        if (!usable.at(index) || value.isEmpty() || value == QLatin1String(".") || value == QLatin1String("..")) {
            path.m_error = QStringLiteral("request path %1 got an unusable value for %%2")
                               .arg(pattern.toString(), QString::number(n));
            return path;
        }
        // The fixed text gathered so far must go out before the value to keep the order:
        // "/risk/client/%1" with "a/b" gives "/risk/client/a%2Fb".
        flushFixed();
        out += encodeSegment(value);
        // The loop's own ++i then lands on the first character after the number.
        i = j - 1;
    }
    flushFixed();
    path.m_encoded = out;
    return path;
}
