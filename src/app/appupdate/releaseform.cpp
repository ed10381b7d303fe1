/*
 * Keeps the release form's typed texts and turns them into values that can be sent. Edits come in
 * through setText() and stay as raw text; record() converts the two codes with readCode() when a
 * record is needed, and firstInvalid() checks the same texts without changing them.
 */
#include "app/appupdate/releaseform.h"

#include <QUrl>

#include <algorithm>
#include <limits>

QString ReleaseForm::text(Field field) const
{
    switch (field) {
    case Field::LatestVersionCode:
        return latestVersionCode;
    case Field::MinVersion:
        return minVersion;
    case Field::MinVersionCode:
        return minVersionCode;
    case Field::StoreUrl:
        return storeUrl;
    case Field::UpdateMessage:
        return updateMessage;
    case Field::LatestVersion:
        break;
    }
    // LatestVersion leaves the switch by break, which also gives the function a return for a value
    // outside the enumerators.
    return latestVersion;
}

void ReleaseForm::setText(Field field, const QString &text)
{
    switch (field) {
    case Field::LatestVersionCode:
        latestVersionCode = text;
        return;
    case Field::MinVersion:
        minVersion = text;
        return;
    case Field::MinVersionCode:
        minVersionCode = text;
        return;
    case Field::StoreUrl:
        storeUrl = text;
        return;
    case Field::UpdateMessage:
        updateMessage = text;
        return;
    case Field::LatestVersion:
        break;
    }
    latestVersion = text;
}

int ReleaseForm::readCode(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    // One more than the int maximum, since the int minimum has the magnitude 2147483648. Capping
    // at each digit keeps value * 10 far inside qint64 however long the text is. "-2147483649"
    // stops at the limit and gives -2147483648; "3000000000" stops there too and the last min()
    // makes it 2147483647.
    constexpr qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i)
        value = std::min(limit, value * 10 + (text.at(i).unicode() - u'0'));
    if (negative)
        return int(-value);
    return int(std::min<qint64>(value, std::numeric_limits<int>::max()));
}

ReleaseRecord ReleaseForm::record() const
{
    ReleaseRecord r;
    r.latestVersion = latestVersion;
    r.latestVersionCode = readCode(latestVersionCode);
    r.minVersion = minVersion;
    r.minVersionCode = readCode(minVersionCode);
    r.storeUrl = storeUrl;
    r.updateMessage = updateMessage;
    r.forceUpdate = forceUpdate;
    r.active = true;
    return r;
}

bool ReleaseForm::isWebAddress(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
        !url.host().isEmpty();
}

std::optional<ReleaseForm::Field> ReleaseForm::firstInvalid() const
{
    for (Field f :
         {Field::LatestVersion, Field::LatestVersionCode, Field::MinVersion, Field::MinVersionCode, Field::StoreUrl}) {
        if (isRequired(f) && text(f).trimmed().isEmpty())
            return f;
    }
    if (!isWebAddress(storeUrl))
        return Field::StoreUrl;
    return std::nullopt;
}
