/*
 * A move-only handle that ties one listener's lifetime to its owner: destruction, reassignment and
 * cancel() all go through LiveChannel::unsubscribe(), unless the channel is already gone.
 */
#include "net/live/livesubscription.h"

#include "net/live/livechannel.h"

LiveSubscription::LiveSubscription(LiveChannel *service, QString destination, quint64 id)
    : m_service(service)
    , m_destination(std::move(destination))
    , m_id(id)
{
}

LiveSubscription::LiveSubscription(LiveSubscription &&other) noexcept
    : m_service(std::move(other.m_service))
    , m_destination(std::move(other.m_destination))
    , m_id(other.m_id)
{
    other.m_service = nullptr;
    other.m_id = 0;
}

LiveSubscription &LiveSubscription::operator=(LiveSubscription &&other) noexcept
{
    if (this != &other) {
        // The old listener goes before its id is overwritten; afterwards nothing could remove it.
        cancel();
        m_service = std::move(other.m_service);
        m_destination = std::move(other.m_destination);
        m_id = other.m_id;
        other.m_service = nullptr;
        other.m_id = 0;
    }
    return *this;
}

LiveSubscription::~LiveSubscription()
{
    cancel();
}

void LiveSubscription::cancel()
{
    if (LiveChannel *service = m_service) {
        // Cleared before the call, so a nested or repeated cancel() does nothing.
        m_service = nullptr;
        service->unsubscribe(m_destination, m_id);
    }
    m_id = 0;
}

bool LiveSubscription::isActive() const
{
    return m_service && m_service->hasListener(m_destination, m_id);
}
