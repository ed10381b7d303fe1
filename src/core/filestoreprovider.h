#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class JsonFileStore;

/// Opens named store files in the per-user data folder; repeated opens of one name give the same open store.
class FileStoreProvider : public QObject
{
    Q_OBJECT
public:
    /// An empty `dataDir` makes every open fail (no store available), which callers must survive.
    explicit FileStoreProvider(const QString &dataDir, int autoSaveDelayMs = 200, QObject *parent = nullptr);
    ~FileStoreProvider() override;

    /// The open store for `name` ("settings.json"), or nullptr with `error` set when it cannot be opened.
    JsonFileStore *open(const QString &name, QString *error = nullptr);
    QString dataDir() const { return m_dataDir; }
    /// Writes every store with unsaved changes (used when the program ends).
    void saveAll();

private:
    QString m_dataDir;
    int m_autoSaveDelayMs;
    QHash<QString, JsonFileStore *> m_stores;
};
