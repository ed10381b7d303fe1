#pragma once

#include <QWidget>

class QLabel;

/// A muted note under an icon, centred, shown in place of a table that has nothing to show yet.
class HintPage : public QWidget
{
    Q_OBJECT
public:
    /// The note's label is named `labelName` and the page "{labelName}Page".
    HintPage(const QString &text, const QString &labelName, QWidget *parent = nullptr);

    QLabel *label() const { return m_label; }

private:
    QLabel *m_label = nullptr;
};
