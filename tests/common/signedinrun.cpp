/*
 * Builds a RunContext from test settings, recorded sounds and a desktop opener that opens nothing,
 * then signs in by waiting on conditions while events keep running. The initialisers rely on
 * declaration order: settings and desktop first, then the context that refers to them, then the
 * pointers into that context.
 */
#include "signedinrun.h"

#include "core/brokerstore.h"
#include "demobrokerprocess.h"
#include "net/auth/authstore.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"
#include "shell/desktopservices.h"
#include "shell/runcontext.h"

#include <QTest>

#include <optional>

namespace {

// The limit of one wait; signIn() makes up to three in a row, so it may take close to 60 seconds
// to give up.
constexpr int kWaitMs = 20000;

} // namespace

SignedInRun::Options::Options()
    : sessionLogoutDelayMs(SessionMonitor::kLogoutDelayMs)
    , alertDurationMs(Alert::kDefaultDurationMs)
{
}

SignedInRun::SignedInRun(DemoBrokerProcess &broker, TestSettings *settings, const Options &options)
    : m_ownSettings(settings ? nullptr : std::make_unique<TestSettings>())
    , m_desktop(std::make_unique<DesktopServices>([](const QUrl &) { return true; }))
    , m_context([&] {
        // m_ownSettings exists exactly when no settings were passed, so one of the two supplies
        // the folder.
        TestSettings &folder = settings ? *settings : *m_ownSettings;
        ShellServices shell{*folder.files, *folder.preferences, *folder.credentials, *m_desktop,
                            QUrl(broker.directoryUrl())};
        shell.readyDelayMs = 0;
        shell.liveReconnectMs = options.liveReconnectMs;
        shell.sessionLogoutDelayMs = options.sessionLogoutDelayMs;
        shell.alertDurationMs = options.alertDurationMs;
        shell.sounds = &sounds;
        return std::make_unique<RunContext>(shell);
    }())
    , settings(&m_context->settings())
    , rest(&m_context->rest())
    , auth(&m_context->auth())
    , live(&m_context->live())
    , store(&m_context->trading())
    , navigator(&m_context->navigator())
    , accounts(&m_context->accounts())
    , quotes(&m_context->quotes())
    , alerts(&m_context->alerts())
    , monitor(&m_context->sessionMonitor())
    , windows(m_context->windows())
    , clock(m_context->clock())
{
    m_context->start();
}

SignedInRun::~SignedInRun() = default;

bool SignedInRun::login(const QString &user, const QString &password, bool remember)
{
    BrokerStore &brokers = m_context->brokers();
    // The directory loads asynchronously, and the broker's id is read below, so a broker must be
    // selected first.
    if (!QTest::qWaitFor([&] { return !brokers.loading() && brokers.selectedBroker().has_value(); }, kWaitMs))
        return false;
    // Empty means no answer yet, which `false` alone could not tell from a refused login.
    std::optional<bool> outcome;
    auth->login(user, password, brokers.selectedBroker()->id, remember, [&](bool ok) { outcome = ok; });
    return QTest::qWaitFor([&] { return outcome.has_value(); }, kWaitMs) && *outcome;
}

bool SignedInRun::signIn(const QString &user, const QString &password)
{
    return login(user, password) && QTest::qWaitFor([this] { return live->isConnected(); }, kWaitMs);
}

int SignedInRun::forcedLogouts() const
{
    return rest->forcedLogoutTriggered() ? 1 : 0;
}
