#pragma once

#include <QColor>
#include <QWidget>

/// One box of a quote strip: a caption over a price. A clickable box copies its price when
/// clicked; a highlighted box is tinted in its accent colour.
class QuoteCell : public QWidget
{
    Q_OBJECT
public:
    QuoteCell(const QString &caption, bool clickable, QWidget *parent = nullptr);

    void setValue(const QString &text, const QColor &color);
    QString value() const { return m_value; }
    void setHighlight(bool highlight, const QColor &accent);
    bool isHighlighted() const { return m_highlight; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_caption;
    QString m_value;
    QColor m_valueColor;
    QColor m_accent;
    bool m_clickable;
    bool m_highlight = false;
    bool m_hover = false;
};
