#pragma once

#include <QColor>
#include <QPoint>
#include <QWidget>

class QLabel;
class QToolButton;

/// The title bar of a dialog window: its title, an optional note beside it, the close mark, and the handle for
/// moving the dialog. Plain it is white with a rule under it; filled it takes a colour, with white text on it.
class DialogTitleBar : public QWidget
{
    Q_OBJECT
public:
    enum class Look { Plain, Filled };

    explicit DialogTitleBar(QWidget *parent = nullptr, Look look = Look::Plain);

    Look look() const { return m_look; }
    void setTitle(const QString &title);
    QString title() const;
    /// The smaller text beside the title (a plain bar shows it only when there is one).
    void setSubtitle(const QString &subtitle);
    QString subtitle() const;
    /// The fill of a filled bar.
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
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
    Look m_look;
    QColor m_color;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QToolButton *m_close = nullptr;
    bool m_dragging = false;
    QPoint m_pressGlobal;
};
