#pragma once

class BrokerContext;
class RestRouter;

/// The broker-wide position summaries: every open position within the caller's reach with the current price, and
/// the closed trades of the caller's reach whose close day (Indian time) lies in a range of days.
namespace SummaryEndpoints {
void install(RestRouter &router, BrokerContext &context);
}
