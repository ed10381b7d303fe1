#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QTimer>

/// A JSON object kept in one file: get/set/remove of string keys, saved atomically, automatically soon after a change.
class JsonFileStore : public QObject
{
    Q_OBJECT
public:
    /// `autoSaveDelayMs` < 0 switches automatic saving off.
    explicit JsonFileStore(const QString &filePath, int autoSaveDelayMs = 200, QObject *parent = nullptr);
    ~JsonFileStore() override;

    /// Reads the file (a missing file is an empty store). A file that is not a JSON object is moved aside
    /// to "<name>.corrupt-<timestamp>" and the store starts empty. False only when the folder is unusable.
    bool open(QString *error = nullptr);
    bool isOpen() const { return m_open; }
    QString filePath() const { return m_filePath; }

    QJsonValue get(const QString &key) const;
    bool contains(const QString &key) const;
    void set(const QString &key, const QJsonValue &value);
    void remove(const QString &key);
    QJsonObject values() const { return m_values; }

    /// Writes the file now (temporary file, then rename). Returns false with `error` set on failure.
    bool save(QString *error = nullptr);
    bool hasUnsavedChanges() const { return m_dirty; }

Q_SIGNALS:
    void saveFailed(const QString &error);

private:
    void changed();

    QString m_filePath;
    QJsonObject m_values;
    QTimer m_autoSave;
    bool m_autoSaveEnabled = false;
    bool m_open = false;
    bool m_dirty = false;
};
