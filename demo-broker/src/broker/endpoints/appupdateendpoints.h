#pragma once

#include <QJsonArray>

class BrokerContext;
class RestRouter;

/// The broker's registry of terminal releases (which version is current, the oldest still allowed, where the
/// installer is downloaded, whether older versions are blocked): listing, publishing, switching a record in or out
/// of force and deleting it, each change written to the audit journal. `seed` holds the records the broker starts
/// with, newest first.
namespace AppUpdateEndpoints {
void install(RestRouter &router, BrokerContext &context, const QJsonArray &seed);
}
