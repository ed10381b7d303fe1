#pragma once

#include <QLoggingCategory>

/// "[MarketWatch]" lines of the quote board.
Q_DECLARE_LOGGING_CATEGORY(lcMarketWatch)
