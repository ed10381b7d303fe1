/*
 * Draws a row of joined buttons of which one is checked, and keeps the chosen value beside them. A
 * click goes through setValue() and then emits chosen(), while a call to setValue() from code
 * changes the buttons without that signal. The options and buttons are parallel lists, matched by
 * index.
 */
#include "trading/manualposition/choiceswitch.h"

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
        // Only the outer corners are rounded: of two buttons, the first gets the left radius and
        // the second the right. A lone button gets both.
        const bool first = i == 0;
        const bool last = i == options.size() - 1;
        const QString radius = QStringLiteral("border-top-left-radius: %1px; border-bottom-left-radius: %1px;"
                                              " border-top-right-radius: %2px; border-bottom-right-radius: %2px;")
                                   .arg(first ? Theme::radius : 0)
                                   .arg(last ? Theme::radius : 0);
        b->setStyleSheet(QStringLiteral("QPushButton { font-weight: bold; font-size: 10px; color: %1; %2 %3 }"
                                        "QPushButton:checked { background: %4; border-color: %4; color: white; }"
                                        "QPushButton:checked:hover { background: %5; border-color: %5; }")
                             .arg(Theme::textMuted().name(), radius,
                                  first ? QString() : QStringLiteral("margin-left: -1px;"), o.color.name(),
                                  o.color.darker(112).name()));
        lay->addWidget(b, 1);
        m_buttons.append(b);
        // A click on the checked button would uncheck it; setValue() checks it again, and chosen()
        // is emitted even though the value is the same.
        connect(b, &QPushButton::clicked, this, [this, value = o.value] {
            setValue(value);
            Q_EMIT chosen(value);
        });
    }
    if (!options.isEmpty())
        setValue(options.first().value);
}

void ChoiceSwitch::setValue(const QString &value)
{
    // A value that matches no option is still stored, and leaves all buttons unchecked.
    m_value = value;
    for (qsizetype i = 0; i < m_options.size(); ++i)
        m_buttons[i]->setChecked(m_options[i].value == value);
}

QPushButton *ChoiceSwitch::button(const QString &value) const
{
    for (qsizetype i = 0; i < m_options.size(); ++i) {
        if (m_options[i].value == value)
            return m_buttons[i];
    }
    return nullptr;
}
