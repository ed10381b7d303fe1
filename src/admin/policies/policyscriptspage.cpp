/*
 * Lets the user find a symbol and give it fixed margins per lot, one card per overridden symbol.
 * Typed text goes to the model's SymbolSearch, its results come back through symbolResultsChanged
 * into the floating list, and a chosen entry is handed to the model, which owns the overrides. The
 * cards mirror the model's symbol list: m_shown records the list they were built from, and refill
 * compares it with the current one to decide between rebuilding the cards and merely updating
 * their fields.
 */
#include "admin/policies/policyscriptspage.h"

#include "app/policies/policyeditormodel.h"
#include "app/trading/symbolsearch.h"
#include "ui/kit/formrows.h"
#include "ui/kit/icons.h"
#include "ui/kit/suggestionlist.h"
#include "ui/kit/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

PolicyScriptsPage::PolicyScriptsPage(PolicyEditorModel &model, QWidget *floatIn, QWidget *parent)
    : PolicyPage(model, parent)
{
    setObjectName(QStringLiteral("scriptsPage"));
    column()->addWidget(note(QStringLiteral("Set fixed margin per lot for specific symbols (e.g. CRUDEOIL, SILVER). "
                                            "These overrides take precedence over segment-level settings.")));
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("scriptSearchField"));
    m_search->setPlaceholderText(QStringLiteral("Search and select symbol to add (e.g. CRUDEOIL, GOLD, SILVER...)"));
    m_search->setClearButtonEnabled(true);
    column()->addWidget(m_search);
    m_results = new SuggestionList(m_search, floatIn);
    m_results->setObjectName(QStringLiteral("scriptResults"));

    SymbolSearch *search = m_model.symbolSearch();
    // Uses textEdited, which reports edits by the user and not calls to setText or clear. The
    // search can therefore empty the field through its cleared signal without that change coming
    // back as a new search text.
    connect(m_search, &QLineEdit::textEdited, search, &SymbolSearch::setText);
    connect(search, &SymbolSearch::cleared, m_search, &QLineEdit::clear);
    connect(&m_model, &PolicyEditorModel::symbolResultsChanged, this, &PolicyScriptsPage::showResults);
    connect(m_results, &SuggestionList::chosen, &m_model, &PolicyEditorModel::chooseSymbol);
    // Opening the list again goes through showResults too, so it is filled from the model's
    // current results and has to pass the same length test as fresh ones.
    connect(m_results, &SuggestionList::openRequested, this, &PolicyScriptsPage::showResults);
    connect(m_results, &SuggestionList::dismissed, search, &SymbolSearch::cancel);

    m_cardsBox = new QWidget;
    auto *cards = new QVBoxLayout(m_cardsBox);
    cards->setContentsMargins(0, 2, 0, 0);
    cards->setSpacing(5);
    column()->addWidget(m_cardsBox);
    column()->addStretch(1);
    // The box needs its layout before this call, since rebuildCards fetches that layout and adds
    // to it.
    rebuildCards();
}

void PolicyScriptsPage::showResults()
{
    QList<SuggestionList::Item> items;
    for (const Symbol &s : m_model.symbolResults())
        items.append(
            {s.displayName(), QStringLiteral("%1 • %2").arg(s.exchange, s.tradingsymbol), QString(), QString()});
    m_results->setItems(items);
    // The list stays hidden without results or when the text, less its outer spaces, is shorter
    // than the search minimum. Results still held from a longer text thus do not stay on show
    // after the user deletes most of it.
    m_results->setShown(!items.isEmpty() && m_search->text().trimmed().size() >= SymbolSearch::minimumChars);
}

