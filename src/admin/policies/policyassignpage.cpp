/*
 * Lets the user search clients and assign them to a policy, and shows how many are assigned. Typed
 * text goes to PolicyAssignments, whose signals bring back the results and the count; a chosen row
 * is sent to assign(). A policy without an assignments object gets a note instead, and then the
 * heading and count labels are never made, so the refill methods test for them.
 */
#include "admin/policies/policyassignpage.h"

#include "app/policies/policyassignments.h"
#include "app/policies/policyeditormodel.h"
#include "app/policies/policytext.h"
#include "ui/kit/suggestionlist.h"
#include "ui/kit/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

PolicyAssignPage::PolicyAssignPage(PolicyEditorModel &model, QWidget *floatIn, QWidget *parent)
    : PolicyPage(model, parent)
{
    setObjectName(QStringLiteral("clientsPage"));
    // Decided once, when the page is constructed. Everything in buildStored() relies on the object
    // being there.
    if (!m_model.assignments()) {
        auto *first = new QLabel(QStringLiteral("Save policy first to assign clients"));
        first->setObjectName(QStringLiteral("saveFirstNote"));
        first->setAlignment(Qt::AlignCenter);
        first->setProperty("kitRole", "muted");
        first->setMinimumHeight(90);
        column()->addWidget(first);
        column()->addStretch(1);
        return;
    }
    buildStored(floatIn);
}

void PolicyAssignPage::buildStored(QWidget *floatIn)
{
    PolicyAssignments *a = m_model.assignments();
    m_heading = title(QString());
    m_heading->setObjectName(QStringLiteral("assignHeading"));
    column()->addWidget(m_heading);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("clientSearchField"));
    m_search->setPlaceholderText(QStringLiteral("Search by name or email..."));
    m_search->setClearButtonEnabled(true);
    // Without the permission the field is disabled, but heading and count are still shown.
    m_search->setEnabled(m_model.canManage());
    column()->addWidget(m_search);
    m_results = new SuggestionList(m_search, floatIn);
    m_results->setObjectName(QStringLiteral("clientResults"));
    // textEdited() is not sent when code calls clear(), so the connection below can empty the
    // field without starting another query.
    connect(m_search, &QLineEdit::textEdited, a, &PolicyAssignments::setQuery);
    connect(a, &PolicyAssignments::queryCleared, m_search, &QLineEdit::clear);
    connect(a, &PolicyAssignments::resultsChanged, this, &PolicyAssignPage::showResults);
    connect(m_results, &SuggestionList::openRequested, this, &PolicyAssignPage::showResults);
    // Blocks a second choice while an assignment is running.
    connect(a, &PolicyAssignments::assigningChanged, m_results, [this](bool busy) { m_results->setEnabled(!busy); });
    connect(m_results, &SuggestionList::chosen, this, [this, a](int row) {
        // The results may have been replaced since the list was filled, so the row is checked
        // against the current ones: with 3 results, rows 0 to 2 pass.
        if (row >= 0 && row < a->results().size())
            a->assign(a->results().at(row).id);
    });

    auto *stat = new QFrame;
    stat->setProperty("kitRole", "card");
    auto *sl = new QHBoxLayout(stat);
    sl->setContentsMargins(12, 10, 12, 10);
    sl->setSpacing(10);
    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("assignedCount"));
    m_count->setFont(Theme::font(22, true));
    sl->addWidget(m_count);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *word = new QLabel(QStringLiteral("clients"));
    word->setProperty("kitRole", "sectionTitle");
    texts->addWidget(word);
    m_countLine = new QLabel;
    m_countLine->setObjectName(QStringLiteral("assignedLine"));
    m_countLine->setProperty("kitRole", "hint");
    texts->addWidget(m_countLine);
    sl->addLayout(texts, 1);
    column()->addWidget(stat);
    column()->addStretch(1);
    connect(a, &PolicyAssignments::assignedChanged, this, &PolicyAssignPage::refreshCount);
    // The heading was created blank; this gives it and the count their first text, so it comes
    // after all labels are made.
    refill();
}

void PolicyAssignPage::showResults()
{
    PolicyAssignments *a = m_model.assignments();
    QList<SuggestionList::Item> items;
    for (const PolicyAssignments::Client &c : a->results())
        items.append({c.username, c.email, QString(), c.username.left(1)});
    m_results->setItems(items);
    // Both tests are needed: results can remain from an earlier query after the text has become
    // too short. Spaces around it don't count, so " an " has 2 characters.
    m_results->setShown(!items.isEmpty() && a->query().trimmed().size() >= PolicyAssignments::minimumChars);
}

void PolicyAssignPage::refill()
{
    PolicyPage::refill();
    if (m_heading)
        m_heading->setText(QStringLiteral("Assign Clients to %1").arg(m_model.form().name));
    refreshCount();
}

void PolicyAssignPage::refreshCount()
{
    // Also guards the line below, since a page without this label has no assignments object to
    // ask.
    if (!m_count)
        return;
    // A count that isn't known yet is shown as 0.
    const int n = m_model.assignments()->assignedCount().value_or(0);
    m_count->setText(QString::number(n));
    m_countLine->setText(PolicyText::assignedLine(n));
}
