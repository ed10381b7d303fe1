#pragma once

class BrokerContext;
class RestRouter;

/// The risk desk: the open positions at risk within the caller's reach, and force close of one of them (an
/// immediate market exit, written to the audit journal and announced as live activity).
namespace RiskEndpoints {
void install(RestRouter &router, BrokerContext &context);
}
