#pragma once

#include <QAbstractButton>

/// The "Remember Me" box: a rounded tick box with its label.
class RememberBox : public QAbstractButton
{
    Q_OBJECT
public:
    explicit RememberBox(const QString &text, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
};
