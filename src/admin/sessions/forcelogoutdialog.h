#pragma once

#include "ui/kit/dialogwindow.h"

#include <QStringList>

class SessionsModel;
class QLabel;

/// The confirmation before forcing sessions out: the question, the sessions' usernames and addresses, the warning.
/// While the logouts are under way its confirm button is busy; it closes when all are answered.
class ForceLogoutDialog : public DialogWindow
{
    Q_OBJECT
public:
    /// `fromSelection`: the title row's button (the question counts the sessions) rather than one row's menu.
    ForceLogoutDialog(QWidget *host, SessionsModel &model, QStringList sessionIds, bool fromSelection,
                      int animationMs = DialogWindow::defaultAnimationMs);

    QStringList sessionIds() const { return m_ids; }
    QLabel *messageLabel() const { return m_message; }

private:
    QWidget *buildList();
    void confirm();

    SessionsModel &m_model;
    QStringList m_ids;
    QLabel *m_message = nullptr;
};
