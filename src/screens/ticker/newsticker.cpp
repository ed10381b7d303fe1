/*
 * Polls the public notifications and keeps the latest list. The constructor and the timer both
 * call fetch, whose callback replaces the list, decides about the sound and then emits the
 * signals. Requests may overlap, so each carries a number that orders the answers. After a failure
 * the old list stays and the next timer tick tries again.
 */
#include "screens/ticker/newsticker.h"

#include "core/soundsink.h"
#include "model/jsonreader.h"
#include "net/rest/restclient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcNotificationTicker, "NotificationTicker")

NewsTicker::NewsTicker(RestClient &rest, SoundSink &sounds, int intervalMs, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_sounds(sounds)
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &NewsTicker::fetch);
    m_timer.start();
    fetch();
}

NewsTicker::~NewsTicker() = default;

QString NewsTicker::lineFor(const QStringList &contents)
{
    QStringList parts;
    parts.reserve(contents.size());
    for (const QString &content : contents)
        parts.append(QStringLiteral("Public News **** ") + content);
    return parts.join(QStringLiteral("  ****  "));
}

void NewsTicker::fetch()
{
    const quint64 request = ++m_request;
    m_rest.get("/public/notifications", this, [this, request](const RestResult &r) {
        // An answer older than the last one applied is dropped.
        if (request < m_applied)
            return;
        // Failures count too: once request 3 has answered, even with an error, a late answer to 2
        // is ignored.
        m_applied = request;
        if (!r.accepted()) {
            qCWarning(lcNotificationTicker).noquote() << "Failed to fetch notifications";
            Q_EMIT fetched(false);
            return;
        }
        const QJsonArray data = r.list();
        QStringList contents;
        contents.reserve(data.size());
        for (const QJsonValue &v : data)
            contents.append(JsonReader::toString(v.toObject().value(QLatin1String("content"))));
        const int n = int(contents.size());
        qCInfo(lcNotificationTicker).noquote() << QStringLiteral("Fetched %1 notifications").arg(n);
        // Only growth from a non-empty list plays: 0 to 5 is silent, 5 to 6 sounds, and 5 replaced
        // items stay silent.
        if (n > m_previousCount && m_previousCount != 0)
            m_sounds.play(SoundKey::Notification);
        // Stored before the signals go out, because the bar reads the list back through line() and
        // isEmpty().
        m_notifications = contents;
        m_previousCount = n;
        Q_EMIT notificationsChanged();
        Q_EMIT fetched(true);
    });
}
