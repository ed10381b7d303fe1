#pragma once

#include "model/symbol.h"

#include <QString>

/// The create dialog's form: the seven fields as typed, the enabled box, and maxQty following lot size and max lot.
struct ScriptForm
{
    QString tradingsymbol;
    QString exchange;
    QString lotSize = QStringLiteral("1");
    QString minLot = QStringLiteral("1");
    QString maxLot = QStringLiteral("10000");
    QString minQty = QStringLiteral("1");
    QString maxQty = QStringLiteral("1000000");
    bool active = true;

    /// The start values of a new script on `exchange`.
    static ScriptForm fresh(const QString &exchange);
    /// A copy of `symbol`: "_COPY" after its symbol, limits that are missing or 0 at their start values, enabled.
    static ScriptForm cloneOf(const Symbol &symbol);

    /// The symbol as typed, in capitals.
    void setSymbol(const QString &typed);
    /// Setting lot size or max lot sets maxQty to their product (text that is no number counting as 0).
    void setLotSize(const QString &text);
    void setMaxLot(const QString &text);

    /// A text's number; text that is no number counts as 0.
    static double numberOf(const QString &text);
    /// The body of POST /symbols.
    QJsonObject body() const;
};
