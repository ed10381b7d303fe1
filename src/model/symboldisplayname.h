#pragma once

#include <QString>
#include <QStringView>

/// The text by which a trading symbol is shown to people: monthly futures as "CRUDEOIL DEC", weekly options as
/// "NIFTY 4 DEC 25 24,000 CE W", monthly options as "NIFTY DEC 25 24,000 CE", anything else as the name or the
/// symbol. A given name replaces the symbol's leading letters (in capitals). Pure; safe to call per table cell.
QString symbolDisplayName(QStringView tradingSymbol, QStringView name = {});
