/*
 * Reduces the ready timer, update state and sign-in state to one screen and one flag for the
 * update card. Each input is stored first and then goes through evaluate(), which signals only
 * real differences. Until the timer fires, the result stays Splash whatever the other inputs say.
 */
#include "core/applicationroot.h"

ApplicationRoot::ApplicationRoot(int readyDelayMs, QObject *parent)
    : QObject(parent)
{
    m_readyTimer.setSingleShot(true);
    m_readyTimer.setInterval(readyDelayMs);
    connect(&m_readyTimer, &QTimer::timeout, this, [this] {
        m_ready = true;
        // Sent before evaluate(), so listeners still see the previous screen.
        Q_EMIT readyChanged();
        evaluate();
    });
}

void ApplicationRoot::start()
{
    if (!m_ready && !m_readyTimer.isActive())
        m_readyTimer.start();
}

void ApplicationRoot::setUpdateState(bool updateAvailable, bool hasInfo, bool forceUpdate, bool dismissed)
{
    m_updateAvailable = updateAvailable;
    m_hasInfo = hasInfo;
    m_forceUpdate = forceUpdate;
    m_dismissed = dismissed;
    evaluate();
}

void ApplicationRoot::setAuthState(bool isAuthenticated, bool initializing)
{
    m_authenticated = isAuthenticated;
    m_initializing = initializing;
    evaluate();
}

QString ApplicationRoot::splashStatus() const
{
    return m_ready ? QStringLiteral("Initializing Secure Protocol") : QStringLiteral("Verifying Build Integrity");
}

ApplicationRoot::Screen ApplicationRoot::select(bool ready, bool updateAvailable, bool forceUpdate, bool initializing,
                                                bool authenticated)
{
    if (!ready)
        return Screen::Splash;
    // Comes before the sign-in checks, so a forced update also covers a signed-in user.
    if (updateAvailable && forceUpdate)
        return Screen::ForcedUpdate;
    if (initializing)
        return Screen::Splash;
    if (authenticated)
        return Screen::Workspace;
    return Screen::Login;
}

void ApplicationRoot::evaluate()
{
    // A forced update without info does not take the screen: a signed-in user gets Workspace, and
    // no card either.
    const Screen next = select(m_ready, m_updateAvailable, m_hasInfo && m_forceUpdate, m_initializing, m_authenticated);
    const bool card = (next == Screen::Login || next == Screen::Workspace) && m_updateAvailable && m_hasInfo &&
        !m_forceUpdate && !m_dismissed;
    if (next != m_screen) {
        // Stored before the signal, so slots that call screen() read the new value.
        m_screen = next;
        Q_EMIT screenChanged(next);
    }
    if (card != m_updateCardVisible) {
        m_updateCardVisible = card;
        Q_EMIT updateCardVisibleChanged(card);
    }
}

void ApplicationRoot::requestRestart()
{
    if (m_restartPending)
        return;
    m_restartPending = true;
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT restartRequested(); }, Qt::QueuedConnection);
}
