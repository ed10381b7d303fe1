/*
 * Computes the margin a position ties up and the brokerage on a fill purely from its arguments,
 * trying margin settings from the most specific to the broadest and passing over those that are
 * not positive.
 */
#include "trading/marginrules.h"

#include <cmath>

namespace MarginRules {

double positionMargin(const TradingPolicy &policy, const Instrument &instrument, const QString &productType,
                      double netQuantity, double price)
{
    const double quantity = std::abs(netQuantity);
    if (quantity == 0)
        return 0;
    const bool intraday = productType == QLatin1String("MIS");
    // The floor of 1 avoids dividing by a zero lot size; 150 units in lots of 50 make 3.
    const double lots = quantity / qMax(1.0, instrument.lotSize);
    const double value = quantity * price;
    const QString segment = instrument.segmentCode();

    // Tests the signed quantity, since only sold options have this rate.
    if (instrument.isOption() && netQuantity < 0) {
        const bool mcx = instrument.exchange == QLatin1String("MCX");
        const double perLot = mcx ? (intraday ? policy.mcxOptionSellingMIS : policy.mcxOptionSellingNRML)
                                  : (intraday ? policy.nseOptionSellingMIS : policy.nseOptionSellingNRML);
        if (perLot > 0)
            return perLot * lots;
    }
    const double script =
        (intraday ? policy.scriptIntradayMargins : policy.scriptMargins).value(instrument.tradingSymbol, 0);
    if (script > 0)
        return script * lots;

    const double setting = (intraday ? policy.intradaySegmentMargins : policy.segmentMargins).value(segment, 0);
    if (policy.segmentMarginTypes.value(segment) == QLatin1String("FIXED") && setting > 0)
        return setting * lots;
    // The setting acts as leverage: a value of 100000 with 5 needs 20000, and without a setting
    // the full 100000.
    const double multiplier = setting > 0 ? setting : 1.0;
    return value / multiplier;
}

double brokerage(const TradingPolicy &policy, double quantity, double price)
{
    if (policy.brokerageValue <= 0)
        return 0;
    // For example, 0.03 percent of 100000 is 30.
    if (policy.brokerageType == QLatin1String("PERCENT"))
        return std::abs(quantity * price) * policy.brokerageValue / 100.0;
    return policy.brokerageValue;
}

} // namespace MarginRules
