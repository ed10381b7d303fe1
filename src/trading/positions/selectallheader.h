#pragma once

#include "trading/positions/positionsdelegate.h"
#include "ui/kit/kitheaderview.h"

#include <functional>

/// The positions table's header: a tick box in the first section that selects or clears all shown rows.
class SelectAllHeader : public KitHeaderView
{
    Q_OBJECT
public:
    /// state: what the box shows now (read at every paint).
    SelectAllHeader(std::function<PositionsDelegate::Box()> state, QWidget *parent = nullptr);

    /// Where the box is drawn, in header coordinates.
    QRect boxRect() const;

Q_SIGNALS:
    void boxClicked();

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::function<PositionsDelegate::Box()> m_state;
};
