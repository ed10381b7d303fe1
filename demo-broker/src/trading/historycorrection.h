#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

/// The three kinds of history record staff may correct or delete.
enum class HistoryKind { Order, Trade, Transaction };

/// The kind as messages name it: "Order", "Trade", "Ledger entry".
inline QString historyKindName(HistoryKind kind)
{
    switch (kind) {
    case HistoryKind::Order:
        return QStringLiteral("Order");
    case HistoryKind::Trade:
        return QStringLiteral("Trade");
    case HistoryKind::Transaction:
        return QStringLiteral("Ledger entry");
    }
    return {};
}

/// A staff correction of one history record; absent fields keep their value.
struct HistoryCorrection
{
    std::optional<double> quantity;  // units; for a ledger entry its amount
    std::optional<double> price;     // an order's price, a closed trade's entry price
    std::optional<double> exitPrice; // closed trades only
    std::optional<QString> side;     // BUY or SELL; for a ledger entry its type
    std::optional<double> brokerage;
    bool recomputeBrokerage = false; // brokerage sent as null: the client's policy decides
    std::optional<QString> description;
    QDateTime createdAt; // invalid: unchanged (a closed trade's open time)
};

/// One record a correction or deletion touched: the record as it is now and what changed, old to new.
struct HistoryChange
{
    qint64 clientId = 0;
    qint64 id = 0;
    QJsonObject record;
    QStringList changes;
};
