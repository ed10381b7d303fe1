#pragma once

#include "app/scripts/scriptform.h"
#include "ui/kit/dialogwindow.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;

/// The "Create New Script" dialog: symbol in capitals, exchange, the five limits with Max Qty following Lot Size and
/// Max Lot, and the enabled box. OK asks for the create; the owner closes it on success.
class ScriptFormWindow : public DialogWindow
{
    Q_OBJECT
public:
    ScriptFormWindow(QWidget *host, const ScriptForm &form, const QStringList &exchanges);

    ScriptForm form() const { return m_form; }

Q_SIGNALS:
    void createRequested(const ScriptForm &form);

private:
    QLineEdit *numberField(const QString &name, const QString &value);
    void showForm();

    ScriptForm m_form;
    QLineEdit *m_symbol;
    QComboBox *m_exchange;
    QLineEdit *m_lotSize;
    QLineEdit *m_minLot;
    QLineEdit *m_maxLot;
    QLineEdit *m_minQty;
    QLineEdit *m_maxQty;
    QCheckBox *m_active;
};
