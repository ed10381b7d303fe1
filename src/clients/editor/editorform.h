#pragma once

#include <QString>

class QGridLayout;
class QLabel;
class QWidget;

/// Small builders shared by the account editors so their forms read alike: a right-aligned "Label:" column, a
/// red error line, a page with a form grid.
namespace EditorForm {

/// A page whose grid holds "Label:" / field rows.
QWidget *page(QGridLayout **grid);
/// Adds a "Label:" / field row at the grid's next row.
void addRow(QGridLayout *grid, const QString &label, QWidget *field);
/// Adds a widget across both columns.
void addWide(QGridLayout *grid, QWidget *widget);
/// The red message line above the fields (hidden while empty), in a slot that keeps its room while it is hidden so
/// that the form does not move when a message appears. Add the returned slot to the layout; `*line` is the label.
QWidget *errorLine(QLabel **line, QWidget *parent = nullptr);
void showError(QLabel *line, const QString &text);

} // namespace EditorForm
