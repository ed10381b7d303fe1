#pragma once

#include <QByteArray>
#include <QString>

/// The outcome of DownloadsFolder::save(): the full path and the file name it got, or why it failed.
struct SavedFile
{
    bool ok = false;
    QString path;
    QString fileName;
    QString error;
};

/// Saves exports into the user's Downloads folder and never overwrites: "name.csv", then "name (1).csv",
/// "name (2).csv"...
class DownloadsFolder
{
public:
    /// The run passes QStandardPaths::DownloadLocation; tests a temporary folder.
    explicit DownloadsFolder(QString directory);

    QString directory() const { return m_directory; }

    /// Creates the folder if missing and writes the bytes to a new file. The file is opened with
    /// QIODevice::NewOnly, so a file that appears meanwhile is never overwritten; the file name is reduced to its
    /// base name (no path from outside may escape the folder). A failed write removes what was written.
    SavedFile save(const QString &fileName, const QByteArray &bytes) const;

    /// The name without any folder part ("/" or "\"); empty for "", "." and "..".
    static QString baseName(const QString &fileName);
    /// "name.csv" for attempt 0, "name (n).csv" for attempt n.
    static QString numberedName(const QString &fileName, int attempt);

private:
    QString m_directory;
};
