/*
 * Hosts the policy list in a panel with search, refresh and a count line, and opens the editor and
 * the delete question over it. Data comes from one PoliciesModel, shared by the list, the footer
 * and the editor. The list's signals lead to openEditor(), the editor's delete request leads to
 * askDelete(), and a confirmed question calls the editor's model. The manage permission is read
 * once, in the constructor, and passed on to the list and each editor.
 */
#include "admin/policies/clientpoliciesview.h"

#include "app/policies/policiesmodel.h"
#include "app/policies/policytext.h"
#include "net/auth/authstore.h"
#include "net/auth/permissions.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ClientPoliciesView::ClientPoliciesView(RestClient &rest, AuthStore &auth, QWidget *parent, int animationMs, int savedMs,
                                       int searchMs)
    : QWidget(parent)
    , m_rest(rest)
    , m_canManage(auth.hasPermission(Permission::PolicyManage))
    , m_animationMs(animationMs)
    , m_savedMs(savedMs)
    , m_searchMs(searchMs)
    , m_policies(new PoliciesModel(rest, this))
{
    setObjectName(QStringLiteral("clientPoliciesView"));
    // Must come before the connections below, since it creates m_refresh. It needs m_policies in
    // turn, which the initializer list has already made.
    buildFrame();
    connect(m_policies, &PoliciesModel::changed, this, &ClientPoliciesView::updateFooter);
    connect(m_policies, &PoliciesModel::loadingChanged, m_refresh, &KitButton::setBusy);
    // Loading starts last, so that its changed and loading signals find their receivers connected.
    m_policies->load();
    m_policies->loadExchanges();
}

ClientPoliciesView::~ClientPoliciesView()
{
    // The dialogs live on their own layers over the window, not under this view.
    delete m_editor;
    delete m_deleteDialog;
}

void ClientPoliciesView::buildFrame()
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_frame = new PanelFrame(this);
    m_frame->setTitle(QStringLiteral("Client Policies"));
    m_frame->setSubtitle(QStringLiteral("Governance & Margin Protocols"));
    if (m_canManage) {
        KitButton *add = m_frame->addActionButton(QStringLiteral(" NEW POLICY"), Icons::Name::Plus);
        add->setObjectName(QStringLiteral("newPolicyButton"));
        add->setVariant(KitButton::Variant::Primary);
        connect(add, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    }
    m_refresh = m_frame->addActionButton(QString(), Icons::Name::Refresh);
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    connect(m_refresh, &QPushButton::clicked, m_policies, &PoliciesModel::load);
    m_frame->setShowSearch(true);
    m_frame->setSearchPlaceholder(QStringLiteral("Search policies..."));
    connect(m_frame, &PanelFrame::searchChanged, m_policies, &PoliciesModel::setSearch);

    m_list = new PoliciesListWidget(*m_policies, PolicyVariant::Client, m_canManage);
    // Editing is offered without the manage permission too; the editor receives m_canManage and
    // the create path is checked in openEditor().
    connect(m_list, &PoliciesListWidget::editRequested, this, [this](qint64 id) { openEditor(id); });
    connect(m_list, &PoliciesListWidget::createRequested, this, [this] { openEditor(std::nullopt); });
    m_frame->setContent(m_list);

    auto *footer = new QWidget;
    auto *fl = new QHBoxLayout(footer);
    fl->setContentsMargins(10, 4, 10, 4);
    m_total = new QLabel;
    m_total->setObjectName(QStringLiteral("totalLabel"));
    m_total->setProperty("kitRole", "muted");
    fl->addWidget(m_total);
    fl->addStretch(1);
    m_frame->setFooter(footer);
    lay->addWidget(m_frame);
    // Gives the label its first text before anything is loaded.
    updateFooter();
}

void ClientPoliciesView::updateFooter()
{
    const int total = int(m_policies->policies().size());
    const int shown = int(m_policies->visiblePolicies().size());
    QString text = QStringLiteral("Total Policies: %1").arg(total);
    // The second part appears only when the search hides something: 12 policies with 5 visible
    // give both numbers, 12 with 12 visible give just the total.
    if (shown != total)
        text += QStringLiteral("   Filtered: %1").arg(shown);
    m_total->setText(text);
}

void ClientPoliciesView::openEditor(std::optional<qint64> policyId)
{
    std::optional<PolicyRecord> policy;
    if (policyId) {
        // An id that the model doesn't know ends the call here, before the editor that may be open
        // is touched.
        policy = m_policies->policy(*policyId);
        if (!policy)
            return;
    } else if (!m_canManage) {
        return;
    }
    if (m_editor) {
        // Cuts the old editor's signals to this view before closing it, so that it can't change
        // m_section or ask for a deletion once m_editor points to the new one.
        m_editor->disconnect(this);
        m_editor->setOpen(false);
    }
    m_editor = new PolicyEditorWindow(this, m_rest, *m_policies, policy, PolicyVariant::Client, m_canManage,
                                      QStringLiteral("config"), m_section, m_animationMs, m_savedMs, m_searchMs);
    // Remembers the last chosen section for the next editor, for as long as this view lives; the
    // first one gets "brokerage".
    connect(m_editor, &PolicyEditorWindow::sectionChosen, this, [this](const QString &id) { m_section = id; });
    connect(m_editor, &PolicyEditorWindow::deleteRequested, this, &ClientPoliciesView::askDelete);
    m_editor->setOpen(true);
}

void ClientPoliciesView::askDelete()
{
    // A new policy has nothing stored to delete. This test also has to come before policyId() is
    // dereferenced below.
    if (!m_editor || m_editor->model()->isNew() || !m_canManage)
        return;
    // Built at the first request and reused; only the question's text is set anew each time.
    if (!m_deleteDialog) {
        m_deleteDialog = new DialogWindow(this, m_animationMs);
        m_deleteDialog->setObjectName(QStringLiteral("deletePolicyDialog"));
        m_deleteDialog->setTitle(QStringLiteral("Delete Policy"));
        m_deleteDialog->setSubtitle(QStringLiteral("This action cannot be undone"));
        m_deleteDialog->setDialogWidth(380);
        m_deleteDialog->setShowHelp(false);
        m_deleteDialog->setOkLabel(QStringLiteral("CONFIRM"));
        m_deleteDialog->okButton()->setVariant(KitButton::Variant::Danger);
        auto *text = new QLabel;
        text->setObjectName(QStringLiteral("deletePolicyMessage"));
        text->setWordWrap(true);
        m_deleteDialog->setContent(text);
        connect(m_deleteDialog, &DialogWindow::submitted, this, [this] {
            m_deleteDialog->setOpen(false);
            // Looks at m_editor when the user confirms, not when the dialog was built, so the
            // reused dialog works with later editors. The pointer is null if the editor has gone
            // meanwhile.
            if (m_editor)
                m_editor->model()->deletePolicy();
        });
    }
    const std::optional<PolicyRecord> stored = m_policies->policy(*m_editor->model()->policyId());
    // Prefers the stored name, because the form may hold an unsaved change: a policy stored as
    // "Gold" and retyped as "Gold 2" is asked about as "Gold". The form's name is used if the
    // model no longer has the record.
    if (auto *text = qobject_cast<QLabel *>(m_deleteDialog->content()))
        text->setText(PolicyText::deleteQuestion(stored ? stored->name : m_editor->model()->form().name));
    m_deleteDialog->setOpen(true);
}
