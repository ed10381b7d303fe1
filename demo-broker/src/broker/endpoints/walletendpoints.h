#pragma once

class BrokerContext;
class RestRouter;

/// The staff side of the clients' deposit and withdrawal requests: the pending queues within the caller's reach,
/// and approving (a deposit credits the wallet, a withdrawal debits it) or rejecting one, each announced on the
/// wallet topic and as live activity and written to the audit journal.
namespace WalletEndpoints {
void install(RestRouter &router, BrokerContext &context);
}
