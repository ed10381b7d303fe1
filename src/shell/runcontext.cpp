/*
 * Builds the services of one run, links them, and takes them down in order. The constructor makes
 * and connects the objects; createView() builds the root view, and start() follows it to set the
 * update checker, ready gate, sign-in state and broker fetch going. Changes in the auth store then
 * pass through onAuthenticatedChanged() to the trading store, live channel and root. When a
 * session is refused, endSession() records a reason, clears the token and asks the root for a
 * restart; the root's signal is passed on as restartRequested.
 */
#include "shell/runcontext.h"

#include "app/alerts/alertstore.h"
#include "app/alerts/sessionmonitor.h"
#include "app/navigator/navigatorstore.h"
#include "app/trading/accountlist.h"
#include "app/trading/quotebook.h"
#include "app/trading/tradingstore.h"
#include "app/workspace/soundcues.h"
#include "app/workspace/workspacewindows.h"
#include "core/applicationroot.h"
#include "core/brokerstore.h"
#include "core/clock.h"
#include "core/directoryfetch.h"
#include "core/logging.h"
#include "core/settingsstorage.h"
#include "core/updatechecker.h"
#include "net/auth/authstore.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"
#include "screens/login/loginscreen.h"
#include "shell/appidentity.h"
#include "shell/desktopservices.h"
#include "shell/inputguard.h"
#include "shell/soundplayer.h"
#include "ui/kit/windowcontrol.h"
#include "workspace/workspace.h"
#include "workspace/workspaceservices.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QStandardPaths>

// A sound sink supplied by the shell is used as it is and no player is made. Otherwise m_soundSink
// points at the run's own player, so m_sounds has to be declared ahead of it.
RunContext::RunContext(const ShellServices &shell, QObject *parent)
    : QObject(parent)
    , m_shell(shell)
    , m_clock(std::make_unique<Clock>())
    , m_network(std::make_unique<QNetworkAccessManager>())
    , m_directory(std::make_unique<DirectoryFetch>(*m_network, shell.directoryUrl))
    , m_settings(std::make_unique<SettingsStorage>(shell.files, shell.preferences, shell.credentials))
    , m_root(std::make_unique<ApplicationRoot>(shell.readyDelayMs))
    , m_brokers(std::make_unique<BrokerStore>(*m_directory, *m_settings))
    , m_sounds(shell.sounds ? nullptr : std::make_unique<SoundPlayer>())
    , m_soundSink(shell.sounds ? shell.sounds : m_sounds.get())
    , m_guard(std::make_unique<InputGuard>())
{
    BrokerStore *brokers = m_brokers.get();
    SettingsStorage *settings = m_settings.get();
    // The client gets functions, not values, so that the broker address and token can be looked up
    // after the user has picked a broker or signed in.
    m_rest = std::make_unique<RestClient>(
        *m_network, [brokers] { return brokers->selectedApiUrl(); }, [settings] { return settings->readToken(); },
        [this] { endSession(AuthStore::sessionRefusedText()); });
    m_auth = std::make_unique<AuthStore>(*m_rest, *m_settings);
    LiveChannelOptions liveOptions;
    liveOptions.reconnectDelayMs = shell.liveReconnectMs;
    m_live = std::make_unique<LiveChannel>(
        [brokers] { return brokers->selectedApiUrl(); },
        [brokers] { return brokers->selectedBroker() ? brokers->selectedBroker()->name : QString(); },
        [settings] { return settings->readToken(); }, liveOptions);
    AuthStore *auth = m_auth.get();
    // The trading store takes references to the quotes and accounts, so those two are built first.
    m_quotes = std::make_unique<QuoteBook>(*m_rest, *m_live, *m_clock);
    m_accounts = std::make_unique<AccountList>(*m_rest);
    m_trading = std::make_unique<TradingStore>(*m_rest, *m_live, *m_quotes, *m_accounts, *m_settings, *m_clock,
                                               [auth] { return auth->user(); });
    m_soundCues = std::make_unique<SoundCues>(*m_soundSink);
    m_soundCues->follow(*m_auth);
    m_soundCues->follow(*m_trading);
    m_windows = std::make_unique<WorkspaceWindows>();
    m_navigator = std::make_unique<NavigatorStore>(*m_rest, *m_auth, *m_accounts);
    m_alerts = std::make_unique<AlertStore>(*m_clock, shell.alertDurationMs);
    m_sessionMonitor = std::make_unique<SessionMonitor>(*m_auth, *m_live, *m_alerts, shell.sessionLogoutDelayMs);
    connect(m_root.get(), &ApplicationRoot::restartRequested, this,
            [this] { Q_EMIT restartRequested(m_restartReason.value_or(QString())); });
    // The live channel's CONNECT refused with the token: the session is gone (a restarted server, an expired
    // token), exactly as when a request is answered 401.
    connect(m_live.get(), &LiveChannel::sessionRefused, this, [this] {
        // Skipped when nobody is signed in, so a refusal that arrives after a sign-out does not
        // force a restart.
        if (m_auth->isAuthenticated())
            endSession(AuthStore::sessionLostText());
    });
}

