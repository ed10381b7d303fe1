#pragma once

class BrokerContext;
class RestRouter;

/// The staff's upkeep of the broker's script table: pages of scripts by search, exchange and status (expired meaning
/// an expiry before the broker's today), adding, changing and deleting them one by one or in bulk, and deactivating
/// every expired one. Reading needs SYMBOL_READ, every change SYMBOL_MANAGE and leaves an audit entry; a bad request
/// changes nothing.
namespace ScriptEndpoints {
void install(RestRouter &router, BrokerContext &context);
}
