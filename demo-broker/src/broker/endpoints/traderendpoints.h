#pragma once

class BrokerContext;
class RestRouter;

/// The signed-in client's own account: profile, watchlist, funding requests, orders, positions and risk.
class TraderEndpoints
{
public:
    explicit TraderEndpoints(BrokerContext &context)
        : m_context(context)
    {
    }
    void install(RestRouter &router);

private:
    void installWatchlist(RestRouter &router);
    void installFunds(RestRouter &router);
    void installTrading(RestRouter &router);

    BrokerContext &m_context;
};
