#pragma once

class BrokerContext;
class RestRouter;

/// Creating, changing and deleting roles (the role list and catalogue are read through AccountEndpoints).
namespace RoleEndpoints {
void install(RestRouter &router, BrokerContext &context);
}
