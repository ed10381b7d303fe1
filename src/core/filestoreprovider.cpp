/*
 * Hands out one shared JsonFileStore per file name and owns them all as child objects.
 */
#include "core/filestoreprovider.h"

#include "core/jsonfilestore.h"

#include <QDir>

FileStoreProvider::FileStoreProvider(const QString &dataDir, int autoSaveDelayMs, QObject *parent)
    : QObject(parent)
    , m_dataDir(dataDir)
    , m_autoSaveDelayMs(autoSaveDelayMs)
{
}

FileStoreProvider::~FileStoreProvider()
{
    // The stores are children, deleted only later by the QObject destructor, so they can still be
    // saved here.
    saveAll();
}

JsonFileStore *FileStoreProvider::open(const QString &name, QString *error)
{
    if (auto it = m_stores.constFind(name); it != m_stores.constEnd())
        return it.value();
    if (m_dataDir.isEmpty()) {
        if (error)
            *error = QStringLiteral("no data folder");
        return nullptr;
    }
    // Separators and a leading dot are refused, so names such as ../x or a/b cannot lead out of
    // the data folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.startsWith(QLatin1Char('.'))) {
        if (error)
            *error = QStringLiteral("invalid store name");
        return nullptr;
    }
    auto *store = new JsonFileStore(QDir(m_dataDir).filePath(name), m_autoSaveDelayMs, this);
    // A store that fails to open is not kept, so the next call for that name tries again.
    if (!store->open(error)) {
        delete store;
        return nullptr;
    }
    m_stores.insert(name, store);
    return store;
}

void FileStoreProvider::saveAll()
{
    for (JsonFileStore *store : std::as_const(m_stores)) {
        if (store->hasUnsavedChanges())
            store->save();
    }
}
