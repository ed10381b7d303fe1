#pragma once

#include "admin/policies/policypage.h"

class QLineEdit;
class SuggestionList;

/// The "Assignments" section: for a stored policy, the client search that moves a client onto it and the number
/// of clients trading under it; for a new one, only the advice to save first.
class PolicyAssignPage : public PolicyPage
{
    Q_OBJECT
public:
    /// `floatIn`: the widget the search's result list floats over (the dialog's content).
    PolicyAssignPage(PolicyEditorModel &model, QWidget *floatIn, QWidget *parent = nullptr);

    void refill() override;
    QLineEdit *searchField() const { return m_search; }
    SuggestionList *results() const { return m_results; }

private:
    void buildStored(QWidget *floatIn);
    void showResults();
    void refreshCount();

    QLabel *m_heading = nullptr;
    QLineEdit *m_search = nullptr;
    SuggestionList *m_results = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_countLine = nullptr;
};
