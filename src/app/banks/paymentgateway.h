#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

/// One of the broker's receiving accounts as GET /admin/banks lists it: a bank account or a UPI id.
struct PaymentGateway
{
    std::optional<qint64> id; ///< absent for a gateway not stored yet
    QString type = QStringLiteral("BANK");
    QString accountHolderName;
    QString bankName;
    QString accountNumber;
    QString ifscCode;
    QString upiId; ///< empty when the backend sent null
    bool active = true;

    static PaymentGateway fromJson(const QJsonObject &o);
    bool isUpi() const { return type == QLatin1String("UPI"); }
    bool isBank() const { return type == QLatin1String("BANK"); }

    /// The body of POST and PUT: every field but `id`. A UPI gateway carries the fixed bank texts ("UPI", "0",
    /// "UPI0000000") and a bank account a null `upiId`, so that every stored gateway has all fields.
    QJsonObject saveBody() const;
};
