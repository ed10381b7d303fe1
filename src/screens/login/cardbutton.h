#pragma once

#include "screens/login/loginicons.h"

#include <QAbstractButton>
#include <QTimer>

/// The wide buttons of the login card: the filled "LOGIN" button (a spinning mark instead of its text while busy)
/// and the outlined registration button.
class CardButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Kind { Primary, Outline };
    CardButton(Kind kind, const QString &text, QWidget *parent = nullptr);
    void setGlyph(LoginIcons::Glyph glyph);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    QSize sizeHint() const override { return {320, 48}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    void paintFace(QPainter &p, const QRectF &box, bool hot, bool enabled);

    Kind m_kind;
    bool m_busy = false;
    bool m_hasGlyph = false;
    LoginIcons::Glyph m_glyph = LoginIcons::Glyph::User;
    int m_angle = 0;
    QTimer m_spin;
};
