#pragma once

#include "trading/historycorrection.h"

class BrokerContext;
class JsonBody;
class RestRouter;
struct RequestContext;

/// Staff corrections and deletions of a client's history, and the audit journal that records them.
class HistoryEndpoints
{
public:
    explicit HistoryEndpoints(BrokerContext &context)
        : m_context(context)
    {
    }
    void install(RestRouter &router);

private:
    void installCorrections(RestRouter &router);
    void installAudit(RestRouter &router);
    /// The owner of the record, when the caller reaches it (404 otherwise).
    qint64 reachableOwner(const RequestContext &request, HistoryKind kind, qint64 id) const;
    static HistoryCorrection readCorrection(const JsonBody &body);

    BrokerContext &m_context;
};
