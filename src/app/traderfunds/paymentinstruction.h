#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

/// One of the broker's receiving accounts as a client is told to pay into it (bank account, UPI id or crypto
/// wallet), from GET /trader/funds/bank-details.
struct PaymentInstruction
{
    QString type; ///< "BANK", "UPI" or "CRYPTO"
    QString accountHolderName;
    QString bankName;
    QString accountNumber; ///< the wallet address for CRYPTO
    QString ifscCode;
    QString upiId;

    /// One labelled line of the instruction box.
    struct Line
    {
        QString label;
        QString value;
    };

    static PaymentInstruction fromJson(const QJsonObject &o);

    /// How the selector lists it: "{bankName} ({last four of accountNumber})" for a bank, else the UPI id.
    QString selectorLabel() const;
    /// The wallet address of a CRYPTO instruction: `accountNumber`, else `upiId`, else "Check Profile".
    QString cryptoAddress() const;
    /// "Payee", then "Bank", "A/C No", "IFSC" (BANK), "Address" (CRYPTO) or "UPI ID" (UPI).
    QList<Line> lines() const;
};
