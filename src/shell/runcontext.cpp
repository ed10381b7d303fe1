#include "shell/runcontext.h"

#include "core/applicationroot.h"
#include "core/directoryfetch.h"
#include "core/logging.h"
#include "core/settingsstore.h"
#include "shell/appidentity.h"
#include "shell/desktopservices.h"
#include "shell/inputguard.h"
#include "ui/root/placeholderscreen.h"
#include "ui/root/rootview.h"

#include <QApplication>
#include <QNetworkAccessManager>

RunContext::RunContext(const ShellServices &shell, QObject *parent)
    : QObject(parent)
    , m_shell(shell)
    , m_network(std::make_unique<QNetworkAccessManager>())
    , m_directory(std::make_unique<DirectoryFetch>(*m_network, shell.directoryUrl))
    , m_settings(std::make_unique<SettingsStore>(shell.files, shell.preferences, shell.credentials))
    , m_root(std::make_unique<ApplicationRoot>(shell.readyDelayMs))
    , m_guard(std::make_unique<InputGuard>())
{
    connect(m_root.get(), &ApplicationRoot::restartRequested, this, &RunContext::restartRequested);
}

RunContext::~RunContext()
{
    qApp->removeEventFilter(m_guard.get());
    delete m_view;
}

QWidget *RunContext::createView()
{
    DesktopServices &desktop = m_shell.desktop;
    auto openUrl = [&desktop](const QString &address) { desktop.openUrl(address); };
    auto login = [](QWidget *parent) -> QWidget * {
        return new PlaceholderScreen(QStringLiteral("Sign in"), QStringLiteral("The login screen comes here."), parent);
    };
    auto workspace = [](QWidget *parent) -> QWidget * {
        return new PlaceholderScreen(QStringLiteral("Workspace"), QStringLiteral("Signed in."), parent);
    };
    m_view = new RootView(*m_root, AppIdentity::version, login, workspace, openUrl);
    return m_view;
}

void RunContext::start()
{
    qApp->installEventFilter(m_guard.get());
    m_root->start();
    // No session is ever restored: the run begins signed out.
    m_root->setAuthState(false, false);
    qCInfo(lcApp) << "Run started";
}
