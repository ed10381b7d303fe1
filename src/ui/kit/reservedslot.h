#pragma once

#include <QList>
#include <QWidget>

class QLabel;

/// Keeps room for message lines that come and go (a form's error, a field's hint): while they are hidden the slot
/// still takes the height of one line, so the fields and buttons below do not move when a message appears. A message
/// that needs more than one line makes the slot taller.
class ReservedSlot : public QWidget
{
    Q_OBJECT
public:
    /// `lines` become the slot's children, stacked in order.
    explicit ReservedSlot(const QList<QLabel *> &lines, QWidget *parent = nullptr);

    /// The height kept while every line is hidden: one line of text with the line's padding and border.
    int reservedHeight() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    QList<QLabel *> m_lines;
};
