#pragma once

#include "ui/kit/contextmenu.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class WorkspaceNavigation;

/// The bar of pinned bottom tabs: a click toggles a tab's panel, the open tab's close mark closes it, tabs drag
/// sideways to reorder, and a right click offers "Unpin Tab". Keyboard: arrows move the focus, Ctrl+arrows move
/// the tab, Space/Enter toggle, Delete unpins, the menu key opens the menu.
class BottomTabBar : public QWidget
{
    Q_OBJECT
public:
    BottomTabBar(WorkspaceNavigation &navigation, QWidget *parent = nullptr);
    ~BottomTabBar() override;

    void setPositionsCount(int count);
    /// Re-reads the shown tabs and the open one.
    void refresh();

    QStringList tabIds() const { return m_ids; }
    /// The text a tab shows ("Positions (3)").
    QString tabText(const QString &id) const;
    QRect tabRect(const QString &id) const;
    /// The close mark of the open tab; empty for other tabs.
    QRect closeRect(const QString &id) const;
    ContextMenu *contextMenu() const { return m_menu; }
    /// Opens the tab's context menu at a window position.
    void openMenu(const QString &id, const QPoint &windowPos);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Drag
    {
        QString id;
        QPoint pressPos;
        int grabOffset = 0; // pointer x minus the tab's left edge at the press
        bool moving = false;
        bool onClose = false;
        int pointerX = 0;
    };

    void layoutTabs();
    int tabWidth(const QString &id) const;
    int indexAt(const QPoint &pos) const;
    /// Where the dragged tab would land for the current pointer position.
    int dropIndex() const;
    QStringList displayOrder() const;

    WorkspaceNavigation &m_nav;
    QStringList m_ids;
    QList<QRect> m_rects;
    int m_positions = 0;
    int m_hover = -1;
    int m_focus = 0;
    std::optional<Drag> m_drag;
    QPointer<ContextMenu> m_menu;
};
