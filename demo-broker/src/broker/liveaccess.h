#pragma once

#include "live/livegateway.h"

#include <QJsonObject>
#include <QString>

#include <optional>

class BrokerContext;
struct Principal;

/// Who receives what on the live channel, by the same permission codes and reach that guard the REST interface.
/// Broadcast topics go to the staff whose codes cover them; events about one account only to those who reach it.
class LiveAccess
{
public:
    explicit LiveAccess(const BrokerContext &context)
        : m_context(context)
    {
    }

    /// Asked when a connection subscribes (on top of the gateway's own rules).
    bool maySubscribe(const LivePrincipal &who, const QString &destination) const;
    /// Which subscribers receive this message on `destination`; an empty audience means all of them.
    LiveGateway::Audience audienceFor(const QString &destination, const QJsonObject &payload) const;

    /// The permission code a broadcast destination needs, or empty text when it needs none.
    static QString requiredCode(const QString &destination);

private:
    std::optional<Principal> principalOf(const LivePrincipal &who) const;

    const BrokerContext &m_context;
};
