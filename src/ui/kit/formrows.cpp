/*
 * Creates the labels, fields, grid pages and error lines that forms are assembled from. The
 * builders tag labels with the kitRole or kitNotice property for the style sheet to match, and
 * leave notices and error lines hidden until showText gives them a text. Fields and pages handed
 * in get their new parent from the layout or stack they are added to. The widgets returned by page
 * and pagedBody have no parent yet, so the caller must place them.
 */
#include "ui/kit/formrows.h"

#include "ui/kit/reservedslot.h"

#include <QDoubleValidator>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace {

void placeUnit(const QWidget *field, QLabel *unit)
{
    const QSize hint = unit->sizeHint();
    // Seven pixels stay free at the right: a 20 x 14 label in a 100 x 24 field goes to x = 73, y =
    // 5.
    unit->setGeometry(field->width() - hint.width() - 7, (field->height() - hint.height()) / 2, hint.width(),
                      hint.height());
}

/// Keeps a field's unit label at the field's right end as the field is resized.
class UnitPlacer : public QObject
{
public:
    // The field owns the placer as its child, so the two end together and no caller has to delete
    // it.
    UnitPlacer(QLineEdit *field, QLabel *unit)
        : QObject(field)
        , m_unit(unit)
    {
        field->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Resize arrives after the field has taken its new size, so width() is already current.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            placeUnit(static_cast<QWidget *>(watched), m_unit);
        // False passes the event on, so the field still handles its own resize.
        return false;
    }

private:
    QLabel *m_unit;
};

} // namespace

namespace FormRows {

QLabel *label(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setProperty("kitRole", QStringLiteral("fieldLabel"));
    return l;
}

QLabel *hint(const QString &objectName, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(objectName);
    l->setProperty("kitRole", QStringLiteral("hint"));
    return l;
}

QWidget *labelled(const QString &caption, QWidget *field, QWidget *parent, QWidget *note)
{
    auto *box = new QWidget(parent);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label(caption, box));
    row->addStretch(1);
    if (note)
        row->addWidget(note);
    v->addLayout(row);
    v->addWidget(field);
    return box;
}

QLineEdit *numberField(const QString &objectName, int decimals, QWidget *parent, double bottom, double top)
{
    auto *f = new QLineEdit(parent);
    f->setObjectName(objectName);
    // The validator is a child of the field and dies with it. An empty or half-typed text counts
    // as intermediate, so it can still be there when the caller reads the field.
    auto *validator = new QDoubleValidator(bottom, top, decimals, f);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(QLocale::c());
    f->setValidator(validator);
    return f;
}

QLabel *notice(Notice kind, const QString &objectName, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(objectName);
    l->setWordWrap(true);
    l->setProperty("kitNotice", kind == Notice::Error ? QStringLiteral("error") : QStringLiteral("success"));
    // An explicit hide keeps the label hidden when its parent is shown.
    l->hide();
    return l;
}

QLabel *fieldError(const QString &objectName, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(objectName);
    l->setProperty("kitRole", QStringLiteral("fieldError"));
    l->hide();
    return l;
}

void setUnit(QLineEdit *field, const QString &unit)
{
    // The object name links the calls: a second call finds the label and changes its text instead
    // of adding another label and filter.
    auto *label = field->findChild<QLabel *>(QStringLiteral("fieldUnit"), Qt::FindDirectChildrenOnly);
    if (!label) {
        label = new QLabel(field);
        label->setObjectName(QStringLiteral("fieldUnit"));
        label->setProperty("kitRole", "hint");
        // Clicks on the unit go through to the field, so they still place the caret.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        new UnitPlacer(field, label);
    }
    label->setText(unit);
    label->adjustSize();
    field->setTextMargins(0, 0, label->sizeHint().width() + 6, 0);
    // A new text changes the label's width without any event from the field, so it has to be
    // placed here as well.
    placeUnit(field, label);
}

void showText(QLabel *line, const QString &text)
{
    line->setText(text);
    line->setVisible(!text.isEmpty());
}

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
    // An empty QGridLayout already counts one row, so the first field goes to row 1 and row 0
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

QWidget *pagedBody(QLabel **line, QStackedWidget **stack, const QList<QWidget *> &pages, int spacing)
{
    auto *body = new QWidget;
    auto *lay = new QVBoxLayout(body);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(spacing);
    lay->addWidget(errorLine(line, body));
    auto *s = new QStackedWidget(body);
    // The order of the list gives the page indexes, starting at 0, and the stack becomes the
    // pages' owner.
    for (QWidget *page : pages)
        s->addWidget(page);
    lay->addWidget(s);
    *stack = s;
    return body;
}

} // namespace FormRows
