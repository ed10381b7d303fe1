/*
 * Adds a tick box to logical section 0 of a header. The box keeps no state: painting asks the
 * callback, and a click merely emits boxClicked, leaving the owner to change the selection.
 */
#include "ui/kit/selectallheader.h"

#include "ui/kit/theme.h"

#include <QMouseEvent>
#include <QPainter>

SelectAllHeader::SelectAllHeader(std::function<Qt::CheckState()> state, QWidget *parent)
    : KitHeaderView(parent)
    , m_state(std::move(state))
{
    setObjectName(QStringLiteral("selectAllHeader"));
    setToolTip(QString());
}

QRect SelectAllHeader::boxRect() const
{
    return QRect(sectionViewportPosition(0), 0, sectionSize(0), height());
}

void SelectAllHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    KitHeaderView::paintSection(painter, rect, logicalIndex);
    if (logicalIndex != 0 || !rect.isValid())
        return;
    Theme::paintTickBox(*painter, rect.adjusted(0, 0, 0, -1), m_state ? m_state() : Qt::Unchecked, true);
}

void SelectAllHeader::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && logicalIndexAt(event->position().toPoint()) == 0) {
        // The press ends here, so the base header does not also treat it as a press on the
        // section.
        event->accept();
        Q_EMIT boxClicked();
        // Directly connected slots have run by now, so this repaint reads the state they left.
        viewport()->update();
        return;
    }
    KitHeaderView::mousePressEvent(event);
}
