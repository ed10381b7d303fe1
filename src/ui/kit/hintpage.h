#pragma once

#include "ui/kit/icons.h"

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
    /// Replaces the icon above the note.
    void setIcon(Icons::Name icon);
    /// A second, smaller line under the note, named "{labelName}Detail"; empty text hides it.
    void setDetail(const QString &text);
    QLabel *detail() const { return m_detail; }

private:
    QLabel *m_icon = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_detail = nullptr;
};
