#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

/// The left column of the middle band that holds the navigator, with a handle on its right edge to resize it.
class NavigatorArea : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kInitialWidth = 280;
    static constexpr int kMinWidth = 200;
    static constexpr int kMaxWidth = 500;
    /// The pointer range (window x) in which dragging the edge sets the width.
    static constexpr int kDragMinX = 180;
    static constexpr int kDragMaxX = 480;
    static constexpr int kHandleWidth = 5;

    explicit NavigatorArea(QWidget *parent = nullptr);

    /// The width after a drag of the edge to window x: inside 180..480 it follows the pointer (kept within
    /// 200..500), elsewhere it stays.
    static int widthForPointer(int windowX, int currentWidth);

    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    int panelWidth() const { return m_width; }
    /// Kept within 200..500.
    void setPanelWidth(int width);
    /// Replaces what a drag of the edge does (it gets the pointer's window x), e.g. to let a navigator store of its
    /// own keep the width; that store then calls setPanelWidth.
    void setDragHandler(std::function<void(int windowX)> handler);
    QWidget *handle() const { return m_handle; }

Q_SIGNALS:
    void panelWidthChanged(int width);

private:
    friend class NavigatorHandle;
    void dragTo(int windowX);

    QWidget *m_handle = nullptr;
    QPointer<QWidget> m_content;
    int m_width = kInitialWidth;
    std::function<void(int)> m_dragHandler;
};
