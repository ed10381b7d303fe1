#pragma once

#include "ui/kit/cornercard.h"

class ElidedLabel;
class QLabel;
class QVariantAnimation;

/// The "Download Complete" card shown in the lower right corner of its parent after an export was saved.
///
/// An overlay child of the view (it follows the parent's resizes and dies with it): the heading, the file name,
/// what was saved and where, a close mark "✕", and a bar that drains over the card's time, after which it hides.
class DownloadCard : public CornerCard
{
    Q_OBJECT
public:
    enum class Kind { Csv, Pdf };
    static constexpr int defaultDurationMs = 5000;

    explicit DownloadCard(QWidget *parent, int durationMs = defaultDurationMs);

    /// "Download Complete", the file name, "CSV Spreadsheet · Saved to Downloads" or "PDF Report · Saved to
    /// Downloads"; the bar starts full. A second call replaces the texts and restarts the time.
    void showSaved(const QString &fileName, Kind kind);

    Kind kind() const { return m_kind; }
    QString fileName() const;
    /// The detail line for a kind: "CSV Spreadsheet · Saved to Downloads" or "PDF Report · Saved to Downloads".
    static QString detailText(Kind kind);
    /// The part of the bar still shown: 1 when the card appears, 0 when it goes.
    qreal remaining() const { return m_remaining; }
    int duration() const { return m_durationMs; }

    QSize sizeHint() const override;

protected:
    void stopShowing() override;
    void paintContent(QPainter &painter, const QRectF &box) override;

private:
    int m_durationMs;
    Kind m_kind = Kind::Csv;
    qreal m_remaining = 0;
    QLabel *m_heading = nullptr;
    ElidedLabel *m_fileName = nullptr;
    QLabel *m_detail = nullptr;
    QVariantAnimation *m_drain = nullptr;
};
