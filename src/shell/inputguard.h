#pragma once

#include <QObject>

/// Swallows reload/developer-tool key presses and every context menu a view has not asked for.
class InputGuard : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    /// True for F5, Ctrl/Meta+R, F12, Ctrl/Meta+Shift+I/J/C and Ctrl/Meta+U.
    static bool isBlockedKey(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
