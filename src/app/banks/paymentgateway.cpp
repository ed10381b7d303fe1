/*
 * Converts a gateway from the backend's JSON and back into a request body. The two directions are
 * not mirror images: reading keeps whatever type was sent, while writing knows only UPI and treats
 * every other type as BANK.
 */
#include "app/banks/paymentgateway.h"

#include "model/jsonreader.h"

#include <QJsonValue>

PaymentGateway PaymentGateway::fromJson(const QJsonObject &o)
{
    PaymentGateway g;
    g.id = JsonReader::optId(o.value(QLatin1String("id")));
    // isUpi() and isBank() compare exactly, so the type is brought to one spelling here: " upi "
    // becomes "UPI".
    g.type = JsonReader::toString(o.value(QLatin1String("type"))).trimmed().toUpper();
    g.accountHolderName = JsonReader::toString(o.value(QLatin1String("accountHolderName")));
    g.bankName = JsonReader::toString(o.value(QLatin1String("bankName")));
    g.accountNumber = JsonReader::toString(o.value(QLatin1String("accountNumber")));
    g.ifscCode = JsonReader::toString(o.value(QLatin1String("ifscCode")));
    g.upiId = JsonReader::toString(o.value(QLatin1String("upiId")));
    // The fallback is inactive, unlike the struct's own default, which makes a newly created
    // gateway active.
    g.active = JsonReader::toBool(o.value(QLatin1String("active")), false);
    return g;
}

QJsonObject PaymentGateway::saveBody() const
{
    const bool upi = isUpi();
    return QJsonObject{
        {QStringLiteral("type"), upi ? QStringLiteral("UPI") : QStringLiteral("BANK")},
        {QStringLiteral("accountHolderName"), accountHolderName},
        {QStringLiteral("bankName"), upi ? QStringLiteral("UPI") : bankName},
        {QStringLiteral("accountNumber"), upi ? QStringLiteral("0") : accountNumber},
        {QStringLiteral("ifscCode"), upi ? QStringLiteral("UPI0000000") : ifscCode},
        {QStringLiteral("upiId"), upi ? QJsonValue(upiId) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("active"), active},
    };
}
