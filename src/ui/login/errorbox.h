#pragma once

#include <QWidget>

class QLabel;

/// The red box above the LOGIN button that says why the last login failed.
class ErrorBox : public QWidget
{
    Q_OBJECT
public:
    explicit ErrorBox(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QLabel *m_label;
};
