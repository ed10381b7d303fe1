#pragma once

#include <QWidget>

/// The small blue dot that closes the Reports title row.
class ReportDot : public QWidget
{
    Q_OBJECT
public:
    explicit ReportDot(QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(12, 12); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
