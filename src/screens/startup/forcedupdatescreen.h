#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

/// Full-window screen shown while a forced newer release exists: versions, release notes, install button.
class ForcedUpdateScreen : public QWidget
{
    Q_OBJECT
public:
    /// `openUrl` hands an address to the system browser.
    ForcedUpdateScreen(const QString &installedVersion, std::function<void(const QString &)> openUrl,
                       QWidget *parent = nullptr);

    void setRelease(const QString &latestVersion, const QString &releaseNotes, const QString &downloadUrl);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void(const QString &)> m_openUrl;
    QString m_downloadUrl;
    QWidget *m_card;
    QLabel *m_latest;
    QLabel *m_notes;
    QPushButton *m_install;
};
