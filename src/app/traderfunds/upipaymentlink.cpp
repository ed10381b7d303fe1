/*
 * Assembles the UPI link as plain text, adding the amount only when one was typed.
 */
#include "app/traderfunds/upipaymentlink.h"

#include <QUrl>

QString UpiPaymentLink::build(const QString &upiId, const QString &payeeName, const QString &amountText)
{
    QString link = QStringLiteral("upi://pay?pa=") + upiId + QStringLiteral("&pn=") + encodeComponent(payeeName) +
        QStringLiteral("&cu=INR");
    if (!amountText.isEmpty())
        link += QStringLiteral("&am=") + amountText;
    return link;
}

QString UpiPaymentLink::encodeComponent(const QString &text)
{
    // Letters, digits and - . _ ~ stay by default, so "A & B" becomes "A%20%26%20B".
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()")));
}
