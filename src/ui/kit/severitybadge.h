#pragma once

#include "ui/kit/icons.h"

#include <QWidget>

/// A round badge with an icon in a severity's colour (the head of a confirmation dialog).
class SeverityBadge : public QWidget
{
    Q_OBJECT
public:
    SeverityBadge(Icons::Name icon, const QColor &color, const QColor &background, QWidget *parent = nullptr);
    void set(Icons::Name icon, const QColor &color, const QColor &background);
    Icons::Name iconName() const { return m_icon; }
    QSize sizeHint() const override { return QSize(44, 44); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Icons::Name m_icon;
    QColor m_color;
    QColor m_background;
};
