#pragma once

#include <QWidget>

/// A round mark of the Kite bridge: the title row's small state dot, or the Auth Layer's large key mark. Green while
/// the bridge is active, grey otherwise.
class BridgeMark : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Dot, Key };

    explicit BridgeMark(Kind kind, QWidget *parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return m_active; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintKey(QPainter &p, const QColor &ink);

    Kind m_kind;
    bool m_active = false;
};
