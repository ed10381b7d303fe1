/*
 * Asks for a reason, passes it to the model with the record keys, and closes once the model
 * reports success.
 */
#pragma once

#include "ui/kit/dialogwindow.h"

#include <QStringList>

class HistoryModel;
class QLabel;
class QPlainTextEdit;

/// The modal deletion of one or several history records with a mandatory, audited reason.
class HistoryDeleteDialog : public DialogWindow
{
    Q_OBJECT
public:
    HistoryDeleteDialog(QWidget *host, HistoryModel &model, QStringList keys);

    QStringList keys() const { return m_keys; }
    QLabel *errorLine() const { return m_error; }

    static QString warningTitle(int count);
    static QString warningText(int count);
    static QString confirmLabel(int count);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void submit();

    // Not owned: the model has to outlive the dialog.
    HistoryModel &m_model;
    // Fixed at construction; their number also decides between singular and batch wording.
    QStringList m_keys;
    QLabel *m_error = nullptr;
    QPlainTextEdit *m_reason = nullptr;
};
