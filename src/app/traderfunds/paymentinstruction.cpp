/*
 * Turns one JSON row into a PaymentInstruction and derives the texts shown for it. Only the type
 * is normalised on reading, and the exact comparisons with "BANK", "UPI" and "CRYPTO" further down
 * depend on that.
 */
#include "app/traderfunds/paymentinstruction.h"

#include <QJsonValue>

namespace {
// Accepts a string or a number, so an account number sent as 1234 reads the same as "1234". A
// missing, null or boolean member gives an empty string.
QString text(const QJsonObject &o, const char *name)
{
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toInteger());
    return QString();
}
} // namespace

PaymentInstruction PaymentInstruction::fromJson(const QJsonObject &o)
{
    PaymentInstruction p;
    p.type = text(o, "type").trimmed().toUpper();
    p.accountHolderName = text(o, "accountHolderName");
    p.bankName = text(o, "bankName");
    p.accountNumber = text(o, "accountNumber");
    p.ifscCode = text(o, "ifscCode");
    p.upiId = text(o, "upiId");
    return p;
}

QString PaymentInstruction::selectorLabel() const
{
    // An account number shorter than four characters appears whole, since right(4) then returns
    // all of it.
    if (type == QLatin1String("BANK"))
        return QStringLiteral("%1 (%2)").arg(bankName, accountNumber.right(4));
    return upiId;
}

QString PaymentInstruction::cryptoAddress() const
{
    if (!accountNumber.isEmpty())
        return accountNumber;
    if (!upiId.isEmpty())
        return upiId;
    return QStringLiteral("Check Profile");
}

QList<PaymentInstruction::Line> PaymentInstruction::lines() const
{
    // The payee line comes first for every type; an unknown type gets nothing more.
    QList<Line> out{{QStringLiteral("Payee"), accountHolderName}};
    if (type == QLatin1String("BANK")) {
        out.append({QStringLiteral("Bank"), bankName});
        out.append({QStringLiteral("A/C No"), accountNumber});
        out.append({QStringLiteral("IFSC"), ifscCode});
    } else if (type == QLatin1String("CRYPTO")) {
        out.append({QStringLiteral("Address"), cryptoAddress()});
    } else if (type == QLatin1String("UPI")) {
        out.append({QStringLiteral("UPI ID"), upiId});
    }
    return out;
}
