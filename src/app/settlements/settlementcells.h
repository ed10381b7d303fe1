#pragma once

#include "app/settlements/settlementrecord.h"
#include "app/settlements/settlementrunmodel.h"
#include "app/settlements/tradearchiveentry.h"
#include "app/table/kittabletypes.h"

#include <QList>

/// The rows of the settlement tables as the views show them: the list, the details window's trades, the run's
/// preview and its results. Amounts have two decimals with Indian grouping.
namespace SettlementCells {

/// Two decimals, Indian grouping: 12,34,567.50.
QString amount(double value);

QList<KitColumn> listColumns();
KitRow listRow(const SettlementRecord &r);

QList<KitColumn> tradeColumns();
KitRow tradeRow(const TradeArchiveEntry &t);

QList<KitColumn> previewColumns();
KitRow previewRow(const SettlementRunModel::PreviewRow &p);

QList<KitColumn> resultColumns();
KitRow resultRow(const SettlementRecord &r);

} // namespace SettlementCells
