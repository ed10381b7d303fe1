/*
 * Holds one content widget that fills the frameless window, with eight resize grips laid over its
 * rim. Changes of content, size or window state lead to layoutGrips(), which places the grips,
 * shows or hides them, and raises them above the content. Closing asks the guard first, which may
 * put it off.
 */
#include "shell/mainwindow.h"

#include "shell/appidentity.h"
#include "shell/edgegrip.h"

#include <QCloseEvent>
#include <QEvent>
#include <QIcon>

namespace {
const int kGrip = 4;
}

MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(AppIdentity::windowLabel);
    setWindowTitle(AppIdentity::windowTitle);
    setWindowIcon(QIcon(QStringLiteral(":/images/logo.svg")));
    setMinimumSize(900, 600);
    resize(AppIdentity::windowSize);
    for (Qt::Edges e : {Qt::Edges(Qt::LeftEdge), Qt::Edges(Qt::RightEdge), Qt::Edges(Qt::TopEdge),
                        Qt::Edges(Qt::BottomEdge), Qt::TopEdge | Qt::LeftEdge, Qt::TopEdge | Qt::RightEdge,
                        Qt::BottomEdge | Qt::LeftEdge, Qt::BottomEdge | Qt::RightEdge})
        m_grips.append(new EdgeGrip(e, this));
    layoutGrips();
}

void MainWindow::setContent(QWidget *content)
{
    if (m_content == content)
        return;
    // The old content is deleted at once, so this must not be called from code still running
    // inside it.
    delete m_content;
    m_content = content;
    if (content) {
        content->setParent(this);
        content->setGeometry(rect());
        content->show();
    }
    layoutGrips();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_content)
        m_content->setGeometry(rect());
    layoutGrips();
}

void MainWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        layoutGrips();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A true result cancels this close. The guard is asked again at the next attempt and must then
    // return false to let the window go.
    if (m_closeGuard && m_closeGuard()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    Q_EMIT closed();
}

void MainWindow::layoutGrips()
{
    const bool resizable = !(isMaximized() || isFullScreen());
    const int w = width();
    const int h = height();
    for (EdgeGrip *grip : std::as_const(m_grips)) {
        const Qt::Edges e = grip->edges();
        QRect r;
        // In a 1280x800 window the right grip sits at (1276, 4), 4 wide and 792 high, and the
        // bottom-right corner at (1276, 796), 4 by 4, so sides and corners do not overlap.
        const int x = (e & Qt::LeftEdge) ? 0 : (e & Qt::RightEdge) ? w - kGrip : kGrip;
        const int y = (e & Qt::TopEdge) ? 0 : (e & Qt::BottomEdge) ? h - kGrip : kGrip;
        const int gw = (e & (Qt::LeftEdge | Qt::RightEdge)) ? kGrip : w - 2 * kGrip;
        const int gh = (e & (Qt::TopEdge | Qt::BottomEdge)) ? kGrip : h - 2 * kGrip;
        r = QRect(x, y, gw, gh);
        grip->setGeometry(r);
        grip->setVisible(resizable);
        grip->raise();
    }
}
