#pragma once

#include <QWidget>

class QVariantAnimation;

/// Start screen: a bouncing-dots mark in a white tile with a pulsing halo, the title and a status line.
class SplashScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SplashScreen(QWidget *parent = nullptr);

    void setStatus(const QString &status);
    QString status() const { return m_status; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_status;
    QVariantAnimation *m_phase;
};
