#pragma once

#include "market/instrument.h"
#include "trading/tradingpolicy.h"

/// How a trading policy turns positions into margin and fills into brokerage.
namespace MarginRules {

/// Margin held by a position of `netQuantity` units (signed) valued at `price`:
/// short options with an option-selling rate use it per lot; then a per-symbol fixed margin per lot; then the
/// segment's FIXED rupees per lot or MULTIPLIER leverage (value / multiplier; absent or 0 counts as 1).
double positionMargin(const TradingPolicy &policy, const Instrument &instrument, const QString &productType,
                      double netQuantity, double price);

/// Brokerage of one fill: FLAT rupees per fill, or PERCENT of the fill's value.
double brokerage(const TradingPolicy &policy, double quantity, double price);

} // namespace MarginRules
