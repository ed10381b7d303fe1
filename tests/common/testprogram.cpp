/*
 * Starts a complete Application with its window on the caller's data folder and credentials.
 * signIn() calls the auth store directly instead of filling in the form, and waits in turn for the
 * login screen with a chosen broker, the login result and the workspace screen.
 */
#include "testprogram.h"

#include "core/applicationroot.h"
#include "core/brokerstore.h"
#include "core/memorycredentialstore.h"
#include "demobrokerprocess.h"
#include "net/auth/authstore.h"
#include "screens/startup/rootview.h"
#include "shell/mainwindow.h"
#include "shell/runcontext.h"
#include "workspace/workspace.h"

#include <QTest>

#include <optional>

namespace {

constexpr int kWaitMs = 20000;

} // namespace

TestProgram::TestProgram(DemoBrokerProcess &broker, const QString &dataDir, MemoryCredentialStore &credentials,
                         int readyDelayMs)
    : desktop([this](const QUrl &url) {
        // Answering true lets the program carry on as if the page had opened.
        opened.append(url);
        return true;
    })
{
    Application::Options options;
    options.dataDir = dataDir;
    options.directoryUrl = QUrl(broker.directoryUrl());
    options.readyDelayMs = readyDelayMs;
    // The caller keeps the credential store alive; `desktop` is declared before `app` and so
    // outlives it.
    options.credentials = &credentials;
    options.desktop = &desktop;
    app = std::make_unique<Application>(options);
    app->window().resize(1400, 860);
    app->show();
}

TestProgram::~TestProgram() = default;

Workspace *TestProgram::signIn(const QString &user, const QString &password)
{
    RunContext &r = run();
    if (!QTest::qWaitFor(
            [&] {
                return r.root().screen() == ApplicationRoot::Screen::Login && r.brokers().selectedBroker().has_value();
            },
            kWaitMs))
        return nullptr;
    std::optional<bool> ok;
    r.auth().login(user, password, r.brokers().selectedBroker()->id, false, [&](bool result) { ok = result; });
    if (!QTest::qWaitFor([&] { return ok.has_value(); }, kWaitMs) || !*ok)
        return nullptr;
    Workspace *workspace = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            // The cast gives null for any other screen, so a timeout leaves nullptr to return and
            // the wait's own result can be ignored.
            workspace = qobject_cast<Workspace *>(r.view()->currentScreen());
            return workspace != nullptr;
        },
        kWaitMs);
    return workspace;
}
