#pragma once

// Usage (workspace, from the navigator's actions):
//   new client:  auto *w = new ClientEditorWindow(host, rest, std::nullopt,
//                                                 parentDealerId ? QString::number(*parentDealerId) : QString(), saved);
//   edit client: auto *w = new ClientEditorWindow(host, rest, NodeRef{node.id, node.label, node.raw.value_or({})},
//                                                 {}, saved);
//   w->setOpen(true);
// The window deletes itself once closed; `onSaved` runs after a successful save, before it closes.

#include "app/editors/clienteditormodel.h"
#include "ui/kit/dialogwindow.h"

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;

/// The client editor: create a client under a dealer, or change an existing client's account settings.
class ClientEditorWindow : public DialogWindow
{
    Q_OBJECT
public:
    /// `client`: the client node to edit, nullopt for a new client. `parentNodeId`: for a new client, the dealer
    /// node it was opened on ("dealer-hier-3", or a bare id); empty for none.
    ClientEditorWindow(QWidget *host, RestClient &rest, std::optional<NodeRef> client, const QString &parentNodeId,
                       std::function<void()> onSaved, int animationMs = defaultAnimationMs);

    ClientEditorModel *model() const { return m_model; }

private:
    QWidget *buildCommon();
    QWidget *buildSecurity();
    QWidget *buildTrading();
    void fillPolicies();
    void showTab(const QString &id);

    ClientEditorModel *m_model;
    std::function<void()> m_onSaved;
    QLabel *m_error = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLineEdit *m_username = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_mobile = nullptr;
    QComboBox *m_policy = nullptr;
    QLineEdit *m_password = nullptr;
};
