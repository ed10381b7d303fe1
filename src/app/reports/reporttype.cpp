/*
 * Holds the fixed table of report types and finds an entry by its type or its code. The table is
 * built on the first call of all() and lives until the program ends, so references from all() and
 * of() can be kept.
 */
#include "app/reports/reporttype.h"

const QList<ReportTypeInfo> &ReportTypeInfo::all()
{
    // The entries must stand in the order of the enum, because of() uses the enum value as the
    // index: TradeBook is 2 and takes the third entry. A different order would pair a type with
    // another one's path and title.
    static const QList<ReportTypeInfo> types{
        {ReportType::Login, QStringLiteral("LOGIN"), QStringLiteral("/reports/login"),
         QStringLiteral("Login Session Report"), QStringLiteral("Login Report")},
        {ReportType::Money, QStringLiteral("MONEY"), QStringLiteral("/reports/money"),
         QStringLiteral("Money Transaction Report"), QStringLiteral("Money Transaction Report")},
        {ReportType::TradeBook, QStringLiteral("TRADE_BOOK"), QStringLiteral("/reports/trade-book"),
         QStringLiteral("Trade Book (Order Execution)"), QStringLiteral("Trade Book")},
        {ReportType::Deleted, QStringLiteral("DELETED"), QStringLiteral("/reports/deleted"),
         QStringLiteral("Deleted Transactions Archive"), QStringLiteral("Deleted Transactions")},
        {ReportType::Users, QStringLiteral("USERS"), QStringLiteral("/reports/users"),
         QStringLiteral("User Hierarchy Report"), QStringLiteral("Users Report")},
    };
    return types;
}

const ReportTypeInfo &ReportTypeInfo::of(ReportType type)
{
    return all().at(int(type));
}

std::optional<ReportType> ReportTypeInfo::fromCode(const QString &code)
{
    for (const ReportTypeInfo &info : all()) {
        // The comparison is exact and case-sensitive: "MONEY" is found, "money" is not.
        if (info.code == code)
            return info.type;
    }
    return std::nullopt;
}
