/*
 * Builds the texts of the Kite bridge alerts, setting the danger flag for failures and leaving it
 * off for successes.
 */
#include "app/kite/kitealert.h"

KiteAlert KiteAlert::saved()
{
    return {QStringLiteral("Configuration Saved"),
            QStringLiteral("Kite API credentials have been committed to the secure vault. You may now initialize the "
                           "login sequence."),
            false};
}

KiteAlert KiteAlert::updateFailed(const QString &reason)
{
    // The reason is the whole message here, so an empty one gives an alert without text;
    // authenticationError puts a fixed sentence before it.
    return {QStringLiteral("Update Failed"), reason, true};
}

KiteAlert KiteAlert::authenticationError(const QString &reason)
{
    return {QStringLiteral("Authentication Error"),
            QStringLiteral("Failed to generate Kite Connect login session: ") + reason, true};
}

// The status must match exactly, including case: "Success" gives no alert. The message is used for
// "error" alone, with a general sentence in its place when empty; for "success" it is ignored.
std::optional<KiteAlert> KiteAlert::forCallback(const QString &status, const QString &message)
{
    if (status == QLatin1String("success"))
        return KiteAlert{QStringLiteral("Bridge Connection Successful"),
                         QStringLiteral("Your Zerodha Kite session has been successfully established. Market data "
                                        "synchronization is now active."),
                         false};
    if (status == QLatin1String("error"))
        return KiteAlert{QStringLiteral("Bridge Connection Failed"),
                         message.isEmpty() ? QStringLiteral("An unknown error occurred during the Kite Connect "
                                                            "authentication flow.")
                                           : message,
                         true};
    return std::nullopt;
}
