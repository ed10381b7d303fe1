/*
 * Gives the editor's section pages their shared column layout, small styled widgets and two-way
 * binding to the model's form. numberField() and flagBox() load a value, send later edits to the
 * model and record the widget with its member pointer; refill() walks those records to show the
 * form again.
 */
#include "admin/policies/policypage.h"

#include "app/policies/policyeditormodel.h"
#include "ui/kit/formrows.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PolicyPage::PolicyPage(PolicyEditorModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(2, 2, 6, 6);
    m_column->setSpacing(8);
}

void PolicyPage::refill()
{
    const PolicyRecord &form = m_model.form();
    for (const auto &[field, member] : std::as_const(m_texts)) {
        if (field->text() != form.*member)
            field->setText(form.*member);
    }
    for (const auto &[box, member] : std::as_const(m_flags)) {
        if (box->isChecked() != form.*member) {
            // toggled also fires when the program changes the box, so without the blocker a refill
            // would write back to the model. The text fields above use textEdited, which setText()
            // does not fire.
            const QSignalBlocker block(box);
            box->setChecked(form.*member);
        }
    }
}

QLineEdit *PolicyPage::numberField(QString PolicyRecord::*field, const QString &objectName, const QString &hint,
                                   int decimals, double bottom, double top)
{
    QLineEdit *f = FormRows::numberField(objectName, decimals, this, bottom, top);
    f->setPlaceholderText(hint);
    f->setText(m_model.form().*field);
    connect(f, &QLineEdit::textEdited, this, [this, field](const QString &text) { m_model.setText(field, text); });
    // Without this entry refill() would not reach the field.
    m_texts.append({f, field});
    return f;
}

QCheckBox *PolicyPage::flagBox(const QString &label, bool PolicyRecord::*field, const QString &objectName)
{
    auto *box = new QCheckBox(label, this);
    box->setObjectName(objectName);
    box->setChecked(m_model.form().*field);
    connect(box, &QCheckBox::toggled, this, [this, field](bool on) { m_model.setFlag(field, on); });
    m_flags.append({box, field});
    return box;
}

// The button is not recorded for refill(), so the base class leaves its checked state to the page
// that made it.
QPushButton *PolicyPage::presetButton(const QString &label, const QString &objectName)
{
    auto *b = new QPushButton(label, this);
    b->setObjectName(objectName);
    b->setProperty("kitRole", "preset");
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QLabel *PolicyPage::title(const QString &text)
{
    auto *l = new QLabel(text);
    l->setProperty("kitRole", "sectionTitle");
    return l;
}

QLabel *PolicyPage::tag(const QString &objectName)
{
    auto *l = new QLabel;
    l->setObjectName(objectName);
    l->setProperty("kitRole", "tag");
    return l;
}

QLabel *PolicyPage::note(const QString &text, const QString &objectName)
{
    auto *l = new QLabel(text);
    l->setObjectName(objectName);
    l->setProperty("kitRole", "note");
    l->setWordWrap(true);
    // The text is read as HTML, so a literal "<" or "&" in it has to be escaped.
    l->setTextFormat(Qt::RichText);
    return l;
}

QGridLayout *PolicyPage::addGrid()
{
    QGridLayout *g = nullptr;
    QWidget *page = FormRows::page(&g);
    // The same label width in each grid lines up the fields of separate grids.
    g->setColumnMinimumWidth(0, 150);
    m_column->addWidget(page);
    return g;
}

// The box must have a layout. Items are taken from the front until takeAt() returns null.
void PolicyPage::clearBox(QWidget *box)
{
    QLayout *lay = box->layout();
    while (QLayoutItem *item = lay->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // deleteLater() waits for the event loop, so the widget is hidden now or it would stay
            // visible over the new content.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}
