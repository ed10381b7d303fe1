/*
 * Builds the lists of segment codes that can be offered, describes single codes, and edits the
 * comma-separated text in which a policy keeps its allowed segments. contains() and switched()
 * both go through split(), so they work on whole trimmed codes and not on parts of the text. The
 * functions keep no state; a change comes back as a new text.
 */
#include "app/policies/policysegments.h"

namespace PolicySegments {

QStringList fromExchanges(const QStringList &exchanges)
{
    if (exchanges.isEmpty())
        return fallback();
    static const QStringList derivatives{QStringLiteral("NFO"), QStringLiteral("BFO"), QStringLiteral("MCX"),
                                         QStringLiteral("NCO"), QStringLiteral("CDS")};
    QStringList codes;
    for (const QString &exchange : exchanges) {
        // The upper-case copy serves the comparisons only: "nfo" is recognised but gives "nfo-FUT"
        // and "nfo-OPT".
        const QString upper = exchange.toUpper();
        if (upper == QLatin1String("CRYPTO"))
            continue;
        if (derivatives.contains(upper)) {
            codes.append(exchange + QStringLiteral("-FUT"));
            codes.append(exchange + QStringLiteral("-OPT"));
        } else {
            codes.append(exchange);
        }
    }
    // Added whether or not it was received: NSE, CRYPTO, NFO give NSE, NFO-FUT, NFO-OPT, CRYPTO.
    codes.append(QStringLiteral("CRYPTO"));
    return codes;
}

QStringList fallback()
{
    return {QStringLiteral("NSE"),     QStringLiteral("BSE"),     QStringLiteral("NFO-FUT"), QStringLiteral("NFO-OPT"),
            QStringLiteral("MCX-FUT"), QStringLiteral("MCX-OPT"), QStringLiteral("CRYPTO")};
}

QStringList marginsList()
{
    return {QStringLiteral("NSE"),     QStringLiteral("BSE"),     QStringLiteral("NFO-FUT"), QStringLiteral("NFO-OPT"),
            QStringLiteral("BFO-FUT"), QStringLiteral("BFO-OPT"), QStringLiteral("MCX-FUT"), QStringLiteral("MCX-OPT"),
            QStringLiteral("CDS-FUT"), QStringLiteral("CRYPTO")};
}

QString describe(const QString &code)
{
    const QString upper = code.toUpper();
    if (upper == QLatin1String("NSE"))
        return QStringLiteral("NSE cash equity");
    if (upper == QLatin1String("BSE"))
        return QStringLiteral("BSE cash equity");
    if (upper == QLatin1String("CRYPTO"))
        return QStringLiteral("Crypto pairs (BTC, ETH, SOL and others)");
    static const QList<std::pair<QLatin1StringView, QLatin1StringView>> markets{
        {QLatin1StringView("NFO"), QLatin1StringView("NSE equity")},
        {QLatin1StringView("BFO"), QLatin1StringView("BSE equity")},
        {QLatin1StringView("MCX"), QLatin1StringView("MCX commodity")},
        {QLatin1StringView("NCO"), QLatin1StringView("NSE commodity")},
        {QLatin1StringView("CDS"), QLatin1StringView("Currency")}};
    // Tries both suffixes for each market, so "mcx-opt" gives "MCX commodity options". A bare
    // "NFO" matches neither and gets an empty text.
    for (const auto &[exchange, market] : markets) {
        if (upper == QStringLiteral("%1-FUT").arg(exchange))
            return QString(market) + QStringLiteral(" futures");
        if (upper == QStringLiteral("%1-OPT").arg(exchange))
            return QString(market) + QStringLiteral(" options");
    }
    return {};
}

QStringList split(const QString &allowedSegments)
{
    QStringList codes;
    for (const QString &part : allowedSegments.split(QLatin1Char(','))) {
        const QString code = part.trimmed();
        // Splitting an empty text yields one empty part; dropping it makes the result an empty
        // list.
        if (!code.isEmpty())
            codes.append(code);
    }
    return codes;
}

// Whole codes are compared, case included: "NFO" is not found in "NFO-FUT", nor "nse" in "NSE".
bool contains(const QString &allowedSegments, const QString &code)
{
    return split(allowedSegments).contains(code);
}

QString switched(const QString &allowedSegments, const QString &code, bool on)
{
    QStringList codes = split(allowedSegments);
    // Removing first means a code is never listed twice, and clears duplicates already in the
    // text. A code that was on moves to the end, so callers that want its place kept must check
    // contains() first.
    codes.removeAll(code);
    if (on)
        codes.append(code);
    return codes.join(QLatin1Char(','));
}

} // namespace PolicySegments
