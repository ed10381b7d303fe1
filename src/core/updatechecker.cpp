/*
 * Fetches the directory document, reads the version record in it and compares its latest version
 * with the installed one. The timer and outside callers both go through check(), whose reply
 * handler sets the result fields and then emits stateChanged; cardVisible() and forced() derive
 * from those fields what to show.
 */
#include "core/updatechecker.h"

#include "core/clock.h"
#include "core/directoryfetch.h"
#include "core/version.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcUpdateCheck, "UpdateCheck")

UpdateChecker::UpdateChecker(DirectoryFetch &fetch, const Clock &clock, int pollIntervalMs,
                             const QString &installedVersion, QObject *parent)
    : QObject(parent)
    , m_fetch(fetch)
    , m_clock(clock)
    , m_installed(installedVersion.isEmpty() ? Version::build() : installedVersion)
{
    m_poll.setInterval(pollIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, &UpdateChecker::check);
    m_poll.start();
    check();
}

bool UpdateChecker::cardVisible() const
{
    return m_updateAvailable && m_info && !m_info->forceUpdate && !m_dismissed;
}

// Leaves m_dismissed out, so dismiss() cannot hide a forced update.
bool UpdateChecker::forced() const
{
    return m_updateAvailable && m_info && m_info->forceUpdate;
}

void UpdateChecker::check()
{
    // A count instead of a flag because a poll and a recheck can overlap: with two requests out,
    // the first reply takes it from 2 to 1 and checking() stays true.
    ++m_pendingChecks;
    Q_EMIT stateChanged();

    QUrl url = m_fetch.directoryUrl();
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("t"), QString::number(m_clock.msecsSinceEpoch()));
    url.setQuery(query);

    m_fetch.get(url, this, [this](const FetchResult &result) {
        QString error = result.error;
        std::optional<VersionRecord> record;
        if (result.ok) {
            QJsonParseError parseError;
            const QJsonDocument doc = QJsonDocument::fromJson(result.body, &parseError);
            if (parseError.error != QJsonParseError::NoError)
                error = QStringLiteral("invalid JSON: %1").arg(parseError.errorString());
            else if (!doc.isObject())
                error = QStringLiteral("the document is not a JSON object");
            else
                record = VersionRecord::fromJson(doc.object());
        }
        if (!record) {
            // A failed or unreadable reply keeps the previous result, so an update found earlier
            // stays announced.
            qCWarning(lcUpdateCheck).noquote() << "Could not reach update server:" << error;
        } else if (!record->latestVersion.isEmpty() && Version::isNewer(record->latestVersion, m_installed)) {
            m_updateAvailable = true;
            m_info = record;
            // Undoes an earlier dismiss() even when the same version is found again.
            m_dismissed = false;
        } else {
            m_updateAvailable = false;
            m_info.reset();
        }
        --m_pendingChecks;
        Q_EMIT stateChanged();
    });
}

void UpdateChecker::dismiss()
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    Q_EMIT stateChanged();
}
