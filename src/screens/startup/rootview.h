#pragma once

#include "core/applicationroot.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class ForcedUpdateScreen;
class SplashScreen;
class UpdateCard;

/// Shows the screen the application root selects; each screen is built when it appears and dropped when it goes.
class RootView : public QWidget
{
    Q_OBJECT
public:
    using ScreenFactory = std::function<QWidget *(QWidget *parent)>;

    RootView(ApplicationRoot &root, const QString &installedVersion, ScreenFactory loginScreen,
             ScreenFactory workspaceScreen, std::function<void(const QString &)> openUrl, QWidget *parent = nullptr);

    /// The release the update screens describe (from the latest update check).
    void setRelease(const QString &latestVersion, const QString &releaseNotes, const QString &downloadUrl);

    QWidget *currentScreen() const { return m_current; }
    UpdateCard *updateCard() const { return m_card; }

Q_SIGNALS:
    void dismissUpdateRequested();
    void screenShown(ApplicationRoot::Screen screen, QWidget *widget);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showScreen(ApplicationRoot::Screen screen);

    ApplicationRoot &m_root;
    QString m_installed;
    ScreenFactory m_loginFactory;
    ScreenFactory m_workspaceFactory;
    std::function<void(const QString &)> m_openUrl;
    QString m_latest;
    QString m_notes;
    QString m_downloadUrl;
    QPointer<QWidget> m_current;
    ApplicationRoot::Screen m_currentKind = ApplicationRoot::Screen::Splash;
    UpdateCard *m_card;
};
