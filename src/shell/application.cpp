#include "shell/application.h"

#include "app/diagnostics/lagmeter.h"
#include "core/filestoreprovider.h"
#include "core/keychaincredentialstore.h"
#include "core/logging.h"
#include "core/preferencesstorage.h"
#include "net/auth/authstore.h"
#include "shell/appidentity.h"
#include "shell/desktopservices.h"
#include "shell/mainwindow.h"
#include "shell/runcontext.h"
#include "shell/terminalapplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

Application::Application(const Options &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_lagMeter(std::make_unique<LagMeter>())
    , m_files(std::make_unique<FileStoreProvider>(options.dataDir))
{
    // The lag meter runs for the whole process; the program's own QApplication also times single events for it.
    m_lagMeter->start();
    if (auto *app = qobject_cast<TerminalApplication *>(QCoreApplication::instance()))
        app->setLagMeter(m_lagMeter.get());
    QString error;
    m_preferences = std::make_unique<PreferencesStorage>(m_files->open(QStringLiteral("preferences.json"), &error));
    if (!error.isEmpty())
        qCWarning(lcApp) << "View preferences kept in memory only:" << error;
    if (options.credentials) {
        m_credentials = options.credentials;
    } else {
        m_ownCredentials = std::make_unique<KeychainCredentialStore>(AppIdentity::identifier);
        m_credentials = m_ownCredentials.get();
    }
    if (options.desktop) {
        m_desktop = options.desktop;
    } else {
        m_ownDesktop = std::make_unique<DesktopServices>();
        m_desktop = m_ownDesktop.get();
    }
    m_window = std::make_unique<MainWindow>();
    m_window->setCloseGuard([this] { return holdCloseForSignOut(); });
    startRun();
}

Application::~Application()
{
    m_window->setContent(nullptr);
    m_run.reset();
    if (auto *app = qobject_cast<TerminalApplication *>(QCoreApplication::instance()))
        app->setLagMeter(nullptr);
}

QString Application::defaultDataDir()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(AppIdentity::identifier);
}

void Application::show()
{
    m_window->show();
}

void Application::startRun(const QString &signOutReason)
{
    ++m_runCount;
    ShellServices services{*m_files,   *m_preferences,         *m_credentials,
                           *m_desktop, m_options.directoryUrl, m_options.readyDelayMs};
    services.lagMeter = m_lagMeter.get();
    m_run = std::make_unique<RunContext>(services);
    // Why the previous run signed the user out: the new login screen says it.
    m_run->auth().setSignOutReason(signOutReason);
    // Queued: the old run is torn down only after the code that asked for the restart has returned.
    connect(m_run.get(), &RunContext::restartRequested, this, &Application::restart, Qt::QueuedConnection);
    m_window->setContent(m_run->createView());
    m_run->start();
    Q_EMIT runStarted(m_run.get());
}

void Application::restart(const QString &signOutReason)
{
    if (m_exiting)
        return; // the program is ending: the run goes with it
    qCInfo(lcApp) << "Restarting";
    m_window->setContent(nullptr);
    m_run.reset();
    m_files->saveAll();
    startRun(signOutReason);
}

bool Application::holdCloseForSignOut()
{
    if (m_exitReady)
        return false;
    if (m_exiting)
        return true; // already signing out; the close follows by itself
    if (!m_run || !m_run->auth().isAuthenticated())
        return false;
    m_exiting = true;
    // The window goes at once; the process waits (briefly) for the server to end the session, so that the user
    // is not shown online after leaving.
    m_window->hide();
    m_run->auth().signOutForExit(m_options.exitSignOutMs, [this] {
        m_exitReady = true;
        m_files->saveAll();
        m_window->close();
        // A hidden window's close need not count as the last window closing: end the event loop here.
        QCoreApplication::quit();
    });
    return true;
}
