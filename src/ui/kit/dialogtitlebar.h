#pragma once

#include <QPoint>
#include <QWidget>

class QLabel;
class QToolButton;

/// The white title bar of a dialog window: its title, the close mark, and the handle for moving the dialog.
class DialogTitleBar : public QWidget
{
    Q_OBJECT
public:
    explicit DialogTitleBar(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    QToolButton *closeButton() const { return m_close; }

Q_SIGNALS:
    void closeClicked();
    /// The pointer pressed on the bar moved; delta is the distance from where the press began (global pixels).
    void dragged(const QPoint &delta);
    void dragStarted();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title = nullptr;
    QToolButton *m_close = nullptr;
    bool m_dragging = false;
    QPoint m_pressGlobal;
};
