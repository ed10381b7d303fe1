/*
 * Starts the program in a fixed order: the application object and its names, the log file, the
 * theme, then the Application that owns the window while the event loop runs.
 */
#include "core/logging.h"
#include "shell/appidentity.h"
#include "shell/application.h"
#include "shell/terminalapplication.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    // Qt takes this policy only before the application object exists.
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    TerminalApplication app(argc, argv);
    QApplication::setApplicationName(AppIdentity::productName);
    QApplication::setApplicationDisplayName(AppIdentity::productName);
    QApplication::setApplicationVersion(AppIdentity::version);
    QApplication::setOrganizationDomain(QStringLiteral("quorvex.com"));

    const QString dataDir = Application::defaultDataDir();
    Logging::install(QDir(dataDir).filePath(QStringLiteral("logs/quorvex.log")));
    qCInfo(lcApp) << AppIdentity::productName << AppIdentity::version << "starting";

    Theme::apply(app);

    Application::Options options;
    options.dataDir = dataDir;
    options.directoryUrl = QUrl(AppIdentity::directoryUrl);
    // Declared after app, so it is destroyed first, while the QApplication its widgets need is
    // still there.
    Application application(options);
    application.show();
    const int code = app.exec();
    qCInfo(lcApp) << "Exited with" << code;
    return code;
}
