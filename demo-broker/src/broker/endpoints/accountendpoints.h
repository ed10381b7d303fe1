#pragma once

#include <QString>

class BrokerContext;
class RestRouter;
struct ClientAccount;
struct StaffUser;
struct Principal;
class JsonBody;

/// Client accounts, staff users and the role catalogue as the administration views reach them.
class AccountEndpoints
{
public:
    explicit AccountEndpoints(BrokerContext &context)
        : m_context(context)
    {
    }
    void install(RestRouter &router);

private:
    void installClients(RestRouter &router);
    void installStaff(RestRouter &router);
    void installCatalogues(RestRouter &router);

    /// Validated, then applied: no partial update happens when one field is wrong.
    void applyClientUpdate(ClientAccount &client, const JsonBody &body);
    void checkRolesGrantable(const Principal &principal, const QStringList &roles) const;
    std::optional<qint64> ownerFor(const Principal &principal, const JsonBody &body) const;

    BrokerContext &m_context;
};
