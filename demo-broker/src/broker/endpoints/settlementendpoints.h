#pragma once

class BrokerContext;
class RestRouter;

/// Settlements: the lists per broker and per dealer, the trades each one locked, and the bulk run that settles
/// client accounts (positions closed or carried over, money booked, trades archived, an audit entry per client).
namespace SettlementEndpoints {
void install(RestRouter &router, BrokerContext &context);
}
