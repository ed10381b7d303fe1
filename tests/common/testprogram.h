#pragma once

#include "shell/application.h"
#include "shell/desktopservices.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

class DemoBrokerProcess;
class MemoryCredentialStore;
class RunContext;
class Workspace;

/// The whole terminal as the program starts it (window, shell services, one run at a time) against the demo broker,
/// on a data folder and credential store that may outlive it. Outside pages are recorded instead of opened.
struct TestProgram
{
    TestProgram(DemoBrokerProcess &broker, const QString &dataDir, MemoryCredentialStore &credentials,
                int readyDelayMs = 50);
    ~TestProgram();

    TestProgram(const TestProgram &) = delete;
    TestProgram &operator=(const TestProgram &) = delete;

    RunContext &run() { return app->run(); }
    /// True once the program has replaced its first run (a session the server ended restarts it).
    bool restarted() const { return app->runCount() != 1; }

    /// Signs in through the login screen's broker and returns the workspace the window then shows, or nullptr.
    Workspace *signIn(const QString &user, const QString &password);

    QList<QUrl> opened;
    DesktopServices desktop;
    std::unique_ptr<Application> app;
};
