#pragma once

#include "accessfixture.h"

#include <QString>

#include <memory>

class AccountList;
class AlertStore;
class AuthStore;
class Clock;
class DemoBrokerProcess;
class DesktopServices;
class NavigatorStore;
class QuoteBook;
class RestClient;
class RunContext;
class SessionMonitor;
class SettingsStorage;
class TradingStore;
class WorkspaceWindows;
class LiveChannel;

/// One run of the terminal against the demo broker, built by the shell's RunContext as the program builds it, on a
/// test data folder, with recorded sounds and without a window.
class SignedInRun
{
public:
    /// The run's timings; the live channel reconnects sooner than the program's so that tests stay short.
    struct Options
    {
        int liveReconnectMs = 500;
        int sessionLogoutDelayMs;
        int alertDurationMs;
        Options();
    };

    /// Starts the run on `settings`'s data folder and credential store (nullptr: a fresh one of its own), as the
    /// program starts one: the broker directory loads and the first broker is chosen.
    explicit SignedInRun(DemoBrokerProcess &broker, TestSettings *settings = nullptr, const Options &options = {});
    virtual ~SignedInRun();

    SignedInRun(const SignedInRun &) = delete;
    SignedInRun &operator=(const SignedInRun &) = delete;

    /// Signs in on the chosen broker; true once the session is open. The run then chooses the active client and
    /// connects the live channel by itself.
    bool login(const QString &user, const QString &password, bool remember = false);
    /// Signs in and waits until the live channel is connected.
    bool signIn(const QString &user, const QString &password);

    /// 1 once the server has ended the session (an answer 401 or 403 to a call of the run, which ends it only
    /// once), else 0.
    int forcedLogouts() const;

    RunContext &context() { return *m_context; }

    RecordingSounds sounds;

private:
    std::unique_ptr<TestSettings> m_ownSettings;
    std::unique_ptr<DesktopServices> m_desktop;
    std::unique_ptr<RunContext> m_context;

public:
    // The run's parts, as the tests name them.
    SettingsStorage *const settings;
    RestClient *const rest;
    AuthStore *const auth;
    LiveChannel *const live;
    TradingStore *const store;
    NavigatorStore *const navigator;
    AccountList *const accounts;
    QuoteBook *const quotes;
    AlertStore *const alerts;
    SessionMonitor *const monitor;
    WorkspaceWindows &windows;
    const Clock &clock;
};
