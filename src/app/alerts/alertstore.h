#pragma once

// The alert store lives for the run (the session monitor adds to it, the alert stack shows it):
//
//     auto alerts = std::make_unique<AlertStore>(clock);
//     alerts->addAlert(QStringLiteral("LOGIN"), QStringLiteral("dealer1 (DEALER)"), QStringLiteral("Logged in from 10.0.0.7"));       // gone after 5 s
//     alerts->addAlert(QStringLiteral("LOGOUT"), QStringLiteral("Session Terminated"), text, 10000);                     // gone after 10 s

#include "app/alerts/alert.h"

#include <QList>
#include <QObject>
#include <QSet>

#include <optional>

class Clock;

/// The alerts on screen, newest first; each one removes itself after its duration.
class AlertStore : public QObject
{
    Q_OBJECT
public:
    /// `defaultDurationMs` is how long an alert without its own duration stays.
    explicit AlertStore(const Clock &clock, int defaultDurationMs = Alert::kDefaultDurationMs,
                        QObject *parent = nullptr);

    const QList<Alert> &alerts() const { return m_alerts; }
    int defaultDurationMs() const { return m_defaultDurationMs; }
    /// How long the alert stays on screen, in ms.
    int durationOf(const Alert &alert) const { return alert.duration.value_or(m_defaultDurationMs); }
    /// Milliseconds since the alert was added (0 when the clock went back).
    qint64 ageOf(const Alert &alert) const;
    /// The alert with that id, or nullptr.
    const Alert *find(const QString &id) const;

    /// Adds an alert at the front unless one with the same title and message is already shown; either way the new
    /// id is removed after the duration. Returns the new id.
    QString addAlert(const QString &type, const QString &title, const QString &message,
                     std::optional<int> duration = std::nullopt);
    /// Removes the alert with that id at once (nothing when it is not there).
    void removeAlert(const QString &id);

Q_SIGNALS:
    void alertAdded(const Alert &alert);
    void alertRemoved(const QString &id);

private:
    QString newId() const;

    const Clock &m_clock;
    int m_defaultDurationMs;
    QList<Alert> m_alerts;
    /// Ids whose removal is still scheduled: a new alert never reuses one.
    QSet<QString> m_scheduled;
};
