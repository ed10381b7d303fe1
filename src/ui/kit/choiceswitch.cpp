/*
 * Builds a row of checkable buttons from a list of options and keeps the chosen value. Both a
 * click and a call from code go through setValue(), which sets the check marks of all buttons;
 * only a click also emits chosen(). Options and buttons are matched by index.
 */
#include "ui/kit/choiceswitch.h"

#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QPushButton>

ChoiceSwitch::ChoiceSwitch(const QList<Option> &options, QWidget *parent)
    : QWidget(parent)
    , m_options(options)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    for (qsizetype i = 0; i < options.size(); ++i) {
        const Option &o = options[i];
        auto *b = new QPushButton(o.label, this);
        b->setObjectName(o.value.toLower() + QStringLiteral("Choice"));
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(Theme::controlHeight);
        const bool first = i == 0;
        const bool last = i == options.size() - 1;
        b->setProperty("kitChoice", Theme::toneName(o.tone));
        // Tells a style which corners to round: a single option is both first and last and becomes
        // "only", while three give "first", "middle" and "last".
        b->setProperty("kitJoin",
                       first && last ? QStringLiteral("only")
                           : first   ? QStringLiteral("first")
                           : last    ? QStringLiteral("last")
                                     : QStringLiteral("middle"));
        lay->addWidget(b, 1);
        m_buttons.append(b);
        // A click on the button already chosen would uncheck it; setValue() checks it again before
        // chosen() is emitted, which happens on such a click too.
        connect(b, &QPushButton::clicked, this, [this, value = o.value] {
            setValue(value);
            Q_EMIT chosen(value);
        });
    }
    // Has to follow the loop, since setValue() expects a button for every option.
    if (!options.isEmpty())
        setValue(options.first().value);
}

void ChoiceSwitch::setValue(const QString &value)
{
    // The value is stored as given, and one that matches no option leaves all buttons unchecked.
    // setChecked() does not emit clicked, so no chosen() follows.
    m_value = value;
    for (qsizetype i = 0; i < m_options.size(); ++i)
        m_buttons[i]->setChecked(m_options[i].value == value);
}

// Returns the button of the first option with this value, or null if there is none, so callers
// have to check.
QPushButton *ChoiceSwitch::button(const QString &value) const
{
    for (qsizetype i = 0; i < m_options.size(); ++i) {
        if (m_options[i].value == value)
            return m_buttons[i];
    }
    return nullptr;
}
