#pragma once

#include <QWidget>

/// A panel's title: upper case, bold, underlined in the accent colour.
class PanelHeading : public QWidget
{
    Q_OBJECT
public:
    explicit PanelHeading(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    /// The text as shown (upper case).
    QString displayedText() const { return m_text.toUpper(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};
