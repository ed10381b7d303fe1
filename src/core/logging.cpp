/*
 * Routes Qt's log messages to stderr and, when a path is set, to a file. install registers
 * handler, which has formatLine mask and prefix each message and then appends the line to the
 * file. The path, size limit and previous handler are shared through file-level variables, which
 * install sets; uninstall restores the previous handler and clears the path.
 */
#include "core/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cstdio>

Q_LOGGING_CATEGORY(lcApp, "App")

namespace {

QString g_filePath;
qint64 g_maxBytes = 0;
QtMessageHandler g_previous = nullptr;

// Runs before each write, so the file can pass the limit by the length of one line. One old file
// is kept: the existing .1 is removed first, because QFile::rename does not overwrite.
void rotateIfNeeded()
{
    QFileInfo info(g_filePath);
    if (!info.exists() || info.size() < g_maxBytes)
        return;
    const QString old = g_filePath + QStringLiteral(".1");
    QFile::remove(old);
    QFile::rename(g_filePath, old);
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString line = Logging::formatLine(type, context.category, message);
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
    if (g_filePath.isEmpty())
        return;
    rotateIfNeeded();
    // Opened and closed for each message, so no handle is held when the file is renamed.
    QFile file(g_filePath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(bytes);
}

} // namespace

void Logging::install(const QString &filePath, qint64 maxFileBytes)
{
    g_filePath = filePath;
    g_maxBytes = maxFileBytes;
    if (!filePath.isEmpty())
        QDir().mkpath(QFileInfo(filePath).absolutePath());
    QtMessageHandler old = qInstallMessageHandler(handler);
    // A second install gets this very handler back as the old one. Storing it would make uninstall
    // put it back instead of the handler that was there before.
    if (old != handler)
        g_previous = old;
}

void Logging::uninstall()
{
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
    g_filePath.clear();
}

QString Logging::formatLine(QtMsgType type, const char *category, const QString &message)
{
    QString text = redact(message);
    const QLatin1String cat(category ? category : "default");
    QString prefix;
    if (cat != QLatin1String("default") && !cat.isEmpty())
        prefix = QLatin1Char('[') + cat + QStringLiteral("] ");
    switch (type) {
    case QtWarningMsg:
        return QStringLiteral("warning: ") + prefix + text;
    case QtCriticalMsg:
    case QtFatalMsg:
        return QStringLiteral("error: ") + prefix + text;
    default:
        return prefix + text;
    }
}

QString Logging::redact(const QString &text)
{
    // Defence in depth: nothing should pass secrets here, but if a body or header slips through, mask it.
    static const QRegularExpression bearer(QStringLiteral("(Bearer\\s+)[A-Za-z0-9._~+/=-]+"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression jwt(QStringLiteral("eyJ[A-Za-z0-9_-]{4,}\\.[A-Za-z0-9_-]{4,}\\.[A-Za-z0-9_-]*"));
    static const QRegularExpression password(
        QStringLiteral("(\"(?:password|passcode|pin|secret|token)\"\\s*:\\s*)\"(?:[^\"\\\\]|\\\\.)*\""),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    // Bearer abc becomes Bearer ***, and "pin": "12" becomes "pin": "***"; the first group keeps
    // the text before the secret.
    out.replace(bearer, QStringLiteral("\\1***"));
    out.replace(jwt, QStringLiteral("***"));
    out.replace(password, QStringLiteral("\\1\"***\""));
    return out;
}
