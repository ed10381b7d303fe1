/*
 * Starts the gallery from the command line: it prints the page names, opens a window to browse, or
 * grabs one page into a PNG and quits. Both window modes share construction, sizing and page
 * selection, and part at the timer. A script can read the result: 0 for success, 1 when the image
 * could not be saved, 2 for an unknown page.
 */
#include "gallerywindow.h"

#include "ui/kit/theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Theme::apply(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Every block of the window and dialog kit, with sample content."));
    parser.addHelpOption();
    const QCommandLineOption pageOpt(QStringLiteral("page"), QStringLiteral("Page to show."), QStringLiteral("name"),
                                     QStringLiteral("overview"));
    const QCommandLineOption shotOpt(QStringLiteral("screenshot"),
                                     QStringLiteral("Save the window to this PNG file and quit."),
                                     QStringLiteral("path"));
    const QCommandLineOption sizeOpt(QStringLiteral("size"), QStringLiteral("Window size WxH."), QStringLiteral("size"),
                                     QStringLiteral("1280x800"));
    const QCommandLineOption listOpt(QStringLiteral("list"), QStringLiteral("Print the page names."));
    parser.addOptions({pageOpt, shotOpt, sizeOpt, listOpt});
    parser.process(app);

    if (parser.isSet(listOpt)) {
        for (const QString &p : GalleryWindow::pages())
            std::printf("%s\n", qPrintable(p));
        return 0;
    }
    const QStringList wh = parser.value(sizeOpt).split(QLatin1Char('x'));
    // A missing part reads as an empty string and text that is no number as 0, so "1280" gives
    // 1280x0, which falls back to 1280x800 below.
    const QSize size(wh.value(0).toInt(), wh.value(1).toInt());
    const bool shot = parser.isSet(shotOpt);

    GalleryWindow window(shot ? 0 : 160, !shot);
    window.resize(size.isValid() && !size.isEmpty() ? size : QSize(1280, 800));
    window.show();
    if (!window.showPage(parser.value(pageOpt))) {
        std::fprintf(stderr, "unknown page %s\n", qPrintable(parser.value(pageOpt)));
        return 2;
    }
    if (shot) {
        const QString path = parser.value(shotOpt);
        // The delay gives the event loop time to lay out and paint the page before the grab.
        // Capturing by reference holds because these locals outlive exec().
        QTimer::singleShot(400, &window, [&] {
            const QPixmap pm = window.grab();
            const bool ok = pm.save(path);
            std::printf("%s %dx%d %s\n", qPrintable(path), pm.width(), pm.height(), ok ? "saved" : "FAILED");
            app.exit(ok ? 0 : 1);
        });
    }
    return app.exec();
}
