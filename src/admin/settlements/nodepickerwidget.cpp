/*
 * Puts a search line and a count badge above a scrolling NodePickerList, all working on one
 * NodePicker. Typed text goes to the picker, and its changed signal updates the badge here while
 * the list listens for itself. The picker is held by reference, so it must outlive this widget.
 */
#include "admin/settlements/nodepickerwidget.h"

#include "admin/settlements/nodepickerlist.h"
#include "app/settlements/nodepicker.h"
#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

NodePickerWidget::NodePickerWidget(NodePicker &picker, const QString &placeholder, QWidget *parent)
    : QWidget(parent)
    , m_picker(picker)
{
    setObjectName(QStringLiteral("nodePicker"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto *line = new QHBoxLayout;
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("nodeSearch"));
    m_search->setPlaceholderText(placeholder.isEmpty() ? QStringLiteral("Search and select nodes...") : placeholder);
    m_search->addAction(Icons::icon(Icons::Name::Search), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    line->addWidget(m_search, 1);
    m_badge = new QLabel;
    m_badge->setObjectName(QStringLiteral("selectedBadge"));
    m_badge->setProperty("kitRole", "tag");
    line->addWidget(m_badge);
    v->addLayout(line);

    auto *frame = new QFrame;
    frame->setProperty("kitRole", "card");
    auto *fl = new QVBoxLayout(frame);
    fl->setContentsMargins(1, 1, 1, 1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The list is stretched to the viewport's width, which its painting uses for row backgrounds
    // and label eliding.
    scroll->setWidgetResizable(true);
    m_list = new NodePickerList(picker);
    m_list->setObjectName(QStringLiteral("nodeRows"));
    scroll->setWidget(m_list);
    // At 24 pixels a row, 220 shows nine full rows before scrolling, and the minimum of 120 keeps
    // room for five.
    scroll->setMaximumHeight(220);
    scroll->setMinimumHeight(120);
    fl->addWidget(scroll);
    v->addWidget(frame);

    connect(m_search, &QLineEdit::textChanged, &m_picker, &NodePicker::setSearch);
    connect(&m_picker, &NodePicker::changed, this, &NodePickerWidget::refresh);
    // The picker may already hold a selection, so the badge is set once without waiting for a
    // signal.
    refresh();
}

void NodePickerWidget::refresh()
{
    const qsizetype n = m_picker.selected().size();
    m_badge->setText(QStringLiteral("%1 Selected").arg(n));
    m_badge->setVisible(n > 0);
}
