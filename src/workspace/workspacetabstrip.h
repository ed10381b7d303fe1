#pragma once

#include <QHash>
#include <QWidget>

class OverflowRow;
class QHBoxLayout;
class QPushButton;
class WorkspaceNavigation;

/// The row under the header: the items of the current menu group, then the group's action buttons.
class WorkspaceTabStrip : public QWidget
{
    Q_OBJECT
public:
    WorkspaceTabStrip(WorkspaceNavigation &navigation, QWidget *parent = nullptr);

    /// Which funding buttons a client gets (home group only).
    void setFunding(bool deposit, bool withdrawal);
    /// Rebuilds the items when the current group changed and re-reads the highlights.
    void refresh();

    QString group() const { return m_group; }
    QPushButton *itemButton(const QString &id) const { return m_items.value(id); }

Q_SIGNALS:
    void newPositionClicked();
    void depositClicked();
    void withdrawClicked();
    void manualPositionClicked();
    /// " KEYBOARD SHORTCUTS" of the help group.
    void shortcutsClicked();

private:
    void rebuild();
    QPushButton *actionButton(const QString &text, const char *name, const QString &tone);

    WorkspaceNavigation &m_nav;
    QHBoxLayout *m_layout = nullptr;
    QHBoxLayout *m_itemsLayout = nullptr;
    OverflowRow *m_row = nullptr;
    QString m_group;
    bool m_built = false;
    bool m_deposit = false;
    bool m_withdrawal = false;
    QHash<QString, QPushButton *> m_items;
    QList<QWidget *> m_widgets;
};
