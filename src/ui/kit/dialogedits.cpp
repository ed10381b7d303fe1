/*
 * Tracks whether the user has changed a dialog's form and puts a confirmation in front of Escape.
 * watch() turns tracking on, connectFields() hooks the fields and runs again as the layout
 * changes, and a user edit sets m_dirty. askBeforeClosing() reads that flag, which DialogWindow
 * clears each time it opens.
 */
#include "ui/kit/dialogedits.h"

#include "ui/kit/confirmdialog.h"
#include "ui/kit/dialogwindow.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

namespace {
const char *const kWatched = "dialogEditsWatched";
} // namespace

DialogEdits::DialogEdits(DialogWindow &dialog)
    : QObject(&dialog)
    , m_dialog(dialog)
{
    setObjectName(QStringLiteral("dialogEdits"));
}

DialogEdits &DialogEdits::of(DialogWindow &dialog)
{
    if (DialogEdits *edits = find(dialog))
        return *edits;
    return *new DialogEdits(dialog);
}

DialogEdits *DialogEdits::find(const DialogWindow &dialog)
{
    // Looks at direct children only, so a hook nested deeper in the widget tree is not mistaken
    // for this dialog's own.
    return dialog.findChild<DialogEdits *>(QString(), Qt::FindDirectChildrenOnly);
}

void DialogEdits::watch()
{
    m_watching = true;
    connectFields();
}

void DialogEdits::connectFields()
{
    QWidget *content = m_dialog.content();
    if (!m_watching || !content)
        return;
    // Only what the user does counts: these signals are not sent when a form fills its own fields.
    const auto mark = [this] { m_dirty = true; };
    for (QLineEdit *f : content->findChildren<QLineEdit *>()) {
        // The property on the field keeps a repeated pass from connecting it twice.
        if (!f->property(kWatched).toBool()) {
            f->setProperty(kWatched, true);
            connect(f, &QLineEdit::textEdited, this, mark);
        }
    }
    for (QComboBox *c : content->findChildren<QComboBox *>()) {
        if (!c->property(kWatched).toBool()) {
            c->setProperty(kWatched, true);
            connect(c, &QComboBox::activated, this, mark);
        }
    }
    for (QAbstractButton *b : content->findChildren<QAbstractButton *>()) {
        if (b->isCheckable() && !b->property(kWatched).toBool()) {
            b->setProperty(kWatched, true);
            connect(b, &QAbstractButton::clicked, this, mark);
        }
    }
}

bool DialogEdits::askBeforeClosing()
{
    if (!m_dirty)
        return false;
    // A second Escape while the question exists does not open another; the QPointer turns null
    // once the question is deleted.
    if (m_question)
        return true;
    m_question = new ConfirmDialog(&m_dialog);
    m_question->setObjectName(QStringLiteral("discardChangesDialog"));
    connect(m_question, &ConfirmDialog::confirmed, this, [this] {
        // Cleared first, so a dialog that stays open after the request counts as unchanged.
        m_dirty = false;
        m_dialog.requestClose();
    });
    connect(m_question, &DialogWindow::closed, m_question, &QObject::deleteLater);
    m_question->ask(QStringLiteral("Discard Changes"), QStringLiteral("The changes you entered will be lost."),
                    ConfirmDialog::Severity::Warning, QStringLiteral("Discard"));
    return true;
}

ConfirmDialog *DialogEdits::question() const
{
    return m_question;
}
