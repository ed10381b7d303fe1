#pragma once

// Usage: the workspace opens it from Help (" KEYBOARD SHORTCUTS") and by its key:
//     (new KeyboardShortcutsWindow(workspace))->setOpen(true);
// It deletes itself once closed.

#include "ui/kit/dialogwindow.h"

/// The "Keyboard Shortcuts" window: every key of the key map, grouped by where it works.
class KeyboardShortcutsWindow : public DialogWindow
{
    Q_OBJECT
public:
    explicit KeyboardShortcutsWindow(QWidget *host, int animationMs = defaultAnimationMs);

private:
    QWidget *buildList();
};
