/*
 * Keeps a JSON object in memory and mirrors it to one file. open fills the object, set and remove
 * change it, and each real change marks it dirty and restarts a timer whose timeout calls save.
 * The destructor saves whatever is still dirty. open has to come first: without it the destructor
 * writes nothing, and a save would replace the file with values that never included its old
 * content.
 */
#include "core/jsonfilestore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcStore, "Store")

JsonFileStore::JsonFileStore(const QString &filePath, int autoSaveDelayMs, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
{
    m_autoSave.setSingleShot(true);
    m_autoSaveEnabled = autoSaveDelayMs >= 0;
    if (m_autoSaveEnabled) {
        m_autoSave.setInterval(autoSaveDelayMs);
        connect(&m_autoSave, &QTimer::timeout, this, [this] { save(); });
    }
}

JsonFileStore::~JsonFileStore()
{
    // Nothing that was set may be lost because the program ended before the automatic save.
    if (m_open && m_dirty)
        save();
}

bool JsonFileStore::open(QString *error)
{
    if (m_open)
        return true;
    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create folder %1").arg(info.absolutePath());
        return false;
    }
    QFile file(m_filePath);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = file.errorString();
            return false;
        }
        const QByteArray bytes = file.readAll();
        file.close();
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
        if (doc.isObject()) {
            // A blank file matches neither branch: the store starts empty and nothing is moved
            // aside.
            m_values = doc.object();
        } else if (!bytes.trimmed().isEmpty()) {
            // Keep the unreadable file for inspection and start afresh rather than refuse to run.
            const QString aside = m_filePath + QStringLiteral(".corrupt-") +
                QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
            QFile::remove(aside);
            QFile::rename(m_filePath, aside);
            qCWarning(lcStore) << "File" << m_filePath << "is not a JSON object (" << parseError.errorString()
                               << "); kept as" << aside << "and starting empty";
        }
    }
    m_open = true;
    return true;
}

QJsonValue JsonFileStore::get(const QString &key) const
{
    return m_values.value(key);
}

bool JsonFileStore::contains(const QString &key) const
{
    return m_values.contains(key);
}

void JsonFileStore::set(const QString &key, const QJsonValue &value)
{
    // Setting an equal value neither marks the store dirty nor restarts the timer.
    if (m_values.value(key) == value && m_values.contains(key))
        return;
    m_values.insert(key, value);
    changed();
}

void JsonFileStore::remove(const QString &key)
{
    if (!m_values.contains(key))
        return;
    m_values.remove(key);
    changed();
}

void JsonFileStore::changed()
{
    m_dirty = true;
    // Starting a running timer restarts it, so changes are gathered into one write: with a 200 ms
    // delay, changes at 0 and 150 ms are saved together at 350 ms.
    if (m_autoSaveEnabled)
        m_autoSave.start();
}

bool JsonFileStore::save(QString *error)
{
    // This write covers all changes so far, so a pending automatic save is no longer needed.
    m_autoSave.stop();
    QSaveFile file(m_filePath);
    QString why;
    if (!file.open(QIODevice::WriteOnly)) {
        why = file.errorString();
    } else {
        file.write(QJsonDocument(m_values).toJson(QJsonDocument::Indented));
        // commit also reports errors of the earlier write, and on failure the old file keeps its
        // content.
        if (!file.commit())
            why = file.errorString();
    }
    if (!why.isEmpty()) {
        qCWarning(lcStore) << "Could not write" << m_filePath << ":" << why;
        if (error)
            *error = why;
        Q_EMIT saveFailed(why);
        return false;
    }
    // Reached only on success. After a failure the store stays dirty, so a later save or the
    // destructor writes the values again.
    m_dirty = false;
    return true;
}
