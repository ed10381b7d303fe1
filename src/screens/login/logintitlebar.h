#pragma once

#include <QWidget>

class GlyphButton;

/// The login screen's own title bar: the mark and name at the left, minimise and close at the right. The empty
/// bar drags the window.
class LoginTitleBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 48;
    explicit LoginTitleBar(QWidget *parent = nullptr);

Q_SIGNALS:
    void minimizeClicked();
    void closeClicked();

protected:
    void paintEvent(QPaintEvent *) override;
};
