/*
 * Shows one tab view at a time under a bar that resizes the panel. The bar keeps no height of its
 * own: mouse and key input goes to WorkspaceNavigation, which holds the height and the resizing
 * state. BottomPanel places the current view in a holder widget and retires replaced views,
 * deleting them later through the event loop or, at the latest, in its destructor.
 */
#include "workspace/bottompanel.h"

#include "app/workspace/workspacenavigation.h"
#include "workspace/workspacestyle.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

PanelResizeBar::PanelResizeBar(WorkspaceNavigation &navigation, QWidget *parent)
    : QWidget(parent)
    , m_nav(navigation)
{
    setObjectName(QStringLiteral("bottomPanelResizeBar"));
    setFixedHeight(kHeight);
    setCursor(Qt::SizeVerCursor);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(QStringLiteral("Drag to resize"));
}

void PanelResizeBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool active = m_hover || m_nav.isResizingPanel() || hasFocus();
    p.fillRect(rect(), active ? WorkspaceStyle::raised() : WorkspaceStyle::gutter());
    // A short grip in the middle.
    p.setPen(Qt::NoPen);
    p.setBrush(active ? WorkspaceStyle::accentText() : WorkspaceStyle::muted());
    const qreal cy = height() / 2.0;
    // Five dots, 6 px apart, from 12 px left of the centre to 12 px right.
    for (int i = -2; i <= 2; ++i)
        p.drawEllipse(QPointF(width() / 2.0 + i * 6, cy), 1.1, 1.1);
}

void PanelResizeBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The workspace may show the panel lower than asked (a short window); a drag starts from what is shown.
    m_nav.setPanelHeight(shownHeight());
    // Global coordinates are used because the bar itself moves as the panel resizes, which would
    // shift local ones.
    m_nav.beginPanelResize(qRound(event->globalPosition().y()));
    update();
}

int PanelResizeBar::shownHeight() const
{
    // The parent's height is the real one only while it is visible; otherwise the stored height is
    // used.
    return parentWidget() && parentWidget()->isVisible() ? parentWidget()->height() : m_nav.panelHeight();
}

void PanelResizeBar::mouseMoveEvent(QMouseEvent *event)
{
    // Ignores moves made with another button held, which never began a resize.
    if (m_nav.isResizingPanel())
        m_nav.dragPanelResize(qRound(event->globalPosition().y()));
}

void PanelResizeBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_nav.endPanelResize();
    update();
}

void PanelResizeBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up)
        m_nav.setPanelHeight(shownHeight() + kKeyStep);
    else if (event->key() == Qt::Key_Down)
        m_nav.setPanelHeight(shownHeight() - kKeyStep);
    else
        QWidget::keyPressEvent(event);
}

void PanelResizeBar::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void PanelResizeBar::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QWidget::leaveEvent(event);
}

BottomPanel::BottomPanel(WorkspaceNavigation &navigation, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bottomPanel"));
    setAttribute(Qt::WA_StyledBackground, true);
    m_bar = new PanelResizeBar(navigation, this);
    m_holder = new QWidget(this);
    auto *holder = new QVBoxLayout(m_holder);
    holder->setContentsMargins(WorkspaceStyle::gutterPx, 0, WorkspaceStyle::gutterPx, 0);
    holder->setSpacing(0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_holder, 1);
}

BottomPanel::~BottomPanel()
{
    // Views still waiting for their deletion go now, while what they were built over exists.
    for (const QPointer<QWidget> &view : std::as_const(m_retired))
        delete view.data();
}

void BottomPanel::setView(QWidget *view)
{
    if (m_view) {
        // Deleted once control is back in the event loop: the call may come from inside the old view.
        m_view->hide();
        // Unparenting also takes the old view out of the holder's layout, leaving the room to the
        // new one.
        m_view->setParent(nullptr);
        m_view->deleteLater();
        // Dropping entries already deleted keeps the list from growing with every tab change.
        m_retired.removeIf([](const QPointer<QWidget> &v) { return v.isNull(); });
        m_retired.append(m_view);
    }
    m_view = view;
    if (view) {
        view->setParent(m_holder);
        static_cast<QVBoxLayout *>(m_holder->layout())->addWidget(view, 1);
        // Changing the parent hides a widget, so it must be shown again explicitly.
        view->show();
    }
}
