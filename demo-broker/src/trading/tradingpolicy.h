#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

/// The rule set a client trades under (the Policy record the staff editors maintain), as the engine applies it.
struct TradingPolicy
{
    qint64 id = 0;
    QString name;
    QString brokerageType = QStringLiteral("FLAT"); // FLAT: rupees per fill; PERCENT: per cent of the fill value
    double brokerageValue = 0;
    std::optional<double> maxOrderValue;
    std::optional<double> dailyLossLimit;
    std::optional<int> maxOpenPositions;
    QStringList allowedSegments;   // segment codes; empty allows none
    bool intradayAllowed = true;   // MIS
    bool positionalAllowed = true; // NRML (carried forward)
    bool active = true;
    std::optional<double> maintenanceMarginPercent; // liquidate when equity <= usedMargin * pct / 100
    QHash<QString, double> segmentMargins;          // NRML: leverage multiplier or rupees per lot
    QHash<QString, double> intradaySegmentMargins;  // MIS: same
    QHash<QString, QString> segmentMarginTypes;     // MULTIPLIER (default) or FIXED
    QHash<QString, double> scriptMargins;           // trading symbol -> NRML rupees per lot
    QHash<QString, double> scriptIntradayMargins;   // trading symbol -> MIS rupees per lot
    bool optionSellingAllowed = true;
    double nseOptionSellingMIS = 0;
    double nseOptionSellingNRML = 0;
    double mcxOptionSellingMIS = 0;
    double mcxOptionSellingNRML = 0;
    int minHoldTimeSeconds = 0;
    bool holdTimeApplyToLoss = true;
    bool enableNBP = true;
    QString deductionType = QStringLiteral("EQUITY_BASED"); // or BALANCE_BASED

    /// Reads a Policy record (numbers may come as numeric text; `allowedSegments` as comma-separated text or list).
    static TradingPolicy fromJson(const QJsonObject &json);
    /// The policy of an account that has none assigned: every segment, both products, no leverage.
    static TradingPolicy permissive();

    bool allowsSegment(const QString &segmentCode) const;
};
