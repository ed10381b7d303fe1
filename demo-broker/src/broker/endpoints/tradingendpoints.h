#pragma once

class BrokerContext;
class RestRouter;

/// Staff trading for clients in their reach, the per-client reads, and the market data endpoints.
class TradingEndpoints
{
public:
    explicit TradingEndpoints(BrokerContext &context)
        : m_context(context)
    {
    }
    void install(RestRouter &router);

private:
    void installStaffOrders(RestRouter &router);
    void installClientReads(RestRouter &router);
    void installMarket(RestRouter &router);

    BrokerContext &m_context;
};
