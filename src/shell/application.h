#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class CredentialStore;
class DesktopServices;
class FileStoreProvider;
class LagMeter;
class MainWindow;
class PreferencesStorage;
class RunContext;

/// Owns the window and the shell's services for the whole process, and one run at a time inside them.
class Application : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString dataDir; // the per-user data folder
        QUrl directoryUrl;
        int readyDelayMs = 500;
        int exitSignOutMs = 2000;               // how long closing the window waits for the server's sign-out
        CredentialStore *credentials = nullptr; // nullptr: the operating system's store
        DesktopServices *desktop = nullptr;     // nullptr: the real one
    };

    explicit Application(const Options &options, QObject *parent = nullptr);
    ~Application() override;

    void show();
    MainWindow &window() { return *m_window; }
    RunContext &run() { return *m_run; }
    int runCount() const { return m_runCount; }
    LagMeter &lagMeter() { return *m_lagMeter; }

    /// The per-user data folder: "com.quorvex.desktop" in the platform's application data location.
    static QString defaultDataDir();

Q_SIGNALS:
    void runStarted(RunContext *run);

private:
    void startRun(const QString &signOutReason = QString());
    void restart(const QString &signOutReason);
    /// Closing the window while signed in first ends the server session (bounded), then closes for real.
    bool holdCloseForSignOut();

    Options m_options;
    std::unique_ptr<LagMeter> m_lagMeter;
    std::unique_ptr<FileStoreProvider> m_files;
    std::unique_ptr<PreferencesStorage> m_preferences;
    std::unique_ptr<CredentialStore> m_ownCredentials;
    std::unique_ptr<DesktopServices> m_ownDesktop;
    CredentialStore *m_credentials;
    DesktopServices *m_desktop;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<RunContext> m_run;
    int m_runCount = 0;
    bool m_exiting = false;
    bool m_exitReady = false;
};
