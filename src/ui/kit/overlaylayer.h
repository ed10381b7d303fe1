#pragma once

#include "ui/kit/theme.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class HostTie;
class QVariantAnimation;

/// A layer over a whole top-level window: dims (and optionally blurs) what lies below, blocks its input while
/// shown, and paints a fading, growing snapshot while a dialog opens or closes. It belongs to the widget that opened
/// it: it hides while that host is hidden and is deleted, with whatever it carries, when the host is destroyed.
class OverlayLayer : public QWidget
{
    Q_OBJECT
public:
    /// host: the widget that opens the layer; the layer covers the host's window.
    explicit OverlayLayer(QWidget *host, QColor dim = Theme::dim());
    ~OverlayLayer() override;

    void setBlurred(bool blurred) { m_blurred = blurred; }
    /// While shown, keys, shortcuts and clicks for widgets of the window below this layer are dropped.
    void setModal(bool modal) { m_modal = modal; }
    bool isDying() const { return m_dying; }

    /// Covers the window, raises itself and starts catching input.
    void showLayer();
    void hideLayer();

    /// Animates the dim and the snapshot from the current progress to target (0 hidden, 1 shown).
    /// done runs once the target is reached; with ms <= 0 at once.
    void animateTo(qreal target, int ms, QPixmap snapshot, QRect snapshotRect, std::function<void()> done);
    qreal progress() const { return m_progress; }
    void setProgress(qreal progress)
    {
        m_progress = progress;
        update();
    }
    bool isAnimating() const;

    /// The card drawn on this layer: a soft shadow is painted around it.
    void setCardRect(const QRect &rect);

    /// Whether a widget lies inside this layer or inside something stacked above it in the same window.
    bool allows(QWidget *w) const;

Q_SIGNALS:
    void layerResized();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void captureBackground();
    QWidget *ownerWidget(QObject *o) const;
    void followHostWindow();
    void stopFiltering();

    HostTie *m_tie = nullptr;
    QPointer<QWidget> m_window;
    QColor m_dim;
    bool m_blurred = false;
    bool m_modal = true;
    bool m_dying = false;
    bool m_filtering = false;
    bool m_hiddenWithHost = false;
    qreal m_progress = 1.0;
    QPixmap m_background;
    QPixmap m_snapshot;
    QRect m_snapshotRect;
    QRect m_cardRect;
    QVariantAnimation *m_anim = nullptr;
};
