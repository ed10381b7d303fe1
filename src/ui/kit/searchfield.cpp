/*
 * Sets up a fixed-width line edit and passes its textChanged signal on as searchChanged, so text
 * set from code is reported as well as typing.
 */
#include "ui/kit/searchfield.h"

#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QAction>

SearchField::SearchField(QWidget *parent)
    : QLineEdit(parent)
{
    setObjectName(QStringLiteral("searchField"));
    setFixedWidth(128);
    setPlaceholderText(QStringLiteral("Search..."));
    addAction(Icons::icon(Icons::Name::Search, Theme::textMuted()), QLineEdit::LeadingPosition);
    setProperty("kitSearch", true);
    connect(this, &QLineEdit::textChanged, this, &SearchField::searchChanged);
}
