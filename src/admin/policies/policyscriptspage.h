#pragma once

#include "admin/policies/policypage.h"

class QLineEdit;
class SuggestionList;

/// The "Script Overrides" section: fixed margins per lot for single symbols, found with the symbol search.
class PolicyScriptsPage : public PolicyPage
{
    Q_OBJECT
public:
    /// `floatIn`: the widget the search's result list floats over (the dialog's content).
    PolicyScriptsPage(PolicyEditorModel &model, QWidget *floatIn, QWidget *parent = nullptr);

    void refill() override;
    QLineEdit *searchField() const { return m_search; }
    SuggestionList *results() const { return m_results; }

private:
    void rebuildCards();
    QWidget *buildCard(const QString &symbol);
    void showResults();

    QLineEdit *m_search = nullptr;
    SuggestionList *m_results = nullptr;
    QWidget *m_cardsBox = nullptr;
    QStringList m_shown;
};
