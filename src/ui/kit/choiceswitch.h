#pragma once

#include "app/table/kittabletypes.h"

#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;

/// A row of joined buttons of which exactly one is chosen ("BUY" / "SELL", "LOT" / "QTY", "NRML" / "MIS"); the
/// chosen one is filled with the colour of its tone.
class ChoiceSwitch : public QWidget
{
    Q_OBJECT
public:
    struct Option
    {
        QString value;
        QString label;
        KitTone tone; ///< the fill of the chosen button
    };

    explicit ChoiceSwitch(const QList<Option> &options, QWidget *parent = nullptr);

    QString value() const { return m_value; }
    /// Marks an option chosen without emitting chosen().
    void setValue(const QString &value);
    QPushButton *button(const QString &value) const;

Q_SIGNALS:
    /// The user picked an option.
    void chosen(const QString &value);

private:
    QList<Option> m_options;
    QList<QPushButton *> m_buttons;
    QString m_value;
};
