#pragma once

#include "ui/kit/kitheaderview.h"

#include <functional>

/// A table header with a tick box in its first section, for selecting or clearing all shown rows.
class SelectAllHeader : public KitHeaderView
{
    Q_OBJECT
public:
    /// state: what the box shows now (read at every paint).
    SelectAllHeader(std::function<Qt::CheckState()> state, QWidget *parent = nullptr);

    /// Where the box is drawn, in header coordinates.
    QRect boxRect() const;

Q_SIGNALS:
    void boxClicked();

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::function<Qt::CheckState()> m_state;
};
