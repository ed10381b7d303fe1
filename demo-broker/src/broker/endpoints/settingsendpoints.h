#pragma once

class BrokerContext;
class RestRouter;

/// The broker's control desk: the settings map, the kill switch, the MIS square-off with its run log, bid/ask
/// snapshots and the public notifications of the news ticker. Every write is journalled.
namespace SettingsEndpoints {
void install(RestRouter &router, BrokerContext &context);
}
