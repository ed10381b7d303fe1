/*
 * Shows a row's action box while the pointer is over the row, switching it on enter and leave
 * events.
 */
#include "admin/settings/notificationrow.h"

#include <QEnterEvent>

NotificationRow::NotificationRow(QWidget *parent)
    : QFrame(parent)
{
    setAttribute(Qt::WA_Hover);
}

void NotificationRow::setActions(QWidget *actions)
{
    m_actions = actions;
    m_actions->setParent(this);
    // No enter event follows if the pointer is already inside, so the starting state comes from
    // underMouse().
    m_actions->setVisible(underMouse());
}

void NotificationRow::enterEvent(QEnterEvent *event)
{
    QFrame::enterEvent(event);
    if (m_actions)
        m_actions->show();
}

void NotificationRow::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    if (m_actions)
        m_actions->hide();
}
