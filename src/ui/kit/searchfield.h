#pragma once

#include <QLineEdit>

/// The 128 px search box of panel frames: a magnifier, a placeholder, and the whole text on every keystroke.
class SearchField : public QLineEdit
{
    Q_OBJECT
public:
    explicit SearchField(QWidget *parent = nullptr);

Q_SIGNALS:
    void searchChanged(const QString &text);
};
