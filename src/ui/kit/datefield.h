#pragma once

#include <QDate>
#include <QDateEdit>

/// A calendar date field that may be empty: it shows its placeholder until a date is picked, and Delete or
/// Backspace on the whole field empties it again.
class DateField : public QDateEdit
{
    Q_OBJECT
public:
    explicit DateField(const QString &placeholder, QWidget *parent = nullptr);

    /// An invalid date while empty.
    QDate value() const;
    void setValue(const QDate &date);

Q_SIGNALS:
    /// The user picked a date or emptied the field.
    void valueChanged(const QDate &date);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QDate m_last;
};
