#pragma once

#include "screens/login/loginicons.h"

#include <QWidget>

class QLineEdit;

/// A text field of the login card: a rounded dark box with a leading icon, the edit, and an optional trailing
/// button.
class LoginField : public QWidget
{
    Q_OBJECT
public:
    LoginField(LoginIcons::Glyph glyph, const QString &placeholder, QWidget *parent = nullptr);
    QLineEdit *lineEdit() const { return m_edit; }
    void setTrailing(QWidget *widget);

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void mousePressEvent(QMouseEvent *) override;

private:
    LoginIcons::Glyph m_glyph;
    QLineEdit *m_edit;
};
