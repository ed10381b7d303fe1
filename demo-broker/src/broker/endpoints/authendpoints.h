#pragma once

class BrokerContext;
class RestRouter;

/// Sign-in and sign-out, the login sessions list and forced logouts, the public notifications.
class AuthEndpoints
{
public:
    explicit AuthEndpoints(BrokerContext &context)
        : m_context(context)
    {
    }
    void install(RestRouter &router);

private:
    BrokerContext &m_context;
};
