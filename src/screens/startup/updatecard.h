#pragma once

#include <QFrame>

#include <functional>

class QLabel;
class QPropertyAnimation;

/// Floating card at the bottom right announcing a newer (not forced) release.
class UpdateCard : public QFrame
{
    Q_OBJECT
public:
    UpdateCard(const QString &installedVersion, std::function<void(const QString &)> openUrl, QWidget *parent = nullptr,
               int slideMs = 260);

    void setRelease(const QString &latestVersion, const QString &downloadUrl);
    /// Slides in from the right edge of the parent, or out of it.
    void setShown(bool shown);
    bool isShown() const { return m_shown; }
    /// Keeps the card in its corner when the parent resizes.
    void reposition();

Q_SIGNALS:
    /// "Later" or the cross.
    void dismissRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPoint restingPos() const;
    QPoint hiddenPos() const;

    QString m_installed;
    QString m_downloadUrl;
    std::function<void(const QString &)> m_openUrl;
    QLabel *m_versions;
    QPropertyAnimation *m_slide;
    bool m_shown = false;
};
