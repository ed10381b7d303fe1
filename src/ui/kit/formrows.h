#pragma once

#include <QList>
#include <QString>

class QGridLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QWidget;

/// Builders of the rows every form is made of, so that the windows' forms read alike: small captions above their
/// fields, hints, notice boxes, error lines that keep their room, number fields, and the account editors' grid with
/// a right-aligned "Label:" column. The look comes from the application style sheet (the kit's roles).
namespace FormRows {

enum class Notice { Error, Success };

/// The small bold caption above a field.
QLabel *label(const QString &text, QWidget *parent = nullptr);
/// A small muted line: a lot size, an id beside a caption, a note under a field.
QLabel *hint(const QString &objectName, QWidget *parent = nullptr);
/// A caption above its field, with an optional note at the right of the caption.
QWidget *labelled(const QString &caption, QWidget *field, QWidget *parent, QWidget *note = nullptr);
/// A field for a plain decimal number (digits and one point, no exponent, whatever the locale).
QLineEdit *numberField(const QString &objectName, int decimals, QWidget *parent = nullptr, double bottom = 0,
                       double top = 1e12);
/// Shows a unit ("₹", "%", "sec") muted inside the right end of a field; the typed text stops short of it.
void setUnit(QLineEdit *field, const QString &unit);
/// A bold message in a coloured box, hidden until it has a text.
QLabel *notice(Notice kind, const QString &objectName, QWidget *parent = nullptr);
/// The small red message under a refused field, hidden until it has a text.
QLabel *fieldError(const QString &objectName, QWidget *parent = nullptr);
/// Puts a text on a notice, hint or error line and shows it; an empty text hides the line.
void showText(QLabel *line, const QString &text);

/// A page whose grid holds "Label:" / field rows.
QWidget *page(QGridLayout **grid);
/// Adds a "Label:" / field row at the grid's next row.
void addRow(QGridLayout *grid, const QString &label, QWidget *field);
/// Adds a widget across both columns.
void addWide(QGridLayout *grid, QWidget *widget);
/// The red message line above an editor's fields (hidden while empty), in a slot that keeps its room while it is
/// hidden so that the form does not move when a message appears. Add the returned slot to the layout; `*line` is the
/// label (show texts on it with showText).
QWidget *errorLine(QLabel **line, QWidget *parent = nullptr);
/// An editor's body: its error line (see errorLine) above a stack of pages, one shown at a time (tabs or steps).
/// `*line` is the error label and `*stack` the stack.
QWidget *pagedBody(QLabel **line, QStackedWidget **stack, const QList<QWidget *> &pages, int spacing = 6);

} // namespace FormRows
