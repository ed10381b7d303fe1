#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>

class QPainter;
class QToolButton;

/// A card floating in a corner of its host, above whatever the host shows, following its resizes, with the kit's
/// shadowed card look and close mark.
class CornerCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int margin = 12;

    /// Hides the card at once.
    void dismiss();

    bool isShown() const { return m_shown; }
    Qt::Corner corner() const { return m_corner; }
    QMargins margins() const { return m_margins; }
    QToolButton *closeButton() const { return m_close; }

Q_SIGNALS:
    /// After the card goes, by time, by its close mark or by dismiss().
    void dismissed();

protected:
    /// host: the widget whose corner it stands in. minWidth: how narrow it may get in a narrow host. The close
    /// mark is made here; the subclass names it and puts it in its layout.
    CornerCard(QWidget *host, int minWidth, Qt::Corner corner = Qt::TopRightCorner);

    void setCorner(Qt::Corner corner);
    void setMargins(const QMargins &margins);

    /// Places the card in its corner, shows it above the host's other children and repaints it.
    void showCard();
    /// Called by dismiss(), shown or not, before the card hides: stop what keeps the card up.
    virtual void stopShowing() { }

    /// Draws the subclass's part of the card, clipped to the card's rounded surface `box`.
    virtual void paintContent(QPainter &painter, const QRectF &box) = 0;
    virtual QColor borderColor() const;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QPointer<QWidget> m_host;
    int m_minWidth;
    Qt::Corner m_corner;
    QMargins m_margins{margin, margin, margin, margin};
    bool m_shown = false;
    QToolButton *m_close = nullptr;
};
