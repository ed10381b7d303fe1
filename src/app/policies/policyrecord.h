#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

/// A trading policy as its editors hold it: the Policy record's fields, with the numbers the form edits kept as the
/// text of their field ("" for an empty one), so that what the user typed is what saveBody() converts.
struct PolicyRecord
{
    std::optional<qint64> id; ///< none for a policy not yet stored
    QString name;
    QString description;
    QString brokerageType = QStringLiteral("FLAT"); ///< FLAT or PERCENT
    QString brokerageValue = QStringLiteral("0");
    QString maxOrderValue;    ///< "" = no limit
    QString dailyLossLimit;   ///< "" = no limit
    QString maxOpenPositions; ///< "" = no limit
    QString allowedSegments;  ///< comma-separated codes in the order they were switched on
    bool intradayAllowed = true;
    bool positionalAllowed = false;
    bool active = true;
    QString maintenanceMarginPercent; ///< "" or 0 = disabled
    QJsonObject segmentMargins;         ///< code -> NRML multiplier or rupees per lot
    QJsonObject intradaySegmentMargins; ///< code -> MIS multiplier or rupees per lot
    QJsonObject segmentMarginTypes;     ///< code -> "MULTIPLIER" (also when absent) or "FIXED"
    QJsonObject scriptMargins;          ///< trading symbol -> NRML rupees per lot
    QJsonObject scriptIntradayMargins;  ///< trading symbol -> MIS rupees per lot
    bool optionSellingAllowed = true;
    QString nseOptionSellingMIS;
    QString nseOptionSellingNRML;
    QString mcxOptionSellingMIS;
    QString mcxOptionSellingNRML;
    QString minHoldTimeSeconds = QStringLiteral("0");
    bool holdTimeApplyToLoss = true;
    bool enableNBP = true;
    QString deductionType = QStringLiteral("EQUITY_BASED"); ///< or BALANCE_BASED

    /// A stored policy; absent members take the defaults of a new one.
    static PolicyRecord fromJson(const QJsonObject &o);

    /// The body of POST /policies and PUT /policies/{id}: every field, the typed numbers converted (decimals,
    /// null for an empty limit or maintenance margin, 0 for an empty option-selling margin or hold time, integers
    /// for the position limit and the hold time), the maps as they stand.
    QJsonObject saveBody() const;

    bool isPercent() const { return brokerageType == QLatin1String("PERCENT"); }
    /// The number of segments with an NRML margin (the lists' "Segments" column).
    int segmentCount() const { return int(segmentMargins.size()); }
    /// The NRML margin of CRYPTO, if the policy has one.
    std::optional<double> cryptoMargin() const;

    /// The text a number field shows for a stored number: plain digits, no exponent, no trailing zeros.
    static QString numberText(double value);
    /// What a number field's text reads as: its leading decimal number (as a browser's parseFloat reads it),
    /// nullopt when there is none.
    static std::optional<double> readDecimal(const QString &text);
    /// The leading whole number of the text, nullopt when there is none.
    static std::optional<qint64> readInteger(const QString &text);
};
