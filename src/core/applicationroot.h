#pragma once

#include <QObject>
#include <QTimer>

/// Decides which full-window screen shows, from the ready gate, the update check and the sign-in state.
class ApplicationRoot : public QObject
{
    Q_OBJECT
public:
    enum class Screen { Splash, ForcedUpdate, Login, Workspace };
    Q_ENUM(Screen)

    explicit ApplicationRoot(int readyDelayMs = 500, QObject *parent = nullptr);

    /// Starts the ready gate. Everything else of the start sequence is wired by the owner of the run.
    void start();

    // Inputs; each change re-evaluates the screen.
    void setUpdateState(bool updateAvailable, bool hasInfo, bool forceUpdate, bool dismissed);
    void setAuthState(bool isAuthenticated, bool initializing);

    bool isReady() const { return m_ready; }
    Screen screen() const { return m_screen; }
    /// The splash status line for the current state ("Verifying Build Integrity" / "Initializing Secure Protocol").
    QString splashStatus() const;
    bool updateCardVisible() const { return m_updateCardVisible; }

    /// Pure selection rule, for the table of cases.
    static Screen select(bool ready, bool updateAvailable, bool forceUpdate, bool initializing, bool authenticated);

    /// Asks for an application restart; any number of requests before it happens give one restart.
    void requestRestart();

Q_SIGNALS:
    void screenChanged(ApplicationRoot::Screen screen);
    void updateCardVisibleChanged(bool visible);
    void readyChanged();
    /// Emitted once (queued) for any number of restart requests; the owner then rebuilds the run.
    void restartRequested();

private:
    void evaluate();

    QTimer m_readyTimer;
    bool m_ready = false;
    bool m_updateAvailable = false;
    bool m_hasInfo = false;
    bool m_forceUpdate = false;
    bool m_dismissed = false;
    bool m_authenticated = false;
    bool m_initializing = true;
    bool m_restartPending = false;
    Screen m_screen = Screen::Splash;
    bool m_updateCardVisible = false;
};
