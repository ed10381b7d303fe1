#include "core/logging.h"
#include "shell/appidentity.h"
#include "shell/application.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppIdentity::productName);
    QApplication::setApplicationDisplayName(AppIdentity::productName);
    QApplication::setApplicationVersion(AppIdentity::version);
    QApplication::setOrganizationDomain(QStringLiteral("quorvex.com"));

    const QString dataDir = Application::defaultDataDir();
    Logging::install(QDir(dataDir).filePath(QStringLiteral("logs/quorvex.log")));
    qCInfo(lcApp) << AppIdentity::productName << AppIdentity::version << "starting";

    for (const char *font : {":/fonts/NotoSans-Regular.ttf", ":/fonts/NotoSans-Bold.ttf",
                             ":/fonts/NotoSansMono-Regular.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(font));
    QFont base(QStringLiteral("Noto Sans"));
    base.setPixelSize(12);
    QApplication::setFont(base);

    Application::Options options;
    options.dataDir = dataDir;
    options.directoryUrl = QUrl(AppIdentity::directoryUrl);
    Application application(options);
    application.show();
    const int code = app.exec();
    qCInfo(lcApp) << "Exited with" << code;
    return code;
}
