#pragma once

#include <QJsonArray>
#include <QString>

/// What the settlement of one account is asked to do.
struct SettlementTerms
{
    QString reference;   // "SET-1042": names the settlement in orders and ledger entries
    bool reopen = false; // OPEN_POSITIONS: every position closed is opened again at the same price
};

/// What the settlement of one account did.
struct SettlementOutcome
{
    double settledPnl = 0;  // the P&L of the positions closed, booked into the wallet
    double adjustment = 0;  // what the settlement moved into the wallet besides (credit covering a debit)
    double walletAfter = 0; // the wallet balance once everything is booked
    int positionsClosed = 0;
    int positionsReopened = 0;
    QJsonArray closedTrades; // the closed-trade records of the positions closed, oldest first
};
