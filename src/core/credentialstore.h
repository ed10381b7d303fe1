#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

/// The operating system's credential store: secrets by entry name, all operations asynchronous.
class CredentialStore : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(bool ok, const QString &error)>;
    using ReadDone = std::function<void(std::optional<QString> secret, const QString &error)>;

    using QObject::QObject;

    /// False once the store has shown it cannot work on this machine (no backend); callers then keep
    /// secrets in memory only.
    virtual bool isAvailable() const = 0;
    virtual void write(const QString &entry, const QString &secret, Done done) = 0;
    /// A missing entry reads as nullopt with an empty error.
    virtual void read(const QString &entry, ReadDone done) = 0;
    /// Removing a missing entry succeeds.
    virtual void remove(const QString &entry, Done done) = 0;
};
