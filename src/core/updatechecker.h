#pragma once

#include "core/broker.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class Clock;
class DirectoryFetch;

/// Compares the directory's version record with this build's version: once at creation, then on a poll.
class UpdateChecker : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 30 * 60 * 1000;

    /// Starts the poll: a check at once, then one every `pollIntervalMs` for as long as the checker exists.
    /// `installedVersion` empty means this build's version.
    UpdateChecker(DirectoryFetch &fetch, const Clock &clock, int pollIntervalMs = kPollIntervalMs,
                  const QString &installedVersion = QString(), QObject *parent = nullptr);

    bool updateAvailable() const { return m_updateAvailable; }
    /// The version record of the last check that found a newer version; nullopt otherwise.
    std::optional<VersionRecord> info() const { return m_info; }
    bool checking() const { return m_pendingChecks > 0; }
    bool dismissed() const { return m_dismissed; }
    QString installedVersion() const { return m_installed; }
    /// True when the update card should show: an optional newer version not dismissed.
    bool cardVisible() const;
    /// True when the forced-update screen should show.
    bool forced() const;

    /// One version check. The directory address gets "t=" and the current time in milliseconds so that no
    /// cache answers.
    void check();
    void recheck() { check(); }
    /// Hides the update card until a later check finds a newer version again.
    void dismiss();

Q_SIGNALS:
    /// Any of updateAvailable, info, checking or dismissed changed.
    void stateChanged();

private:
    DirectoryFetch &m_fetch;
    const Clock &m_clock;
    QString m_installed;
    QTimer m_poll;
    bool m_updateAvailable = false;
    std::optional<VersionRecord> m_info;
    int m_pendingChecks = 0;
    bool m_dismissed = false;
};
