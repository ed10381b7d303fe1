#pragma once

#include <QFrame>

/// One row of the running notifications: its actions show only while the pointer is over it.
class NotificationRow : public QFrame
{
    Q_OBJECT
public:
    explicit NotificationRow(QWidget *parent = nullptr);

    /// The box of the row's actions (the row takes ownership); hidden until the pointer enters.
    void setActions(QWidget *actions);
    QWidget *actions() const { return m_actions; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QWidget *m_actions = nullptr;
};
