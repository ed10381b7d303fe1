/*
 * Filters events ahead of their receivers: returning true from eventFilter() ends delivery, false
 * lets the event go on. RunContext installs it on the application for the length of a run, so it
 * is not tied to one widget.
 */
#include "shell/inputguard.h"

#include <QKeyEvent>
#include <QWidget>

bool InputGuard::isBlockedKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool command = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (key) {
    case Qt::Key_F5:
    case Qt::Key_F12:
        return true;
    case Qt::Key_R:
        return command && !shift; // the lower-case "r" only
    case Qt::Key_I:
    case Qt::Key_J:
    case Qt::Key_C:
        // Shift is required here, so Ctrl+C still copies while Ctrl+Shift+C is swallowed.
        return command && shift;
    case Qt::Key_U:
        return command;
    default:
        return false;
    }
}

bool InputGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    // Qt sends ShortcutOverride before it looks for a matching shortcut; accepting it keeps such a
    // shortcut from firing, and the KeyPress that follows is swallowed in turn.
    case QEvent::ShortcutOverride: {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (isBlockedKey(ke->key(), ke->modifiers())) {
            event->accept();
            return true;
        }
        return false;
    }
    case QEvent::ContextMenu: {
        // Views draw their own menus (custom policy); Qt's built-in menus of text fields, scroll bars and
        // the like never show.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->contextMenuPolicy() == Qt::CustomContextMenu ||
            widget->property("ownContextMenu").toBool())
            return false;
        static const char *const builtIn[] = {"QLineEdit",   "QTextEdit",     "QPlainTextEdit", "QAbstractSpinBox",
                                              "QScrollBar",  "QLabel",        "QMainWindow",    "QToolBar",
                                              "QDockWidget", "QMdiSubWindow", "QWebEngineView"};
        // inherits() compares class names up the inheritance chain, so subclasses match too and
        // the web view class need not be linked in.
        for (const char *name : builtIn) {
            if (widget->inherits(name))
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}
