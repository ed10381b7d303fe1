#pragma once

#include <QLatin1StringView>
#include <QStringList>

/// The permission codes the terminal tests with AuthStore::hasPermission. Other codes are only shown and edited by
/// the role editor.
namespace Permission {

inline constexpr QLatin1StringView ClientRead("CLIENT_READ");
inline constexpr QLatin1StringView UserRead("USER_READ");
inline constexpr QLatin1StringView RiskRead("RISK_READ");
/// Force close of a high-risk position (POST /risk/force-close/{id}).
inline constexpr QLatin1StringView RiskManage("RISK_MANAGE");
inline constexpr QLatin1StringView AuditRead("AUDIT_READ");
inline constexpr QLatin1StringView PolicyRead("POLICY_READ");
/// Creating, changing, activating, deleting and assigning trading policies.
inline constexpr QLatin1StringView PolicyManage("POLICY_MANAGE");
inline constexpr QLatin1StringView SymbolRead("SYMBOL_READ");
/// Adding, changing, activating and deleting scripts of the broker's script table.
inline constexpr QLatin1StringView SymbolManage("SYMBOL_MANAGE");
inline constexpr QLatin1StringView BankManage("BANK_MANAGE");
inline constexpr QLatin1StringView FinanceRead("FINANCE_READ");
inline constexpr QLatin1StringView KiteRead("KITE_READ");
/// Storing the Kite Connect credentials and starting the Kite login (POST /kite/settings, GET /kite/auth/login).
inline constexpr QLatin1StringView KiteManage("KITE_MANAGE");
inline constexpr QLatin1StringView AppUpdateRead("APP_UPDATE_READ");
/// Publishing, switching and deleting release records of the app-update registry.
inline constexpr QLatin1StringView AppUpdateManage("APP_UPDATE_MANAGE");
inline constexpr QLatin1StringView SessionRead("SESSION_READ");
/// Ending other users' sessions (force logout).
inline constexpr QLatin1StringView SessionManage("SESSION_MANAGE");
inline constexpr QLatin1StringView SettingsRead("SETTINGS_READ");
/// Writing broker settings, the kill switch, square-offs, snapshots and public notifications.
inline constexpr QLatin1StringView SettingsManage("SETTINGS_MANAGE");
inline constexpr QLatin1StringView SettlementRead("SETTLEMENT_READ");
/// Running settlements (POST /settlements/run-bulk).
inline constexpr QLatin1StringView SettlementManage("SETTLEMENT_MANAGE");
inline constexpr QLatin1StringView TradingRead("TRADING_READ");
/// Staff placing orders for a client (POST /orders/place).
inline constexpr QLatin1StringView TradingExecute("TRADING_EXECUTE");
inline constexpr QLatin1StringView ReportRead("REPORT_READ");
inline constexpr QLatin1StringView ManualTradeExecute("MANUAL_TRADE_EXECUTE");
inline constexpr QLatin1StringView UserCreate("USER_CREATE");
inline constexpr QLatin1StringView UserUpdate("USER_UPDATE");
inline constexpr QLatin1StringView UserDelete("USER_DELETE");
inline constexpr QLatin1StringView ClientCreate("CLIENT_CREATE");
inline constexpr QLatin1StringView ClientUpdate("CLIENT_UPDATE");
inline constexpr QLatin1StringView ClientDelete("CLIENT_DELETE");
inline constexpr QLatin1StringView ClientHardDelete("CLIENT_HARD_DELETE");
inline constexpr QLatin1StringView FinanceManage("FINANCE_MANAGE");
inline constexpr QLatin1StringView HistoryUpdate("HISTORY_UPDATE");
inline constexpr QLatin1StringView HistoryDelete("HISTORY_DELETE");

/// The thirteen administration codes: holding any one shows the Administration menu group.
inline QStringList administrationCodes()
{
    return {UserRead,      AuditRead,   PolicyRead,   SymbolRead,     BankManage, FinanceRead,       KiteRead,
            AppUpdateRead, SessionRead, SettingsRead, SettlementRead, ReportRead, ManualTradeExecute};
}

} // namespace Permission
