#pragma once

#include <QLoggingCategory>
#include <QString>

/// The diagnostic log: "[Tag] text" lines to stderr and to a size-capped file, with secrets masked.
class Logging
{
public:
    /// Installs the message handler. With an empty path only stderr is written.
    static void install(const QString &filePath = QString(), qint64 maxFileBytes = 2 * 1024 * 1024);
    static void uninstall();

    /// The line written for one message: "[Tag] text", or just the text for the default category.
    static QString formatLine(QtMsgType type, const char *category, const QString &message);

    /// Masks bearer tokens, signed tokens and password members wherever they appear in a text.
    static QString redact(const QString &text);
};

Q_DECLARE_LOGGING_CATEGORY(lcApp)
