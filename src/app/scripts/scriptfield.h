#pragma once

#include "model/symbol.h"

#include <QString>

#include <optional>

/// The fields of a script that the script grid edits in place, in the order Tab walks them, and how a typed text
/// becomes a value of one.
enum class ScriptField { TradingSymbol, LotSize, MinLot, MaxLot, MinQty, MaxQty, Active };

namespace ScriptFields {

/// The editable columns in Tab order (the status is flipped by its button, not typed).
inline constexpr ScriptField kEditable[] = {ScriptField::TradingSymbol, ScriptField::LotSize, ScriptField::MinLot,
                                            ScriptField::MaxLot,        ScriptField::MinQty,  ScriptField::MaxQty};

bool isNumeric(ScriptField field);
/// The record's member name, as sent.
QString key(ScriptField field);

/// What may be typed into a numeric cell: digits and the first decimal point; everything else is dropped.
QString numericText(const QString &typed);
/// The number of a text, nullopt when it is none ("", ".", "abc").
std::optional<double> number(const QString &text);
/// A limit as the editor holds it: empty when missing.
QString valueText(const std::optional<double> &value);

std::optional<double> value(const Symbol &symbol, ScriptField field);
/// The record with the field set from `text` (maxQty following lotSize and maxLot); nullopt when the text gives no
/// value: an empty symbol, or a numeric text that is no number. For `active`, "true" is true and anything else false.
std::optional<Symbol> withText(const Symbol &symbol, ScriptField field, const QString &text);

} // namespace ScriptFields
