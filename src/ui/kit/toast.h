#pragma once

#include "ui/kit/cornercard.h"

class QLabel;
class QTimer;

/// A small notice floating in a corner of its host: green with the heading "Success" or red with "Error", the
/// message, and a close mark. A new notice replaces the shown one. It hides itself after `durationMs` unless it
/// is sticky (then only the close mark or the view hides it).
class Toast : public CornerCard
{
    Q_OBJECT
public:
    enum class Kind { Success, Error };
    static constexpr int defaultDurationMs = 3500;

    /// host: the widget whose corner it stands in (it follows the host's resizes). durationMs <= 0: sticky.
    explicit Toast(QWidget *host, int durationMs = defaultDurationMs);

    /// Qt::TopRightCorner (default) or Qt::BottomRightCorner, etc.
    using CornerCard::setCorner;
    /// Distances from the host's edges (12 px each by default), e.g. to keep clear of a title row.
    using CornerCard::setMargins;
    void setDuration(int durationMs) { m_durationMs = durationMs; }
    int duration() const { return m_durationMs; }

    /// Shows a notice, replacing the current one (and restarting the time it stays). `ownHeading` replaces the kind's
    /// heading ("Success", "Error") where a view names its notice ("Sync Error").
    void showMessage(Kind kind, const QString &message, const QString &ownHeading = QString());
    void showSuccess(const QString &message) { showMessage(Kind::Success, message); }
    void showError(const QString &message) { showMessage(Kind::Error, message); }

    Kind kind() const { return m_kind; }
    /// The heading shown: "Success", "Error", or the one the notice was given.
    QString heading() const;
    QString message() const;

    QSize sizeHint() const override;

protected:
    void stopShowing() override;
    void paintContent(QPainter &painter, const QRectF &box) override;
    QColor borderColor() const override;

private:
    QColor accentColor() const;

    int m_durationMs;
    Kind m_kind = Kind::Success;
    QString m_headingText;
    QLabel *m_heading = nullptr;
    QLabel *m_message = nullptr;
    QTimer *m_timer = nullptr;
};
