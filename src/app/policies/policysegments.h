#pragma once

#include <QString>
#include <QStringList>

/// The segment codes the policy editors offer, and the order-keeping list of switched-on segments.
namespace PolicySegments {

/// The Client Policies editor's list, from the exchange codes of GET /market/exchanges in the order received:
/// NFO, BFO, MCX, NCO and CDS (in any case) give "{code}-FUT" and "{code}-OPT" with the code as received, CRYPTO is
/// left for the end, every other code gives itself. An empty exchange list gives the fallback list.
QStringList fromExchanges(const QStringList &exchanges);
/// NSE, BSE, NFO-FUT, NFO-OPT, MCX-FUT, MCX-OPT, CRYPTO.
QStringList fallback();
/// The fixed list of the Dealer Configuration view's margins mode.
QStringList marginsList();

/// What a segment code stands for ("NSE cash equity", "MCX commodity options"); empty for a code it does not know.
QString describe(const QString &code);

/// The codes of an `allowedSegments` text, trimmed, empty entries dropped.
QStringList split(const QString &allowedSegments);
bool contains(const QString &allowedSegments, const QString &code);
/// Switching on appends the code at the end; switching off removes it. Other codes stay where they are.
QString switched(const QString &allowedSegments, const QString &code, bool on);

} // namespace PolicySegments
