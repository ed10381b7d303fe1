#pragma once

// The alert stack is an overlay of the workspace widget, created with it:
//
//     new AlertStack(alerts, sounds, workspaceWidget);   // lives in the host's window, dies with the host
//
// It places itself at the host's right edge, 128 px above its bottom, stays above everything else in the window
// (the dialogs' layers and floating windows included; only a context menu may cover it), shows only while the
// host is shown and hides itself while there is no card.

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

struct Alert;
class AlertCard;
class AlertStore;
class HostTie;
class SoundSink;

/// The column of alert cards over the workspace, newest on top, with their enter, move and leave transitions.
class AlertStack : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kBottomOffset = 128;
    static constexpr int kGap = 2; ///< between cards (their shadow margins add to it)
    static constexpr int kEnterMs = 300;
    static constexpr int kMoveMs = 250;
    static constexpr int kLeaveMs = 200;

    AlertStack(AlertStore &store, SoundSink &sounds, QWidget *host);
    ~AlertStack() override;

    /// The cards in their order on screen (top first), leaving ones included.
    QList<AlertCard *> cards() const;
    /// The card of an alert, or nullptr.
    AlertCard *cardFor(const QString &id) const;
    /// The frame timer runs (something moves or a line drains while shown).
    bool isAnimating() const { return m_frame.isActive(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Slot
    {
        AlertCard *card = nullptr;
        qint64 enterStart = 0;
        qint64 leaveStart = -1;
        qreal y = 0; ///< current top, in host coordinates
        qreal fromY = 0;
        qreal toY = 0;
        qint64 moveStart = -1;
        bool placed = false;
    };

    void add(const Alert &alert);
    void remove(const QString &id);
    void relayout(bool animate);
    void step();
    void applyGeometry();
    void scheduleFrame();
    void raiseLater();
    void watchWindow(bool watch);
    void watchSibling(QObject *child);
    void followHostWindow();
    bool hostShowing() const;
    QPoint hostOrigin() const;

    AlertStore &m_store;
    SoundSink &m_sounds;
    QPointer<QWidget> m_host;
    HostTie *m_tie = nullptr;
    QList<Slot> m_slots;
    QElapsedTimer m_time;
    QTimer m_frame;
    bool m_raisePending = false;
};