// The first reason recorded stays: if a REST request and the live channel are both refused, the
// second refusal leaves the text alone. Application handles the resulting restart through a queued
// connection, so this object is still alive when the caller gets control back.
void RunContext::endSession(const QString &reason)
{
    // Only a session in use ends with this reason; after a sign-out the reason given then (or none) stands.
    if (!m_restartReason)
        m_restartReason = m_auth->isAuthenticated() ? reason : m_auth->signOutReason();
    // Cleared ahead of the restart request, because the run lives on until the queued teardown and
    // both network clients read the token through these settings.
    m_settings->clearToken();
    m_root->requestRestart();
}

RunContext::~RunContext()
{
    qApp->removeEventFilter(m_guard.get());
    // The screens were given references to the stores, so the view goes while the stores still
    // exist.
    delete m_view;
    // The stores let go of their live listeners first, then the live channel goes, so that no message
    // reaches a store that is being torn down.
    m_sessionMonitor.reset();
    m_navigator.reset();
    m_trading.reset();
    m_quotes.reset();
    m_live.reset();
}

QWidget *RunContext::createView()
{
    DesktopServices &desktop = m_shell.desktop;
    auto openUrl = [&desktop](const QString &address) { desktop.openUrl(address); };
    // The root view gets factories rather than finished screens, so the workspace need not be
    // built before start() has made m_updates.
    auto login = [this, &desktop](QWidget *parent) -> QWidget * {
        return new LoginScreen(
            *m_brokers, *m_auth, *m_settings, [&desktop](const QUrl &url) { desktop.openUrl(url.toString()); }, parent);
    };
    auto workspace = [this](QWidget *parent) { return createWorkspace(parent); };
    m_view = new RootView(*m_root, AppIdentity::version, login, workspace, openUrl);
    connect(m_view, &RootView::dismissUpdateRequested, this, [this] {
        if (m_updates)
            m_updates->dismiss();
    });
    // Does nothing when called before start(), as m_updates is still null; start() applies the
    // state again.
    applyUpdateState();
    return m_view;
}

