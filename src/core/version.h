#pragma once

#include <QString>
#include <QStringView>

/// Version numbers of the terminal: the build's own and the comparison with a published one.
namespace Version {

/// The version of this build ("1.1.3"), the one the update check compares with.
QString build();

/// True when `latest` is newer than `installed`. Both are "major.minor.patch", each optionally preceded by one "v";
/// parts beyond the third are ignored. A missing or non-numeric part ends the comparison with "not newer".
bool isNewer(QStringView latest, QStringView installed);

} // namespace Version
