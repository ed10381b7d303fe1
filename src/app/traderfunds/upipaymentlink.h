#pragma once

#include <QString>

/// The UPI payment link a payment app opens from a QR code.
class UpiPaymentLink
{
public:
    /// "upi://pay?pa={upiId}&pn={payee, URL-encoded}&cu=INR", then "&am={amount as typed}" when an amount is given.
    static QString build(const QString &upiId, const QString &payeeName, const QString &amountText);
    /// Percent-encodes everything but letters, digits and - _ . ! ~ * ' ( ), as browsers encode a URI component.
    static QString encodeComponent(const QString &text);
};
