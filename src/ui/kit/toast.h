#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;
class QToolButton;

/// A small notice floating in a corner of its host: green with the heading "Success" or red with "Error", the
/// message, and a close mark. A new notice replaces the shown one. It hides itself after `durationMs` unless it
/// is sticky (then only the close mark or the view hides it).
class Toast : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Success, Error };
    static constexpr int defaultDurationMs = 3500;
    static constexpr int margin = 12;

    /// host: the widget whose corner it stands in (it follows the host's resizes). durationMs <= 0: sticky.
    explicit Toast(QWidget *host, int durationMs = defaultDurationMs);

    /// Qt::TopRightCorner (default) or Qt::BottomRightCorner, etc.
    void setCorner(Qt::Corner corner);
    Qt::Corner corner() const { return m_corner; }
    /// Distances from the host's edges (12 px each by default), e.g. to keep clear of a title row.
    void setMargins(const QMargins &margins);
    QMargins margins() const { return m_margins; }
    void setDuration(int durationMs) { m_durationMs = durationMs; }
    int duration() const { return m_durationMs; }

    /// Shows a notice, replacing the current one (and restarting the time it stays).
    void showMessage(Kind kind, const QString &message);
    void showSuccess(const QString &message) { showMessage(Kind::Success, message); }
    void showError(const QString &message) { showMessage(Kind::Error, message); }
    /// Hides the notice at once.
    void dismiss();

    bool isShown() const { return m_shown; }
    Kind kind() const { return m_kind; }
    /// "Success" or "Error".
    QString heading() const;
    QString message() const;
    QToolButton *closeButton() const { return m_close; }

    QSize sizeHint() const override;

Q_SIGNALS:
    /// After a notice goes, by time, by its close mark or by dismiss().
    void dismissed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();
    QColor accentColor() const;

    QPointer<QWidget> m_host;
    Qt::Corner m_corner = Qt::TopRightCorner;
    QMargins m_margins{margin, margin, margin, margin};
    int m_durationMs;
    Kind m_kind = Kind::Success;
    bool m_shown = false;
    QLabel *m_heading = nullptr;
    QLabel *m_message = nullptr;
    QToolButton *m_close = nullptr;
    QTimer *m_timer = nullptr;
};
