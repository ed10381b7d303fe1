#pragma once

#include <QWidget>

/// The left column of the login screen: the three-line headline, the motto and the three feature rows, over a faint
/// drawing of candlesticks and stars.
class LoginHero : public QWidget
{
    Q_OBJECT
public:
    explicit LoginHero(QWidget *parent = nullptr);

    /// The texts shown, top to bottom (for tests and accessibility).
    static QStringList texts();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void paintBackdrop(QPainter &p);
};
