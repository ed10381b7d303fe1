#pragma once

#include "app/history/historyitem.h"
#include "app/table/kittabletypes.h"

#include <QList>
#include <QStringList>

/// The cells of one journal row on screen (text, small second line, tone) and in the exports (plain numbers, 17
/// columns), for each kind of record.
namespace HistoryCells {

enum Column {
    SelectColumn,
    TimeColumn,
    ScriptColumn,
    IdColumn,
    HistColumn,
    TypeColumn,
    AmountColumn,
    PriceColumn,
    SlColumn,
    TpColumn,
    OpenTimeColumn,
    DurationColumn,
    ClosePriceColumn,
    CommissionColumn,
    OpenCommissionColumn,
    PnlColumn,
    TicketColumn,
    CommentColumn,
    ColumnCount
};

/// The table's columns with their starting widths in pixels; the date-time, id and quantity columns are wider
/// than the journal's classic layout so that the table font shows their whole text.
QList<KitColumn> columns();
/// The row's cells in column order; the select column is left blank (the view draws the box).
QList<KitCell> cells(const HistoryItem &item);

/// "Time", "Script", … "Comment": the 17 export columns.
QStringList exportHeader();
QStringList exportRow(const HistoryItem &item);

} // namespace HistoryCells
