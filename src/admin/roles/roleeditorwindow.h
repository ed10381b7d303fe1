#pragma once

// Usage (Dealer Configuration view): new RoleEditorWindow(host, rest, userHolds, catalogue, role, lastTab), then
// setOpen(true). It deletes itself once closed; connect saved() to reload the role list.

#include "app/roles/roleeditormodel.h"
#include "ui/kit/dialogwindow.h"

class KitButton;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QStackedWidget;

/// Creates or edits a role: its name, description and permission codes by group.
class RoleEditorWindow : public DialogWindow
{
    Q_OBJECT
public:
    /// `initialTab`: "config" or "permissions" (the view remembers the last one chosen).
    RoleEditorWindow(QWidget *host, RestClient &rest, std::function<bool(const QString &)> userHolds,
                     QStringList catalogue, std::optional<RoleRecord> role, const QString &initialTab,
                     int closeDelayMs = RoleEditorModel::defaultCloseDelayMs, int animationMs = defaultAnimationMs);

    RoleEditorModel *model() const { return m_model; }

Q_SIGNALS:
    void saved();
    /// A tab was chosen; the view keeps it for the next editor.
    void tabChosen(const QString &id);

private:
    QWidget *buildConfig();
    QWidget *buildPermissions();
    void showTab(const QString &id);
    void fillGroup();
    void refreshTicks();
    void refreshMessage();

    RoleEditorModel *m_model;
    QLabel *m_message = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QListWidget *m_groups = nullptr;
    QLabel *m_groupTitle = nullptr;
    KitButton *m_groupButton = nullptr;
    QWidget *m_codesBox = nullptr;
    QGridLayout *m_codes = nullptr;
    QList<QCheckBox *> m_boxes;
};
