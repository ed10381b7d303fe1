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

QStringList split(const QString &allowedSegments)
{
    QStringList codes;
    for (const QString &part : allowedSegments.split(QLatin1Char(','))) {
        const QString code = part.trimmed();
        if (!code.isEmpty())
            codes.append(code);
    }
    return codes;
}

bool contains(const QString &allowedSegments, const QString &code)
{
    return split(allowedSegments).contains(code);
}

QString switched(const QString &allowedSegments, const QString &code, bool on)
{
    QStringList codes = split(allowedSegments);
    codes.removeAll(code);
    if (on)
        codes.append(code);
    return codes.join(QLatin1Char(','));
}

} // namespace PolicySegments
