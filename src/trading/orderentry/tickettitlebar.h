#pragma once

#include <QColor>
#include <QPoint>
#include <QWidget>

class QLabel;
class QToolButton;

/// The title bar of the New Position ticket, filled with the colour of the chosen side; it also moves the ticket.
class TicketTitleBar : public QWidget
{
    Q_OBJECT
public:
    explicit TicketTitleBar(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    QToolButton *closeButton() const { return m_close; }

Q_SIGNALS:
    void closeClicked();
    /// The pointer pressed on the bar moved by delta (global pixels) since the press.
    void dragged(const QPoint &delta);
    void dragStarted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QColor m_color;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QToolButton *m_close = nullptr;
    bool m_dragging = false;
    QPoint m_pressGlobal;
};
