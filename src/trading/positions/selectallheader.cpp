/*
 * Draws a tick box in the header's first section and reports clicks on it, leaving the change of
 * state to whoever handles boxClicked.
 */
#include "trading/positions/selectallheader.h"

#include "ui/kit/theme.h"

#include <QMouseEvent>
#include <QPainter>

SelectAllHeader::SelectAllHeader(std::function<PositionsDelegate::Box()> state, QWidget *parent)
    : KitHeaderView(parent)
    , m_state(std::move(state))
{
    setObjectName(QStringLiteral("positionsHeader"));
    setToolTip(QString());
}

QRect SelectAllHeader::boxRect() const
{
    return QRect(sectionViewportPosition(0), 0, sectionSize(0), height());
}

void SelectAllHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    KitHeaderView::paintSection(painter, rect, logicalIndex);
    // The index is logical, so the box stays with column 0 even if sections are moved.
    if (logicalIndex != 0 || !rect.isValid())
        return;
    const PositionsDelegate::Box box = m_state ? m_state() : PositionsDelegate::Box::Unchecked;
    PositionsDelegate::paintBox(*painter, rect.adjusted(0, 0, 0, -1), box, true);
}

void SelectAllHeader::mousePressEvent(QMouseEvent *event)
{
    // The base class does not see this press, so its own handling, such as sorting, does not
    // start.
    if (event->button() == Qt::LeftButton && logicalIndexAt(event->position().toPoint()) == 0) {
        event->accept();
        Q_EMIT boxClicked();
        viewport()->update();
        return;
    }
    KitHeaderView::mousePressEvent(event);
}
