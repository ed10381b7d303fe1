/*
 * Holds a content widget beside a thin handle and keeps the column at a fixed width that the user
 * can drag. The handle passes the pointer's window x to dragTo(), which gives it to a custom
 * handler if one is set and otherwise computes the new width itself. Either way setPanelWidth() is
 * where the width is clamped, applied and announced.
 */
#include "workspace/navigatorarea.h"

#include "workspace/workspacestyle.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

/// The edge handle: a thin strip that drags the navigator's width.
class NavigatorHandle : public QWidget
{
public:
    explicit NavigatorHandle(NavigatorArea *area)
        : QWidget(area)
        , m_area(area)
    {
        setObjectName(QStringLiteral("navigatorResizeHandle"));
        setFixedWidth(NavigatorArea::kHandleWidth);
        setCursor(Qt::SplitHCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_dragging || m_hover ? WorkspaceStyle::raised() : WorkspaceStyle::gutter());
        if (m_dragging || m_hover)
            p.fillRect(QRect(width() / 2 - 1, 0, 2, height()), WorkspaceStyle::accent());
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) {
            m_dragging = true;
            update();
        }
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Window coordinates are needed because the handle moves as the width changes, which would
        // shift a position local to it.
        if (m_dragging)
            m_area->dragTo(qRound(mapTo(window(), event->position()).x()));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) {
            m_dragging = false;
            update();
        }
    }
    void enterEvent(QEnterEvent *) override
    {
        m_hover = true;
        update();
    }
    void leaveEvent(QEvent *) override
    {
        m_hover = false;
        update();
    }

private:
    NavigatorArea *m_area;
    bool m_dragging = false;
    bool m_hover = false;
};

NavigatorArea::NavigatorArea(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("navigatorArea"));
    m_handle = new NavigatorHandle(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_handle);
    setFixedWidth(m_width + kHandleWidth);
}

// The window x is used directly as the width, which fits a column starting at the window's left
// edge. An x of 190 gives 200, 350 gives 350, and 490 keeps the current width.
int NavigatorArea::widthForPointer(int windowX, int currentWidth)
{
    if (windowX < kDragMinX || windowX > kDragMaxX)
        return currentWidth;
    return qBound(kMinWidth, windowX, kMaxWidth);
}

// Takes ownership of the content and deletes the previous one; null leaves just the handle. The
// new widget goes in at index 0 to stay left of the handle, with a stretch that gives it the
// remaining width.
void NavigatorArea::setContent(QWidget *content)
{
    delete m_content;
    m_content = content;
    if (content) {
        content->setParent(this);
        static_cast<QHBoxLayout *>(layout())->insertWidget(0, content, 1);
        content->show();
    }
}

void NavigatorArea::setPanelWidth(int width)
{
    width = qBound(kMinWidth, width, kMaxWidth);
    // The comparison comes after clamping, so asking for 600 when the width is already 500 emits
    // no signal.
    if (width == m_width)
        return;
    m_width = width;
    setFixedWidth(m_width + kHandleWidth);
    Q_EMIT panelWidthChanged(width);
}

void NavigatorArea::setDragHandler(std::function<void(int)> handler)
{
    m_dragHandler = std::move(handler);
}

void NavigatorArea::dragTo(int windowX)
{
    if (m_dragHandler)
        m_dragHandler(windowX);
    else
        setPanelWidth(widthForPointer(windowX, m_width));
}