// Must not run before start(): the services take a reference to the checker behind m_updates. The
// lambdas capture this run, so the workspace must not outlive it.
QWidget *RunContext::createWorkspace(QWidget *parent)
{
    DesktopServices &desktop = m_shell.desktop;
    WorkspaceServices services{
        *m_rest,      *m_live,  *m_auth,    *m_trading, *m_quotes,  *m_settings, m_shell.preferences,
        *m_soundSink, *m_clock, *m_brokers, *m_updates, *m_windows, *m_accounts};
    services.openUrl = [&desktop](const QUrl &url) { desktop.openUrl(url.toString()); };
    services.openWindow = [&desktop](const QString &label, const QUrl &url, const QString &title, const QSize &size) {
        // The shell opens the page in the system browser itself when it cannot show a window.
        desktop.openWindow(label, title, url.toString(), size);
        // DesktopServices::openWindow() gives no result, so the workspace is told that the request
        // was handled whatever the outcome.
        return true;
    };
    services.minimize = [this] {
        if (m_view)
            WindowControl::minimize(m_view);
    };
    services.close = [this] {
        if (m_view)
            WindowControl::close(m_view);
    };
    // The header's own checker: one check when the workspace opens, then its own poll.
    services.createUpdateChecker = [this] {
        return std::make_unique<UpdateChecker>(*m_directory, *m_clock, m_shell.updatePollMs);
    };
    services.navigator = m_navigator.get();
    services.alerts = m_alerts.get();
    services.lagMeter = m_shell.lagMeter;
    services.downloadsDir = m_shell.downloadsDir.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)
        : m_shell.downloadsDir;
    return new Workspace(services, nullptr, parent);
}

void RunContext::applyUpdateState()
{
    if (!m_updates)
        return;
    const auto info = m_updates->info();
    if (m_view && info)
        m_view->setRelease(info->latestVersion, info->releaseNotes, info->downloadUrl);
    // Without release info the force flag is false; the && keeps the empty optional from being
    // read.
    m_root->setUpdateState(m_updates->updateAvailable(), info.has_value(), info && info->forceUpdate,
                           m_updates->dismissed());
}

void RunContext::onAuthenticatedChanged(bool authenticated)
{
    if (authenticated) {
        // The active client is chosen first; its topic listeners queue until the channel is up.
        m_trading->initializeClient();
        m_live->connect(
            [](LiveChannel::ConnectOutcome outcome, const QString &error) {
                // Other outcomes are not logged here; a refused session is handled through the
                // sessionRefused signal.
                if (outcome == LiveChannel::ConnectOutcome::Failed || outcome == LiveChannel::ConnectOutcome::NoBroker)
                    qCWarning(lcApp) << "WebSocket connection failed:" << error;
            },
            this);
    } else {
        m_trading->clearSelection();
        m_live->disconnect();
        // The next sign-in starts with every workspace window closed.
        m_windows->closeTicket();
        m_windows->closeManualPosition();
        m_windows->closeTraderFunds();
    }
    // The root is told last, after the trading store and live channel have been set going or
    // cleared, and gets the store's present state rather than the argument.
    m_root->setAuthState(m_auth->isAuthenticated(), m_auth->initializing());
}

void RunContext::wireRoot()
{
    connect(m_auth.get(), &AuthStore::isAuthenticatedChanged, this, &RunContext::onAuthenticatedChanged);
    connect(m_auth.get(), &AuthStore::initializingChanged, this,
            [this] { m_root->setAuthState(m_auth->isAuthenticated(), m_auth->initializing()); });
}

void RunContext::start()
{
    // 1. guards for the whole run; 2. splash (the root starts on it); 3. update checker: a check now, then a poll.
    qApp->installEventFilter(m_guard.get());
    m_updates = std::make_unique<UpdateChecker>(*m_directory, *m_clock, m_shell.updatePollMs);
    connect(m_updates.get(), &UpdateChecker::stateChanged, this, &RunContext::applyUpdateState);
    // Applied once by hand, since a change signalled during construction would have come before
    // the connect.
    applyUpdateState();
    // 4. the ready gate; 5. no session is restored; 6. the broker directory.
    m_root->start();
    // Wired before initialize(), so that changes it signals reach the root.
    wireRoot();
    m_auth->initialize();
    // Sent by hand as well, in case initialize() changed nothing and no signal came.
    m_root->setAuthState(m_auth->isAuthenticated(), m_auth->initializing());
    m_brokers->fetchCompanies();
}
