/*
 * Stores text values in a JSON file, or in a hash when no file was given, and announces changes by
 * signal.
 */
#include "core/preferencesstorage.h"

#include "core/jsonfilestore.h"

PreferencesStorage::PreferencesStorage(JsonFileStore *file, QObject *parent)
    : QObject(parent)
    , m_file(file)
{
}

QString PreferencesStorage::value(const QString &key) const
{
    if (m_file)
        return m_file->get(key).toString();
    return m_memory.value(key);
}

bool PreferencesStorage::contains(const QString &key) const
{
    return m_file ? m_file->contains(key) : m_memory.contains(key);
}

void PreferencesStorage::setValue(const QString &key, const QString &value)
{
    if (m_file) {
        m_file->set(key, value);
        // Saved at once instead of waiting for the timer. The write and the signal happen even if
        // the value is unchanged.
        m_file->save();
    } else {
        m_memory.insert(key, value);
    }
    Q_EMIT changed(key);
}

void PreferencesStorage::remove(const QString &key)
{
    // An absent key causes neither a write nor a signal.
    if (!contains(key))
        return;
    if (m_file) {
        m_file->remove(key);
        m_file->save();
    } else {
        m_memory.remove(key);
    }
    Q_EMIT changed(key);
}
