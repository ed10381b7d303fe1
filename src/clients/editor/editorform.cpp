/*
 * Builds the grid pages and message line that editor forms are put together from; addRow and
 * addWide append below the grid's last row.
 */
#include "clients/editor/editorform.h"

#include "ui/kit/reservedslot.h"
#include "ui/kit/theme.h"

#include <QGridLayout>
#include <QLabel>
#include <QWidget>

namespace EditorForm {

QWidget *page(QGridLayout **grid)
{
    auto *w = new QWidget;
    auto *g = new QGridLayout(w);
    g->setContentsMargins(2, 6, 2, 4);
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(8);
    g->setColumnMinimumWidth(0, 110);
    g->setColumnStretch(1, 1);
    *grid = g;
    return w;
}

void addRow(QGridLayout *grid, const QString &label, QWidget *field)
{
    // QGridLayout counts one row even when empty, so the first field lands in row 1 and row 0
    // stays empty.
    const int row = grid->rowCount();
    auto *l = new QLabel(label);
    l->setProperty("kitRole", "muted");
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setBuddy(field);
    grid->addWidget(l, row, 0);
    grid->addWidget(field, row, 1);
}

void addWide(QGridLayout *grid, QWidget *widget)
{
    grid->addWidget(widget, grid->rowCount(), 0, 1, 2);
}

QWidget *errorLine(QLabel **line, QWidget *parent)
{
    auto *l = new QLabel;
    l->setObjectName(QStringLiteral("errorLabel"));
    l->setWordWrap(true);
    l->setProperty("kitRole", QStringLiteral("errorLine"));
    l->hide();
    *line = l;
    return new ReservedSlot({l}, parent);
}

// Empty text hides the label, so the same call sets and clears the message.
void showError(QLabel *line, const QString &text)
{
    line->setText(text);
    line->setVisible(!text.isEmpty());
}

} // namespace EditorForm
