#pragma once

#include <QPointer>
#include <QString>

class LiveChannel;

/// One listener registration in the live channel. Move-only; cancelling it, or destroying it, removes the
/// listener wherever it is at that moment (still queued, or registered). A default-constructed one is empty.
class LiveSubscription
{
public:
    LiveSubscription() = default;
    LiveSubscription(LiveSubscription &&other) noexcept;
    LiveSubscription &operator=(LiveSubscription &&other) noexcept;
    LiveSubscription(const LiveSubscription &) = delete;
    LiveSubscription &operator=(const LiveSubscription &) = delete;
    ~LiveSubscription();

    void cancel();
    /// The listener is still queued or registered.
    bool isActive() const;
    QString destination() const { return m_destination; }
    quint64 listenerId() const { return m_id; }

private:
    friend class LiveChannel;
    LiveSubscription(LiveChannel *service, QString destination, quint64 id);

    QPointer<LiveChannel> m_service;
    QString m_destination;
    quint64 m_id = 0;
};
