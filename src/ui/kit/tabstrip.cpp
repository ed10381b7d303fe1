/*
 * Shows a row of tab buttons, marking the one whose id is active. setTabs() rebuilds the buttons,
 * setActiveTab() stores the id, and both end in refresh(), which writes the state into style
 * properties. m_tabs and m_buttons run in parallel, so index i means the same tab in both.
 */
#include "ui/kit/tabstrip.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

TabStrip::TabStrip(QWidget *parent)
    : QWidget(parent)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    // The stretch stays last and keeps the tabs to the left, as buttons go in before it.
    m_layout->addStretch(1);
}

void TabStrip::setTabs(const QList<KitTab> &tabs)
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_tabs = tabs;
    for (int i = 0; i < tabs.size(); ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("tab_") + tabs[i].id);
        b->setText(tabs[i].label);
        b->setProperty("kitTab", true);
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::TabFocus);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        const QString id = tabs[i].id;
        connect(b, &QToolButton::clicked, this, [this, id] {
            setActiveTab(id);
            Q_EMIT tabClicked(id);
        });
        m_layout->insertWidget(i, b);
        m_buttons.append(b);
    }
    refresh();
}

void TabStrip::setActiveTab(const QString &id)
{
    // An unknown id leaves no button active.
    m_active = id;
    refresh();
}

QToolButton *TabStrip::tabButton(const QString &id) const
{
    for (int i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i].id == id)
            return m_buttons[i];
    return nullptr;
}

void TabStrip::refresh()
{
    for (int i = 0; i < m_tabs.size(); ++i) {
        QToolButton *b = m_buttons[i];
        const bool active = m_tabs[i].id == m_active;
        // activeSet tells a new button from one already styled as inactive.
        if (b->property("active").toBool() == active && b->property("activeSet").toBool())
            continue;
        b->setProperty("active", active);
        b->setProperty("activeSet", true);
        // Property selectors are matched at polish time.
        b->style()->unpolish(b);
        b->style()->polish(b);
        b->update();
    }
}
