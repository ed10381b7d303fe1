#pragma once

#include "app/alerts/alert.h"
#include "app/alerts/sessionmonitor.h"
#include "screens/startup/rootview.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>

class AccountList;
class AlertStore;
class ApplicationRoot;
class AuthStore;
class BrokerStore;
class Clock;
class CredentialStore;
class DesktopServices;
class DirectoryFetch;
class FileStoreProvider;
class InputGuard;
class LagMeter;
class NavigatorStore;
class PreferencesStorage;
class QNetworkAccessManager;
class QWidget;
class QuoteBook;
class RestClient;
class SessionMonitor;
class SettingsStorage;
class SoundCues;
class SoundPlayer;
class SoundSink;
class TradingStore;
class UpdateChecker;
class WorkspaceWindows;
class LiveChannel;

/// What the shell lends to every run: its stores and native services, and the run's settings.
struct ShellServices
{
    FileStoreProvider &files;
    PreferencesStorage &preferences;
    CredentialStore &credentials;
    DesktopServices &desktop;
    QUrl directoryUrl;
    int readyDelayMs = 500;
    int updatePollMs = 30 * 60 * 1000;
    int liveReconnectMs = 5000;
    int sessionLogoutDelayMs = SessionMonitor::kLogoutDelayMs;
    int alertDurationMs = Alert::kDefaultDurationMs;
    SoundSink *sounds = nullptr;  // nullptr: the run's own sound player
    QString downloadsDir;         // empty: the user's Downloads folder
    LagMeter *lagMeter = nullptr; // the process's event-loop meter; nullptr: the status strip shows none
};

/// One run of the terminal: every store, service and screen, built together and dropped together on restart.
class RunContext : public QObject
{
    Q_OBJECT
public:
    explicit RunContext(const ShellServices &shell, QObject *parent = nullptr);
    ~RunContext() override;

    /// Builds the run's root view; the caller places it in the window (the context deletes it when it ends).
    QWidget *createView();
    /// The start sequence.
    void start();

    ApplicationRoot &root() { return *m_root; }
    SettingsStorage &settings() { return *m_settings; }
    QNetworkAccessManager &network() { return *m_network; }
    BrokerStore &brokers() { return *m_brokers; }
    UpdateChecker &updates() { return *m_updates; }
    RestClient &rest() { return *m_rest; }
    AuthStore &auth() { return *m_auth; }
    LiveChannel &live() { return *m_live; }
    QuoteBook &quotes() { return *m_quotes; }
    TradingStore &trading() { return *m_trading; }
    WorkspaceWindows &windows() { return *m_windows; }
    NavigatorStore &navigator() { return *m_navigator; }
    AccountList &accounts() { return *m_accounts; }
    AlertStore &alerts() { return *m_alerts; }
    SessionMonitor &sessionMonitor() { return *m_sessionMonitor; }
    SoundSink &sounds() { return *m_soundSink; }
    const Clock &clock() const { return *m_clock; }
    RootView *view() const { return m_view; }

Q_SIGNALS:
    /// The run asked to be replaced by a fresh one; `signOutReason` is what the fresh login screen tells the user
    /// (empty when there is nothing to tell).
    void restartRequested(const QString &signOutReason);

private:
    /// The server no longer accepts the session: forget the token and restart, telling the next login screen why.
    void endSession(const QString &reason);
    void wireRoot();
    void applyUpdateState();
    void onAuthenticatedChanged(bool authenticated);
    QWidget *createWorkspace(QWidget *parent);

    ShellServices m_shell;
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<DirectoryFetch> m_directory;
    std::unique_ptr<SettingsStorage> m_settings;
    std::unique_ptr<ApplicationRoot> m_root;
    std::unique_ptr<BrokerStore> m_brokers;
    std::unique_ptr<SoundPlayer> m_sounds;
    SoundSink *m_soundSink;
    std::unique_ptr<RestClient> m_rest;
    std::unique_ptr<AuthStore> m_auth;
    std::unique_ptr<LiveChannel> m_live;
    std::unique_ptr<QuoteBook> m_quotes;
    std::unique_ptr<AccountList> m_accounts;
    std::unique_ptr<TradingStore> m_trading;
    std::unique_ptr<SoundCues> m_soundCues;
    std::unique_ptr<WorkspaceWindows> m_windows;
    std::unique_ptr<NavigatorStore> m_navigator;
    std::unique_ptr<AlertStore> m_alerts;
    std::unique_ptr<SessionMonitor> m_sessionMonitor;
    std::unique_ptr<UpdateChecker> m_updates;
    std::unique_ptr<InputGuard> m_guard;
    QPointer<RootView> m_view;
    std::optional<QString> m_restartReason;
};
