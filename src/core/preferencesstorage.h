#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class JsonFileStore;

/// Synchronous string key/value storage for view preferences, in its own file, written at every change.
class PreferencesStorage : public QObject
{
    Q_OBJECT
public:
    /// `file` may be nullptr: values then live in memory for the run only.
    explicit PreferencesStorage(JsonFileStore *file, QObject *parent = nullptr);

    QString value(const QString &key) const; // empty when absent
    bool contains(const QString &key) const;
    void setValue(const QString &key, const QString &value);
    void remove(const QString &key);

Q_SIGNALS:
    void changed(const QString &key);

private:
    JsonFileStore *m_file;
    QHash<QString, QString> m_memory;
};
