#pragma once

#include <QWidget>

#include <functional>

/// The signed-in screen until the workspace is built: who is signed in, window buttons and "Sign out".
class WorkspacePlaceholder : public QWidget
{
    Q_OBJECT
public:
    WorkspacePlaceholder(const QString &userLine, std::function<void()> signOut, QWidget *parent = nullptr);
};
