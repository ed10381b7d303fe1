#pragma once

#include <QHash>
#include <QWidget>

class HeaderIconButton;
class QLabel;
class QPushButton;
class WorkspaceNavigation;

/// The workspace's top bar: menu groups, the active-client badge, the user line, the update and settings buttons
/// and the window buttons.
class WorkspaceHeader : public QWidget
{
    Q_OBJECT
public:
    WorkspaceHeader(WorkspaceNavigation &navigation, QWidget *parent = nullptr);

    void setUserLine(const QString &line);
    /// The active client's name; empty hides the badge.
    void setActiveClient(const QString &name);
    void setUpdateAvailable(bool available);
    /// Re-reads the group visibility and the highlights from the navigation.
    void refresh();

    QPushButton *groupButton(const QString &group) const { return m_groups.value(group); }
    HeaderIconButton *updatesButton() const { return m_updates; }
    HeaderIconButton *settingsButton() const { return m_settings; }
    QWidget *activeClientBadge() const { return m_badge; }

Q_SIGNALS:
    void minimizeClicked();
    void logoutClicked();
    void exitClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void placeBadge();

    WorkspaceNavigation &m_nav;
    QHash<QString, QPushButton *> m_groups;
    QWidget *m_left = nullptr;
    QWidget *m_right = nullptr;
    QString m_clientName;
    QWidget *m_badge = nullptr;
    QLabel *m_badgeName = nullptr;
    QLabel *m_userLine = nullptr;
    HeaderIconButton *m_updates = nullptr;
    HeaderIconButton *m_settings = nullptr;
};
