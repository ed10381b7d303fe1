#pragma once

#include <QJsonObject>

class BrokerContext;
class RestRouter;

/// The broker's Kite Connect bridge as its administrators see it: the state of the Kite session and ticker stream,
/// the stored API key and secret (the secret is written only: never answered, journalled or logged) and the address
/// of the Kite login. `seed` is the seed's "kite" object (apiKey, apiSecret, apiStatus, websocketStatus, loginTime);
/// an empty one starts with nothing stored.
namespace KiteEndpoints {
void install(RestRouter &router, BrokerContext &context, const QJsonObject &seed);
}
