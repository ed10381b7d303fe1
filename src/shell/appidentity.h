/*
 * Gathers the program's fixed names, sizes and addresses; the version and directory address come
 * from macros that the build must define as string literals.
 */
#pragma once

#include <QSize>
#include <QString>

/// The identity compiled into the terminal.
namespace AppIdentity {
inline const QString productName = QStringLiteral("Quorvex");
inline const QString version = QStringLiteral(QUORVEX_VERSION);
// Application also names the data folder after this, so a changed value leads to a different
// folder.
inline const QString identifier = QStringLiteral("com.quorvex.desktop");
inline const QString windowLabel = QStringLiteral("main");
inline const QString windowTitle = QStringLiteral("Quorvex");
inline const QString documentTitle = QStringLiteral("Quorvex Desktop Terminal");
inline constexpr QSize windowSize(1280, 800);
inline const QString directoryUrl = QStringLiteral(QUORVEX_DIRECTORY_URL);
} // namespace AppIdentity
