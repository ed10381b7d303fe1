#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

/// One tradable script of the broker's table: a trading symbol on an exchange with its contract figures.
struct Instrument
{
    qint64 id = 0;              // row id in the script table
    qint64 instrumentToken = 0; // market-data token; the key of quotes and ticks
    QString tradingSymbol;      // e.g. RELIANCE, NIFTY26DECFUT, NIFTY26DEC24000CE, NIFTY26122224000CE
    QString name;               // plain name, e.g. "Reliance Industries" or "NIFTY"
    QString exchange;           // NSE, BSE, NFO, MCX, CDS
    QString segment;            // NSE, BSE, NFO-FUT, NFO-OPT, MCX-FUT, MCX-OPT, CDS-FUT, CDS-OPT
    QString instrumentType;     // EQ, FUT, CE, PE
    QString expiry;             // YYYY-MM-DD, empty for cash equities
    double strike = 0;
    double lotSize = 1;
    double tickSize = 0.05;
    double basePrice = 0; // the previous close the simulator starts from
    double minLot = 1;
    double maxLot = 100;
    // Order quantity limits as the script table sets them; unset: lotSize x minLot and lotSize x maxLot.
    std::optional<double> minQty;
    std::optional<double> maxQty;
    bool active = true;
    // A contract seeded relative to the day the broker starts: its expiry rule, which contract of that rule it is
    // (0: the nearest still trading) and its symbol with the date code open ("NIFTY{MONTH}FUT"). Empty rule: the
    // expiry and symbol are fixed as written.
    QString expiryRule;
    int series = 0;
    QString symbolPattern;

    bool isOption() const { return instrumentType == QLatin1String("CE") || instrumentType == QLatin1String("PE"); }
    bool isFuture() const { return instrumentType == QLatin1String("FUT"); }
    /// The trading-policy segment code this instrument trades under (NSE, NFO-FUT, MCX-OPT, ...).
    QString segmentCode() const;

    /// The Symbol record: id, instrumentToken, tradingsymbol, symbol, name, exchange, segment, instrumentType,
    /// expiry, strike, lotSize, tickSize, minLot, maxLot, minQty, maxQty, active, basePrice.
    QJsonObject toJson() const;
    /// Reads a record of instruments.json (also accepts `tradingSymbol`/`symbol` for the symbol and a token given
    /// as text). Returns an instrument with instrumentToken 0 when the record is unusable.
    static Instrument fromJson(const QJsonObject &json);
};
