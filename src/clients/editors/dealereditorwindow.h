#pragma once

// Usage (workspace, from the navigator's actions):
//   new dealer:  auto *w = new DealerEditorWindow(host, rest, std::nullopt,
//                                                 parentDealerId ? QString::number(*parentDealerId) : QString(), saved);
//   edit dealer: auto *w = new DealerEditorWindow(host, rest, NodeRef{node.id, node.label, node.raw.value_or({})},
//                                                 {}, saved);
//   w->setOpen(true);
// The window deletes itself once closed; `onSaved` runs after a save or a delete, before it closes.

#include "app/editors/dealereditormodel.h"
#include "ui/kit/confirmdialog.h"

#include <QPointer>

#include <functional>
#include <optional>

class KitButton;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;

/// The dealer editor: create, edit or delete a staff user and assign its roles.
class DealerEditorWindow : public DialogWindow
{
    Q_OBJECT
public:
    DealerEditorWindow(QWidget *host, RestClient &rest, std::optional<NodeRef> dealer, const QString &parentNodeId,
                       std::function<void()> onSaved, int animationMs = defaultAnimationMs);
    ~DealerEditorWindow() override;

    DealerEditorModel *model() const { return m_model; }
    KitButton *submitButton() const { return m_submit; }
    KitButton *deleteButton() const { return m_delete; }
    ConfirmDialog *deleteConfirmation() const { return m_confirm; }

private:
    QWidget *buildGeneral();
    QWidget *buildSecurity();
    QWidget *buildPermissions();
    QWidget *buildFooter();
    void fillRoles();
    void refreshButtons();
    void askDelete();

    DealerEditorModel *m_model;
    std::function<void()> m_onSaved;
    int m_animationMs;
    QLabel *m_error = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLineEdit *m_username = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_password = nullptr;
    QCheckBox *m_multi = nullptr;
    QWidget *m_roleBox = nullptr;
    QGridLayout *m_roleGrid = nullptr;
    QLabel *m_rolesState = nullptr;
    KitButton *m_submit = nullptr;
    KitButton *m_delete = nullptr;
    KitButton *m_cancel = nullptr;
    QPointer<ConfirmDialog> m_confirm;
};
