#pragma once

class BrokerContext;
class RestRouter;

/// Trading policies: the lists, their maintenance, and which clients trade under each. Every change reaches the
/// trading engine at once and is written to the audit journal.
namespace PolicyEndpoints {
void install(RestRouter &router, BrokerContext &context);
}
