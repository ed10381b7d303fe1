#pragma once

// A long form opts in once, after setting its content:
//     DialogEdits::of(*this).watch();
// From then on Escape asks before closing the dialog over changed entries; the close mark and Cancel close at once,
// as they always did.

#include <QObject>
#include <QPointer>

class ConfirmDialog;
class DialogWindow;

/// The "dirty" hook of a dialog's form: whether the user changed an entry, and the question Escape then asks.
class DialogEdits : public QObject
{
    Q_OBJECT
public:
    /// The dialog's hook, made on first use; it belongs to the dialog.
    static DialogEdits &of(DialogWindow &dialog);
    /// The dialog's hook, or nullptr when its form never asked for one.
    static DialogEdits *find(const DialogWindow &dialog);

    /// From now on the user's first edit of a field of the content (typing, ticking, choosing) marks the form
    /// changed; fields the form adds later count too.
    void watch();
    /// Connects the fields added since the last look (the dialog calls this when its layout changes).
    void connectFields();

    void setDirty(bool dirty) { m_dirty = dirty; }
    bool isDirty() const { return m_dirty; }

    /// Escape: on a changed form asks "Discard Changes" and returns true (the dialog stays open; confirming closes
    /// it); otherwise returns false and the dialog closes as usual.
    bool askBeforeClosing();
    /// The question while it is open.
    ConfirmDialog *question() const;

private:
    explicit DialogEdits(DialogWindow &dialog);

    DialogWindow &m_dialog;
    bool m_watching = false;
    bool m_dirty = false;
    QPointer<ConfirmDialog> m_question;
};
