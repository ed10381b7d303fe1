#pragma once

#include <QPointer>
#include <QWidget>

class WorkspaceNavigation;

/// The bar on the bottom panel's top edge: dragging it (or Up/Down while focused) changes the panel's height.
class PanelResizeBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 6;
    static constexpr int kKeyStep = 20;

    PanelResizeBar(WorkspaceNavigation &navigation, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int shownHeight() const;

    WorkspaceNavigation &m_nav;
    bool m_hover = false;
};

/// The bottom panel: the resize bar and the open tab's view, which it owns until another replaces it.
class BottomPanel : public QWidget
{
    Q_OBJECT
public:
    BottomPanel(WorkspaceNavigation &navigation, QWidget *parent = nullptr);
    ~BottomPanel() override;

    /// Shows `view` (taking it over) and deletes the previous one; nullptr just deletes it.
    void setView(QWidget *view);
    QWidget *view() const { return m_view; }
    PanelResizeBar *resizeBar() const { return m_bar; }

private:
    PanelResizeBar *m_bar = nullptr;
    QWidget *m_holder = nullptr;
    QPointer<QWidget> m_view;
    QList<QPointer<QWidget>> m_retired;
};
