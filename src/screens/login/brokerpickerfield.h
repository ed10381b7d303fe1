#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

/// The "Server" field: the selected broker's name (or a dimmed placeholder) with a server icon and a chevron that
/// turns while the list is open.
class BrokerPickerField : public QAbstractButton
{
    Q_OBJECT
public:
    explicit BrokerPickerField(QWidget *parent = nullptr);
    /// `placeholder` shows the text dimmed.
    void setDisplay(const QString &text, bool placeholder);
    void setOpen(bool open);
    bool isOpen() const { return m_open; }
    bool isPlaceholder() const { return m_placeholder; }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    bool m_open = false;
    bool m_placeholder = true;
    qreal m_chevronAngle = 0;
    QVariantAnimation m_turn;
};