// Rebuilds the cards when the symbols or their order changed. Otherwise the existing fields are
// kept and updated in place, so focus and cursor survive while a margin is being typed.
void PolicyScriptsPage::refill()
{
    PolicyPage::refill();
    if (m_model.scriptSymbols() != m_shown)
        rebuildCards();
    else
        for (QLineEdit *f : m_cardsBox->findChildren<QLineEdit *>()) {
            // The fields are found as children of the box, with no list of them kept. The "symbol"
            // and "intraday" properties set in buildCard tell which margin each one shows, so both
            // names must match there and here.
            const QString symbol = f->property("symbol").toString();
            const QString text = m_model.scriptMargin(symbol, f->property("intraday").toBool());
            // Compares values, not text, with unreadable text counted as 0. A field reading
            // "12.50" is left alone when the model says "12.5", and an emptied field is not
            // overwritten with "0" under the user's cursor.
            if (PolicyRecord::readDecimal(f->text()).value_or(0) != PolicyRecord::readDecimal(text).value_or(0))
                f->setText(text);
        }
}

void PolicyScriptsPage::rebuildCards()
{
    auto *lay = static_cast<QVBoxLayout *>(m_cardsBox->layout());
    clearBox(m_cardsBox);
    // Remembers the list before building from it. Without this the comparison in refill would keep
    // failing and replace the cards, with the field being edited, on every call.
    m_shown = m_model.scriptSymbols();
    for (const QString &symbol : std::as_const(m_shown))
        lay->addWidget(buildCard(symbol));
    if (m_shown.isEmpty()) {
        auto *empty = new QLabel(QStringLiteral("<b>No symbol overrides defined</b><br>"
                                                "Search for a symbol above to add custom margin rules"));
        empty->setObjectName(QStringLiteral("noOverrides"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setProperty("kitRole", "muted");
        empty->setMinimumHeight(70);
        lay->addWidget(empty);
    }
}

QWidget *PolicyScriptsPage::buildCard(const QString &symbol)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("override_") + symbol);
    card->setProperty("kitRole", "card");
    auto *lay = new QHBoxLayout(card);
    lay->setContentsMargins(10, 6, 6, 6);
    lay->setSpacing(8);
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    auto *display = new QLabel(m_model.scriptDisplayName(symbol));
    display->setProperty("kitRole", "sectionTitle");
    names->addWidget(display);
    auto *raw = new QLabel(symbol);
    raw->setProperty("kitRole", "hint");
    names->addWidget(raw);
    lay->addLayout(names, 2);
    // Makes the overnight field first, then the intraday one. Each handler captures its own copies
    // of the symbol and flag, as the reference passed to buildCard need not outlive the call. The
    // text is set before connecting, and setText does not emit textEdited anyway, so filling a
    // card stores nothing.
    for (const bool intraday : {false, true}) {
        QLineEdit *f = FormRows::numberField(
            (intraday ? QStringLiteral("overrideMis_") : QStringLiteral("overrideNrml_")) + symbol, 2, card);
        f->setPlaceholderText(QStringLiteral("0.00"));
        f->setText(m_model.scriptMargin(symbol, intraday));
        f->setProperty("symbol", symbol);
        f->setProperty("intraday", intraday);
        connect(f, &QLineEdit::textEdited, this,
                [this, symbol, intraday](const QString &text) { m_model.setScriptMargin(symbol, intraday, text); });
        lay->addWidget(
            FormRows::labelled(intraday ? QStringLiteral("MIS Fixed (₹)") : QStringLiteral("NRML Fixed (₹)"), f, card),
            2);
    }
    auto *remove = new QToolButton;
    remove->setObjectName(QStringLiteral("removeOverride_") + symbol);
    remove->setIcon(Icons::icon(Icons::Name::Trash, Theme::danger()));
    remove->setIconSize(QSize(Theme::iconPx, Theme::iconPx));
    remove->setToolTip(QStringLiteral("Remove override"));
    remove->setCursor(Qt::PointingHandCursor);
    connect(remove, &QToolButton::clicked, this, [this, symbol] { m_model.removeScript(symbol); });
    lay->addWidget(remove, 0, Qt::AlignVCenter);
    return card;
}
