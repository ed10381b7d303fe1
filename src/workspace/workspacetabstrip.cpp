/*
 * Shows the current group's items in a scrolling row, followed by the action buttons that belong
 * to that group. Item clicks go to the navigation and action clicks leave as signals. refresh()
 * rebuilds the buttons only when the group has changed and otherwise just updates the highlights;
 * a change of the funding flags rebuilds them as well. m_widgets lists what a rebuild has to
 * delete, while m_items maps item ids to their buttons for the highlights.
 */
#include "workspace/workspacetabstrip.h"

#include "app/workspace/workspacenavigation.h"
#include "ui/kit/icons.h"
#include "workspace/overflowrow.h"
#include "workspace/workspacestyle.h"

#include <QHBoxLayout>
#include <QPushButton>

WorkspaceTabStrip::WorkspaceTabStrip(WorkspaceNavigation &navigation, QWidget *parent)
    : QWidget(parent)
    , m_nav(navigation)
{
    setObjectName(QStringLiteral("workspaceTabStrip"));
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedHeight(WorkspaceStyle::stripHeight);
    auto *items = new QWidget;
    m_itemsLayout = new QHBoxLayout(items);
    m_itemsLayout->setContentsMargins(0, 0, 0, 0);
    m_itemsLayout->setSpacing(0);
    m_row = new OverflowRow(items, this);
    m_row->setObjectName(QStringLiteral("workspaceItems"));
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(8, 0, 10, 0);
    m_layout->setSpacing(0);
    // The row stays at index 0 for the strip's life; rebuild() counts on this when it clears
    // everything after it.
    m_layout->addWidget(m_row);
    refresh();
}

void WorkspaceTabStrip::setFunding(bool deposit, bool withdrawal)
{
    // Unchanged flags leave the buttons alone, so they aren't deleted and made again for nothing.
    if (deposit == m_deposit && withdrawal == m_withdrawal)
        return;
    // Stored whatever the group is, so the home group gets the right buttons even if the flags
    // arrived while another was open.
    m_deposit = deposit;
    m_withdrawal = withdrawal;
    rebuild();
}

void WorkspaceTabStrip::refresh()
{
    // m_built forces the first build, even if the navigation's group equals the initial empty
    // m_group.
    if (!m_built || m_group != m_nav.currentGroup())
        rebuild();
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        WorkspaceStyle::setHighlighted(it.value(), m_nav.isItemHighlighted(it.key()));
}

QPushButton *WorkspaceTabStrip::actionButton(const QString &text, const char *name, const QString &tone)
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty("chrome", QStringLiteral("action"));
    b->setProperty("tone", tone);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::TabFocus);
    b->setIconSize(QSize(11, 11));
    return b;
}

void WorkspaceTabStrip::rebuild()
{
    m_built = true;
    m_group = m_nav.currentGroup();
    // Deleting a widget also takes it out of its layout, so what the two loops below find is
    // spacing and stretch. The lists are cleared at once, since their pointers no longer lead to
    // live widgets.
    qDeleteAll(m_widgets);
    m_widgets.clear();
    m_items.clear();
    while (QLayoutItem *item = m_itemsLayout->takeAt(0))
        delete item;
    // Index 0 is the scrolling row, which is kept; taking index 1 again and again removes all that
    // follows it.
    while (m_layout->count() > 1)
        delete m_layout->takeAt(1);

    for (const WorkspaceTab &tab : m_nav.visibleItems(m_group)) {
        auto *b = new QPushButton(tab.label, m_row->widget());
        b->setObjectName(QStringLiteral("item_") + tab.id);
        b->setProperty("chrome", QStringLiteral("item"));
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::TabFocus);
        // Copied for the lambda, which outlives the loop's tab.
        const QString id = tab.id;
        connect(b, &QPushButton::clicked, this, [this, id] { m_nav.chooseItem(id); });
        m_itemsLayout->addWidget(b);
        m_items.insert(id, b);
        m_widgets.append(b);
    }

    QList<QPushButton *> actions;
    if (m_group == QLatin1String("home")) {
        auto *create = actionButton(QStringLiteral(" NEW POSITION"), "newPositionButton", QStringLiteral("primary"));
        create->setIcon(Icons::icon(Icons::Name::Plus, Qt::white));
        connect(create, &QPushButton::clicked, this, &WorkspaceTabStrip::newPositionClicked);
        actions.append(create);
        // Deposit and withdrawal are decided separately: a client with only m_deposit set sees the
        // first button and not the second, and other users see neither.
        if (m_nav.isClient() && m_deposit) {
            auto *b = actionButton(QStringLiteral(" DEPOSIT"), "depositButton", QStringLiteral("deposit"));
            b->setIcon(Icons::icon(Icons::Name::Download, WorkspaceStyle::green()));
            connect(b, &QPushButton::clicked, this, &WorkspaceTabStrip::depositClicked);
            actions.append(b);
        }
        if (m_nav.isClient() && m_withdrawal) {
            auto *b = actionButton(QStringLiteral(" WITHDRAW"), "withdrawButton", QStringLiteral("withdraw"));
            b->setIcon(Icons::icon(Icons::Name::Wallet, WorkspaceStyle::amber()));
            connect(b, &QPushButton::clicked, this, &WorkspaceTabStrip::withdrawClicked);
            actions.append(b);
        }
    } else if (m_group == QLatin1String("administration") && m_nav.mayOpenManualPosition()) {
        auto *b = actionButton(QStringLiteral(" MANUAL POSITION"), "manualPositionButton", QString());
        b->setIcon(Icons::icon(Icons::Name::Edit, WorkspaceStyle::textSoft()));
        connect(b, &QPushButton::clicked, this, &WorkspaceTabStrip::manualPositionClicked);
        actions.append(b);
    } else if (m_group == QLatin1String("help")) {
        auto *b = actionButton(QStringLiteral(" KEYBOARD SHORTCUTS"), "shortcutsButton", QString());
        b->setIcon(Icons::icon(Icons::Name::Help, WorkspaceStyle::textSoft()));
        connect(b, &QPushButton::clicked, this, &WorkspaceTabStrip::shortcutsClicked);
        actions.append(b);
    }
    // A group without actions gets neither the separator nor its spacing.
    if (!actions.isEmpty()) {
        m_layout->addSpacing(10);
        auto *sep = new QWidget(this);
        sep->setFixedSize(1, 18);
        sep->setProperty("chrome", QStringLiteral("separator"));
        m_layout->addWidget(sep);
        // The separator is listed too, so the next rebuild deletes it with the buttons.
        m_widgets.append(sep);
        m_layout->addSpacing(10);
    }
    // The buttons appear in the order they were appended above.
    for (QPushButton *b : actions) {
        m_layout->addWidget(b);
        m_layout->addSpacing(6);
        m_widgets.append(b);
    }
    // Takes the spare width to the right of the buttons; added on each rebuild because the
    // clearing loop removes it.
    m_layout->addStretch(1);
    // Children made after the strip is shown stay hidden until shown themselves.
    for (QWidget *w : std::as_const(m_widgets))
        w->show();
}
