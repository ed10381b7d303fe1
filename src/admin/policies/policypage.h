#pragma once

#include "app/policies/policyrecord.h"

#include <QList>
#include <QPair>
#include <QWidget>

class PolicyEditorModel;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

/// Which editor a page belongs to: the Client Policies view's full editor, or the margins mode's reduced one.
enum class PolicyVariant { Client, Margins };

/// One section of the policy editor: fields bound to the editor model's form. refill() shows the form again after
/// the model replaced it (a reload, a symbol added); what the user types goes to the model at once.
class PolicyPage : public QWidget
{
    Q_OBJECT
public:
    explicit PolicyPage(PolicyEditorModel &model, QWidget *parent = nullptr);

    /// Shows the form's values in the bound fields (a field that already shows its value is left alone, so the
    /// cursor does not jump).
    virtual void refill();

protected:
    /// A number field bound to a text member of the form.
    QLineEdit *numberField(QString PolicyRecord::*field, const QString &objectName, const QString &hint, int decimals,
                           double bottom = 0, double top = 1e12);
    /// A check box bound to a flag of the form.
    QCheckBox *flagBox(const QString &label, bool PolicyRecord::*field, const QString &objectName);
    /// A preset button that is lit while `lit` says so (refreshed with the page).
    QPushButton *presetButton(const QString &label, const QString &objectName);

    static QLabel *title(const QString &text);
    static QLabel *tag(const QString &objectName);
    static QLabel *note(const QString &text, const QString &objectName = QString());
    /// Empties a box's layout; its widgets go once control returns (a button of theirs may be the one clicked).
    static void clearBox(QWidget *box);
    /// A page of "Label:" rows, added to this page's column.
    QGridLayout *addGrid();
    QVBoxLayout *column() const { return m_column; }

    PolicyEditorModel &m_model;

private:
    QVBoxLayout *m_column;
    QList<QPair<QLineEdit *, QString PolicyRecord::*>> m_texts;
    QList<QPair<QCheckBox *, bool PolicyRecord::*>> m_flags;
};
