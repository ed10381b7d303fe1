/*
 * Reduces a requested file name to its last path part, makes sure the target folder exists, then
 * tries numbered variants until one can be created as a new file. The outcome comes back as a
 * SavedFile whose ok flag is set only after the bytes are written, flushed and closed without
 * error. Otherwise its error text names the step that failed. The object holds nothing but the
 * folder path, so each save starts counting again at the plain name.
 */
#include "app/export/downloadsfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Bounds the search for a free name; a folder holding this many copies of one export is not a case to serve.
constexpr int kMaxAttempts = 10000;
} // namespace

DownloadsFolder::DownloadsFolder(QString directory)
    : m_directory(std::move(directory))
{
}

QString DownloadsFolder::baseName(const QString &fileName)
{
    // With no separator both searches give -1, so cut + 1 is 0 and the whole name stays; a
    // trailing separator leaves an empty name, which save() rejects.
    const qsizetype cut = qMax(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    const QString name = fileName.mid(cut + 1);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

QString DownloadsFolder::numberedName(const QString &fileName, int attempt)
{
    if (attempt <= 0)
        return fileName;
    // Only the last dot splits the name, and a dot in first place does not count: "a.tar.gz"
    // becomes "a.tar (1).gz", ".env" becomes ".env (1)".
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const bool hasSuffix = dot > 0;
    const QString stem = hasSuffix ? fileName.left(dot) : fileName;
    const QString suffix = hasSuffix ? fileName.mid(dot) : QString();
    return QStringLiteral("%1 (%2)%3").arg(stem).arg(attempt).arg(suffix);
}

SavedFile DownloadsFolder::save(const QString &fileName, const QByteArray &bytes) const
{
    SavedFile result;
    const QString name = baseName(fileName);
    if (name.isEmpty()) {
        result.error = QStringLiteral("Invalid file name");
        return result;
    }
    if (m_directory.isEmpty() || !QDir().mkpath(m_directory)) {
        result.error = QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(m_directory));
        return result;
    }
    const QDir dir(m_directory);
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        const QString candidate = numberedName(name, attempt);
        const QString path = dir.filePath(candidate);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // The open fails both for a taken name and for a real fault such as missing rights;
            // only the first is worth another number.
            if (QFileInfo::exists(path))
                continue; // taken: try the next number
            result.error =
                QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
            return result;
        }
        const bool written = file.write(bytes) == bytes.size() && file.flush();
        // Read before close(), which resets the device's error text.
        const QString writeError = file.errorString();
        file.close();
        if (!written || file.error() != QFileDevice::NoError) {
            file.remove();
            result.error = QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), writeError);
            return result;
        }
        result.ok = true;
        result.path = path;
        result.fileName = candidate;
        return result;
    }
    result.error = QStringLiteral("No free file name for %1").arg(name);
    return result;
}
