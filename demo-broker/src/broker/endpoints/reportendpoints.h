#pragma once

class BrokerContext;
class RestRouter;

/// The five reports of the back office (GET /reports/login, /money, /trade-book, /deleted, /users), each limited to
/// the caller's hierarchy and to the optional filters `dealerId` (a staff user within reach: that user's subtree),
/// `targetUsername` (one account; an unknown name gives an empty list) and `startDate` / `endDate` (UTC instants
/// such as 2025-12-01T18:30:00.000Z). Rows come newest first with IST wall times.
namespace ReportEndpoints {
void install(RestRouter &router, BrokerContext &context);
}
