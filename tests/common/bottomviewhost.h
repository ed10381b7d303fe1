#pragma once

#include "app/navigator/navigatorstore.h"
#include "app/workspace/workspacenavigation.h"
#include "app/workspace/workspacewindows.h"
#include "core/brokerstore.h"
#include "core/directoryfetch.h"
#include "core/updatechecker.h"
#include "workspace/bottompanel.h"
#include "workspace/workspaceservices.h"
#include "workspace/workspaceviewfactory.h"

#include "scriptedrun.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

/// Builds a bottom view the way the workspace does: through the view factory over a signed-in run's services, shown
/// in a bottom panel under a stand-in for the middle band of a 1024x700 window.
template <class ClockType = Clock>
class BottomViewHost
{
public:
    /// The view of `tabId`, owned by the panel; nullptr when the factory made none or the window never came up.
    QWidget *open(ScriptedRun<ClockType> &f, const QString &tabId, int panelHeight = 360,
                  const QString &downloadsDir = QString())
    {
        directory = std::make_unique<DirectoryFetch>(f.network, f.server.url(QStringLiteral("/directory.json")));
        brokers = std::make_unique<BrokerStore>(*directory, *f.settings);
        updates = std::make_unique<UpdateChecker>(*directory, f.clock, 60 * 60 * 1000, QStringLiteral("1.0.0"));
        windows = std::make_unique<WorkspaceWindows>();
        navigator = std::make_unique<NavigatorStore>(*f.rest, *f.auth, *f.accounts);
        WorkspaceServices services{
            *f.rest,  *f.live, *f.auth,  *f.store, *f.quotes, *f.settings, *f.settings.preferences,
            f.sounds, f.clock, *brokers, *updates, *windows,  *f.accounts};
        services.navigator = navigator.get();
        services.downloadsDir = downloadsDir;
        services.openUrl = openUrl;
        factory = std::make_unique<WorkspaceViewFactory>(services);

        nav = std::make_unique<WorkspaceNavigation>(*f.auth->user(), *f.settings.preferences);
        window = std::make_unique<QWidget>();
        window->resize(1024, 700);
        auto *lay = new QVBoxLayout(window.get());
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(new QWidget(window.get()), 1);
        panel = new BottomPanel(*nav, window.get());
        panel->setFixedHeight(panelHeight);
        lay->addWidget(panel);
        QWidget *view = factory->createBottomView(tabId, panel);
        if (!view)
            return nullptr;
        panel->setView(view);
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get()) ? view : nullptr;
    }

    /// Takes the window down first (the view with it), then what the view used.
    void close()
    {
        panel = nullptr;
        window.reset();
        nav.reset();
        factory.reset();
        navigator.reset();
        windows.reset();
        updates.reset();
        brokers.reset();
        directory.reset();
    }

    /// The workspace's hook to the system browser; set it before open() to see what a view opens.
    std::function<void(const QUrl &url)> openUrl;
    std::unique_ptr<DirectoryFetch> directory;
    std::unique_ptr<BrokerStore> brokers;
    std::unique_ptr<UpdateChecker> updates;
    std::unique_ptr<WorkspaceWindows> windows;
    std::unique_ptr<NavigatorStore> navigator;
    std::unique_ptr<WorkspaceViewFactory> factory;
    std::unique_ptr<WorkspaceNavigation> nav;
    std::unique_ptr<QWidget> window;
    BottomPanel *panel = nullptr;
};
