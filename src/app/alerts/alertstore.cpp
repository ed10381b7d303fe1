/*
 * Holds the short-lived alerts, newest first, and announces each change of the list by a signal.
 * Adding an alert also starts a one-shot timer that ends in removeAlert, the same path a manual
 * removal takes.
 */
#include "app/alerts/alertstore.h"

#include "core/clock.h"

#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>

AlertStore::AlertStore(const Clock &clock, int defaultDurationMs, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_defaultDurationMs(defaultDurationMs)
{
}

qint64 AlertStore::ageOf(const Alert &alert) const
{
    return std::max<qint64>(0, m_clock.msecsSinceEpoch() - alert.timestamp);
}

const Alert *AlertStore::find(const QString &id) const
{
    for (const Alert &a : m_alerts) {
        if (a.id == id)
            return &a;
    }
    return nullptr;
}

QString AlertStore::newId() const
{
    static constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString id;
    // Checks against the scheduled ids and not the list, because an alert removed early still has
    // its timer running, and that timer must not hit a newer alert.
    do {
        id.clear();
        for (int i = 0; i < 7; ++i)
            id.append(QLatin1Char(kAlphabet[QRandomGenerator::global()->bounded(36)]));
    } while (m_scheduled.contains(id));
    return id;
}

QString AlertStore::addAlert(const QString &type, const QString &title, const QString &message,
                             std::optional<int> duration)
{
    Alert alert;
    alert.id = newId();
    alert.timestamp = m_clock.msecsSinceEpoch();
    alert.type = type;
    alert.title = title;
    alert.message = message;
    alert.duration = duration;

    // A repeat leaves the shown card and its timer alone: with 5000 ms, the same alert added at 0
    // s and 3 s still disappears at 5 s. The id returned for the repeat is never in the list.
    const bool shown = std::any_of(m_alerts.cbegin(), m_alerts.cend(),
                                   [&](const Alert &a) { return a.title == title && a.message == message; });

    const QString id = alert.id;
    m_scheduled.insert(id);
    // A negative duration counts as 0. With the store as context object, the timer's call is
    // dropped if the store is destroyed first.
    QTimer::singleShot(std::max(0, durationOf(alert)), this, [this, id] {
        m_scheduled.remove(id);
        removeAlert(id);
    });

    if (!shown) {
        m_alerts.prepend(alert);
        Q_EMIT alertAdded(alert);
    }
    return id;
}

void AlertStore::removeAlert(const QString &id)
{
    for (qsizetype i = 0; i < m_alerts.size(); ++i) {
        if (m_alerts[i].id == id) {
            m_alerts.removeAt(i);
            Q_EMIT alertRemoved(id);
            return;
        }
    }
}
