#pragma once

#include "ui/kit/icons.h"

#include <QAbstractButton>

class QVariantAnimation;

/// A square icon button of the workspace header; highlighted in the accent colour, optionally with a pulsing dot.
class HeaderIconButton : public QAbstractButton
{
    Q_OBJECT
public:
    HeaderIconButton(Icons::Name icon, QWidget *parent = nullptr);

    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }
    /// The red dot in the top right corner, pulsing while shown.
    void setDotVisible(bool visible);
    bool isDotVisible() const { return m_dot; }

    QSize sizeHint() const override { return {30, 28}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Icons::Name m_icon;
    bool m_highlighted = false;
    bool m_hover = false;
    bool m_dot = false;
    qreal m_pulse = 0;
    QVariantAnimation *m_anim = nullptr;
};
