/*
 * Reads from the server whether deposits and withdrawals are allowed, and opens the right place
 * for either. A start with no external address configured goes to the trader funds window.
 * Otherwise the address gets the username and opens in a further window, with the system browser
 * as the fallback. The flags are only reported here; start() does not check them.
 */
#include "app/workspace/workspacefunding.h"

#include "app/workspace/workspacewindows.h"
#include "core/clock.h"
#include "net/rest/restclient.h"

#include <QLoggingCategory>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcFunding, "Funding")

WorkspaceFunding::WorkspaceFunding(RestClient &rest, WorkspaceWindows &windows, const Clock &clock,
                                   BrokerProvider broker, OpenWindow openWindow, OpenUrl openUrl, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_windows(windows)
    , m_clock(clock)
    , m_broker(std::move(broker))
    , m_openWindow(std::move(openWindow))
    , m_openUrl(std::move(openUrl))
{
}

// Both values start as false, so a failed answer also clears flags that an earlier one had set.
// The members change before flagsChanged, and flagsLoaded follows in every case.
void WorkspaceFunding::loadFlags()
{
    m_rest.get("/trader/me", this, [this](const RestResult &result) {
        bool deposit = false;
        bool withdrawal = false;
        if (result.accepted()) {
            const QJsonObject me = result.object();
            deposit = me.value(QLatin1StringView("depositAllowed")).toBool(false);
            withdrawal = me.value(QLatin1StringView("withdrawalAllowed")).toBool(false);
        }
        if (deposit != m_depositAllowed || withdrawal != m_withdrawalAllowed) {
            m_depositAllowed = deposit;
            m_withdrawalAllowed = withdrawal;
            Q_EMIT flagsChanged();
        }
        Q_EMIT flagsLoaded();
    });
}

QUrl WorkspaceFunding::externalUrl(const QString &address, const QString &username)
{
    QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only web pages: anything else (a file, a custom scheme) is not a funding page.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return QUrl();
    // Like URLSearchParams.set: the first `username` takes the value, later ones go, other parameters stay.
    const QByteArray value = QUrl::toPercentEncoding(username);
    QStringList parts;
    bool set = false;
    // Items stay encoded, so an escaped `&` inside a value cannot split it when the parts are
    // joined again. With username `a b`, the query `a=1&username=x&b&username=y` becomes
    // `a=1&username=a%20b&b`.
    for (const auto &[key, current] : QUrlQuery(url).queryItems(QUrl::FullyEncoded)) {
        // The key is decoded for the comparison, so an escaped spelling such as `user%6Eame`
        // counts too.
        if (QUrl::fromPercentEncoding(key.toUtf8()) != QLatin1String("username")) {
            // A null value means the parameter had no `=`, and it is written back without one.
            parts.append(current.isNull() ? key : key + QLatin1Char('=') + current);
        } else if (!set) {
            parts.append(QStringLiteral("username=") + QString::fromLatin1(value));
            set = true;
        }
    }
    if (!set)
        parts.append(QStringLiteral("username=") + QString::fromLatin1(value));
    url.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

void WorkspaceFunding::start(Kind kind, const QString &username)
{
    const bool deposit = kind == Kind::Deposit;
    const std::optional<Broker> broker = m_broker ? m_broker() : std::nullopt;
    const QString address = broker ? (deposit ? broker->depositExternal : broker->withdrawalExternal) : QString();
    if (address.trimmed().isEmpty()) {
        m_windows.openTraderFunds(deposit ? QStringLiteral("DEPOSIT") : QStringLiteral("WITHDRAW"));
        return;
    }
    // An address that is set but unusable ends here with a warning; it does not fall back to the
    // trader funds window.
    const QUrl url = externalUrl(address, username);
    if (!url.isValid()) {
        qCWarning(lcFunding) << "Invalid funding URL; nothing opened";
        return;
    }
    // The time sets apart the labels of windows opened at different moments: a deposit at 1000 ms
    // is `deposit-1000`.
    const QString label = QStringLiteral("%1-%2")
                              .arg(deposit ? QStringLiteral("deposit") : QStringLiteral("withdraw"))
                              .arg(m_clock.msecsSinceEpoch());
    const QString title = deposit ? QStringLiteral("Funding Deposit") : QStringLiteral("Funding Withdrawal");
    // A missing callback and one that returns false are treated alike: both lead to the browser.
    if (m_openWindow && m_openWindow(label, url, title, kWindowSize))
        return;
    qCWarning(lcFunding) << "Could not open the funding window; opening the system browser";
    if (m_openUrl)
        m_openUrl(url);
}
