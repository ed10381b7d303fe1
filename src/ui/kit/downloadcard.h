#pragma once

#include <QPointer>
#include <QWidget>

class ElidedLabel;
class QLabel;
class QToolButton;
class QVariantAnimation;

/// The "Download Complete" card shown in the lower right corner of its parent after an export was saved.
///
/// An overlay child of the view (it follows the parent's resizes and dies with it): the heading, the file name,
/// what was saved and where, a close mark "✕", and a bar that drains over the card's time, after which it hides.
class DownloadCard : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Csv, Pdf };
    static constexpr int defaultDurationMs = 5000;
    static constexpr int margin = 12;

    explicit DownloadCard(QWidget *parent, int durationMs = defaultDurationMs);

    /// "Download Complete", the file name, "CSV Spreadsheet · Saved to Downloads" or "PDF Report · Saved to
    /// Downloads"; the bar starts full. A second call replaces the texts and restarts the time.
    void showSaved(const QString &fileName, Kind kind);
    /// Hides the card at once.
    void dismiss();

    bool isShown() const { return m_shown; }
    Kind kind() const { return m_kind; }
    QString fileName() const;
    /// The detail line for a kind: "CSV Spreadsheet · Saved to Downloads" or "PDF Report · Saved to Downloads".
    static QString detailText(Kind kind);
    /// The part of the bar still shown: 1 when the card appears, 0 when it goes.
    qreal remaining() const { return m_remaining; }
    int duration() const { return m_durationMs; }
    QToolButton *closeButton() const { return m_close; }

    QSize sizeHint() const override;

Q_SIGNALS:
    /// After the card goes, by time, by its close mark or by dismiss().
    void dismissed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QPointer<QWidget> m_host;
    int m_durationMs;
    Kind m_kind = Kind::Csv;
    bool m_shown = false;
    qreal m_remaining = 0;
    QLabel *m_heading = nullptr;
    ElidedLabel *m_fileName = nullptr;
    QLabel *m_detail = nullptr;
    QToolButton *m_close = nullptr;
    QVariantAnimation *m_drain = nullptr;
};
