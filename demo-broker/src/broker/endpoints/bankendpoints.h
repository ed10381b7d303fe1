#pragma once

class BrokerContext;
class RestRouter;

/// The staff's upkeep of the broker's payment gateways (bank accounts and UPI ids clients pay into): listing,
/// adding, changing, switching on or off and deleting them, each change written to the audit journal. Clients see
/// the active ones through GET /trader/funds/bank-details.
namespace BankEndpoints {
void install(RestRouter &router, BrokerContext &context);
}
