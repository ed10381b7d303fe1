#pragma once

#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class AccountList;
class AlertStore;
class AuthStore;
class BrokerStore;
class Clock;
class NavigatorStore;
class PreferencesStorage;
class QuoteBook;
class RestClient;
class SettingsStorage;
class SoundSink;
class TradingStore;
class UpdateChecker;
class WorkspaceWindows;
class LiveChannel;
class LagMeter;

/// The run's objects the signed-in screen and its views work with, lent by reference for the workspace's life.
struct WorkspaceServices
{
    RestClient &rest;
    LiveChannel &live;
    AuthStore &auth;
    TradingStore &trading;
    /// The run's quotes and instrument streaming, shared by the trading store and the quote board.
    QuoteBook &quotes;
    SettingsStorage &settings;
    PreferencesStorage &preferences;
    SoundSink &sounds;
    const Clock &clock;
    BrokerStore &brokers;
    /// The run's update checker (the one behind the update card and the forced-update screen).
    UpdateChecker &updates;
    WorkspaceWindows &windows;
    /// The dealer and client lists the account pickers offer.
    AccountList &accounts;

    /// Opens an address in the system browser.
    std::function<void(const QUrl &url)> openUrl = {};
    /// Opens a further window on an outside address, centred; false when it could not be created.
    std::function<bool(const QString &label, const QUrl &url, const QString &title, const QSize &size)> openWindow = {};
    /// Minimise and close the main window; empty outside the desktop shell (the buttons then do nothing).
    std::function<void()> minimize = {};
    std::function<void()> close = {};
    /// The header's own update checker, checking when the workspace opens and on its poll. Empty: the header
    /// follows `updates`.
    std::function<std::unique_ptr<UpdateChecker>()> createUpdateChecker = {};
    /// The run's navigator store and alert store; null where a test builds the workspace without them.
    NavigatorStore *navigator = nullptr;
    AlertStore *alerts = nullptr;
    /// Where exports are saved: the user's Downloads folder (a test's own folder in tests).
    QString downloadsDir = {};
    /// The process's event-loop meter, whose mark the status strip shows while the screen lags; may be null.
    LagMeter *lagMeter = nullptr;
};
