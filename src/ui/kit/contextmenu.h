#pragma once

#include "ui/kit/contextmenuentry.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class HostTie;

/// The kit's context menu, drawn inside the main window above everything else. It closes on a click elsewhere,
/// on any scrolling, on Escape, after an entry is chosen and when its host is hidden; only while open does it listen
/// for those. It is deleted when its host is destroyed.
class ContextMenu : public QWidget
{
    Q_OBJECT
public:
    static constexpr int minimumWidth = 170;
    static constexpr int entryHeight = 26;
    static constexpr int separatorHeight = 9;

    /// host: the widget that opens the menu (the view); the menu is drawn in its window.
    explicit ContextMenu(QWidget *host);
    ~ContextMenu() override;

    /// Shows the visible entries at windowPos (pixels from the window's top left, kept inside the window).
    /// With no visible entry nothing is shown and false is returned.
    bool popup(const QPoint &windowPos, const QList<ContextMenuEntry> &entries);
    void closeMenu();
    bool isOpen() const { return isVisible(); }

    /// The shown entries (visible ones, in order) and where each is drawn, in menu coordinates.
    QList<ContextMenuEntry> shownEntries() const { return m_entries; }
    QRect entryRect(int index) const;
    int indexOfLabel(const QString &label) const;

Q_SIGNALS:
    void triggered(const QString &label);
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int entryAt(const QPoint &pos) const;
    void trigger(int index);
    void moveHover(int step);
    QRect box() const;
    void followHostWindow();

    HostTie *m_tie = nullptr;
    QPointer<QWidget> m_window;
    QList<ContextMenuEntry> m_entries;
    int m_hover = -1;
    int m_pressed = -1;
    bool m_filtering = false;
};
