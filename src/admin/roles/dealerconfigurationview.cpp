/*
 * Shows roles and margin policies in one panel frame and switches between them. m_mode says which
 * is current, and the new button, search box, refresh button and footer total all serve that one.
 * showMode() builds a new list widget at each switch, while both models live as long as the view.
 * The editors and the delete dialog are made on demand. Each mode's search text and the tabs last
 * chosen in the editors are stored here, so they outlast the widgets that showed them.
 */
#include "admin/roles/dealerconfigurationview.h"

#include "admin/policies/policieslistwidget.h"
#include "admin/roles/roleeditorwindow.h"
#include "admin/roles/roleslistwidget.h"
#include "app/policies/policiesmodel.h"
#include "app/roles/rolesmodel.h"
#include "net/auth/authstore.h"
#include "net/auth/permissions.h"
#include "ui/kit/dialogwindow.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

DealerConfigurationView::DealerConfigurationView(RestClient &rest, AuthStore &auth, QWidget *parent, int closeDelayMs,
                                                 int animationMs)
    : QWidget(parent)
    , m_rest(rest)
    , m_auth(auth)
    , m_closeDelayMs(closeDelayMs)
    , m_animationMs(animationMs)
    , m_roles(new RolesModel(rest, this))
    , m_policies(new PoliciesModel(rest, this))
    , m_canManagePolicies(auth.hasPermission(Permission::PolicyManage))
{
    setObjectName(QStringLiteral("dealerConfigurationView"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_frame = new PanelFrame(this);
    m_frame->setTitle(QStringLiteral("Dealer Configuration"));
    m_frame->setSubtitle(QStringLiteral("Roles, Permissions & Margin Protocols"));
    m_frame->addAction(buildSwitch());
    m_newButton = m_frame->addActionButton(QStringLiteral(" NEW ROLE"), Icons::Name::Plus);
    m_newButton->setObjectName(QStringLiteral("newButton"));
    m_newButton->setVariant(KitButton::Variant::Primary);
    // One button serves both modes, so the mode is read at the click, not when connecting.
    connect(m_newButton, &QPushButton::clicked, this, [this] {
        if (m_mode == Mode::Roles)
            openRoleEditor(std::nullopt);
        else
            openPolicyEditor(std::nullopt);
    });
    m_refreshButton = m_frame->addActionButton(QString(), Icons::Name::Refresh);
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    m_refreshButton->setToolTip(QStringLiteral("Refresh"));
    connect(m_refreshButton, &QPushButton::clicked, this, &DealerConfigurationView::refresh);
    m_frame->setShowSearch(true);
    connect(m_frame, &PanelFrame::searchChanged, this, [this](const QString &text) {
        // The text is stored per mode as well as applied, so that showMode() can put it back in
        // the box after a switch.
        if (m_mode == Mode::Roles) {
            m_rolesSearch = text;
            m_roles->setSearch(text);
        } else {
            m_marginsSearch = text;
            m_policies->setSearch(text);
        }
    });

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

    connect(m_roles, &RolesModel::changed, this, &DealerConfigurationView::updateFooter);
    connect(m_roles, &RolesModel::loadingChanged, this, &DealerConfigurationView::updateBusy);
    connect(m_policies, &PoliciesModel::loadingChanged, this, &DealerConfigurationView::updateBusy);
    connect(m_policies, &PoliciesModel::changed, this, &DealerConfigurationView::updateFooter);
    // Needs the switch, the new button, the frame and the total label, so it comes after all of
    // them are built.
    showMode();
    // showMode() loads only policies, and only in margins mode, so the roles are loaded here. The
    // policies wait for the first switch to margins.
    m_roles->load();
}

DealerConfigurationView::~DealerConfigurationView()
{
    // The dialogs live on their own layers over the window, not under this view.
    delete m_editor;
    delete m_policyEditor;
    delete m_deleteDialog;
}

QWidget *DealerConfigurationView::buildSwitch()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("modeSwitch"));
    auto *l = new QHBoxLayout(box);
    l->setContentsMargins(0, 0, 6, 0);
    l->setSpacing(0);
    auto make = [box, l](const QString &text, const QString &name) {
        auto *b = new QToolButton(box);
        b->setObjectName(name);
        b->setText(text);
        b->setCheckable(true);
        // Works among buttons with the same parent, which is why both are children of the box.
        b->setAutoExclusive(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedHeight(Theme::controlHeight - 2);
        l->addWidget(b);
        return b;
    };
    m_rolesSwitch = make(QStringLiteral("ROLES"), QStringLiteral("rolesMode"));
    m_marginsSwitch = make(QStringLiteral("MARGINS"), QStringLiteral("marginsMode"));
    m_rolesSwitch->setChecked(true);
    // The clicked signal is not sent by setChecked(), so showMode() can set the buttons without
    // calling back into setMode().
    connect(m_rolesSwitch, &QToolButton::clicked, this, [this] { setMode(Mode::Roles); });
    connect(m_marginsSwitch, &QToolButton::clicked, this, [this] { setMode(Mode::Margins); });
    return box;
}

void DealerConfigurationView::setMode(Mode mode)
{
    // A click on the mode already shown must not replace its list and, in margins mode, load the
    // policies again.
    if (m_mode == mode)
        return;
    // Set before showMode() changes the search text, so that a searchChanged signal sent during
    // that change is stored under the new mode, not the one being left.
    m_mode = mode;
    showMode();
}

void DealerConfigurationView::showMode()
{
    const bool roles = m_mode == Mode::Roles;
    m_rolesSwitch->setChecked(roles);
    m_marginsSwitch->setChecked(!roles);
    m_newButton->setText(roles ? QStringLiteral(" NEW ROLE") : QStringLiteral(" NEW POLICY"));
    // Only the policy button depends on the policy permission, which was read once in the
    // constructor. The role button is shown in any case.
    m_newButton->setVisible(roles || m_canManagePolicies);
    m_frame->setSearchPlaceholder(roles ? QStringLiteral("Search roles...") : QStringLiteral("Search policies..."));
    m_frame->setSearchText(roles ? m_rolesSearch : m_marginsSearch);
    if (roles) {
        m_list = new RolesListWidget(*m_roles);
        connect(m_list, &RolesListWidget::editRequested, this, [this](qint64 id) { openRoleEditor(id); });
        connect(m_list, &RolesListWidget::deleteRequested, this, &DealerConfigurationView::askDeleteRole);
        connect(m_list, &RolesListWidget::createRequested, this, [this] { openRoleEditor(std::nullopt); });
        m_frame->setContent(m_list);
    } else {
        m_frame->setContent(buildMargins());
        // Each switch to margins fetches the policies again, while a switch back to roles shows
        // what the roles model already holds.
        m_policies->load();
    }
    // A switch alone need not make a model signal a change, so the total is updated here.
    updateFooter();
}

QWidget *DealerConfigurationView::buildMargins()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("marginsMode"));
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto *note = new QLabel(QStringLiteral(
        "Policies now include <b>CRYPTO</b> margin configuration (Binance integration). Configure leverage/fixed "
        "margins for BTC, ETH, SOL and other pairs under the Segments tab."));
    note->setObjectName(QStringLiteral("marginsNote"));
    note->setWordWrap(true);
    note->setProperty("kitRole", "note");
    auto *noteRow = new QWidget;
    auto *nl = new QVBoxLayout(noteRow);
    nl->setContentsMargins(8, 6, 8, 6);
    nl->addWidget(note);
    l->addWidget(noteRow);
    m_policyList = new PoliciesListWidget(*m_policies, PolicyVariant::Margins, m_canManagePolicies);
    connect(m_policyList, &PoliciesListWidget::editRequested, this, [this](qint64 id) { openPolicyEditor(id); });
    connect(m_policyList, &PoliciesListWidget::createRequested, this, [this] { openPolicyEditor(std::nullopt); });
    // The stretch gives the list all the spare height, and the note keeps its own.
    l->addWidget(m_policyList, 1);
    return box;
}

void DealerConfigurationView::updateBusy()
{
    // Busy while either model loads, whichever mode is shown: a role load still running after a
    // switch to margins keeps the button busy until it ends.
    m_refreshButton->setBusy(m_roles->loading() || m_policies->loading());
    updateFooter();
}

// Opens an editor on the policy with this id, or an empty one when there is no id. An id the model
// does not know is ignored. Creating needs the permission; opening an existing policy does not, as
// the editor is told whether the user may manage policies.
void DealerConfigurationView::openPolicyEditor(std::optional<qint64> policyId)
{
    std::optional<PolicyRecord> policy;
    if (policyId) {
        policy = m_policies->policy(*policyId);
        if (!policy)
            return;
    } else if (!m_canManagePolicies) {
        return;
    }
    if (m_policyEditor) {
        // The old editor is cut off before it closes, so nothing it sends while closing can change
        // the stored tab and section that the new one is about to start with.
        m_policyEditor->disconnect(this);
        m_policyEditor->setOpen(false);
    }
    m_policyEditor = new PolicyEditorWindow(this, m_rest, *m_policies, policy, PolicyVariant::Margins,
                                            m_canManagePolicies, m_policyTab, m_policySection, m_animationMs);
    connect(m_policyEditor, &PolicyEditorWindow::tabChosen, this, [this](const QString &id) {
        m_policyTab = id;
        // The section is read back after a tab change, so that the stored tab and section belong
        // together when the next editor opens with them.
        if (m_policyEditor)
            m_policySection = m_policyEditor->section();
    });
    connect(m_policyEditor, &PolicyEditorWindow::sectionChosen, this,
            [this](const QString &id) { m_policySection = id; });
    m_policyEditor->setOpen(true);
}

void DealerConfigurationView::updateFooter()
{
    if (m_mode == Mode::Roles)
        m_total->setText(QStringLiteral("Total Roles: %1").arg(m_roles->roles().size()));
    else
        m_total->setText(QStringLiteral("Total Policies: %1").arg(m_policies->policies().size()));
}

void DealerConfigurationView::refresh()
{
    if (m_mode == Mode::Roles)
        m_roles->load();
    else
        m_policies->load();
}

void DealerConfigurationView::openRoleEditor(std::optional<qint64> roleId)
{
    std::optional<RoleRecord> role;
    if (roleId) {
        role = m_roles->role(*roleId);
        if (!role)
            return;
    }
    if (m_editor) {
        // This cuts only the connections received by the view, here the one that remembers the
        // tab. The one from saved to the roles model stays, so a save that ends after the editor
        // was replaced still reloads the list.
        m_editor->disconnect(this);
        m_editor->setOpen(false);
    }
    // The lambda holds the store and not the view, and it asks the store at each call. A
    // permission that changes later is therefore seen, unlike m_canManagePolicies, which is fixed.
    // The store must outlive the editor.
    AuthStore *auth = &m_auth;
    m_editor = new RoleEditorWindow(
        this, m_rest, [auth](const QString &code) { return auth->hasPermission(code); }, m_roles->catalogue(), role,
        m_editorTab, m_closeDelayMs, m_animationMs);
    connect(m_editor, &RoleEditorWindow::tabChosen, this, [this](const QString &id) { m_editorTab = id; });
    // Each save loads the roles again, so the list and the total follow the stored state without
    // the editor touching them.
    connect(m_editor, &RoleEditorWindow::saved, m_roles, &RolesModel::load);
    m_editor->setOpen(true);
}

void DealerConfigurationView::askDeleteRole(qint64 roleId)
{
    const std::optional<RoleRecord> role = m_roles->role(roleId);
    // Protected roles are refused here too, whatever the list offers, and so is an id that has
    // gone since the list was drawn.
    if (!role || role->isProtected())
        return;
    // The dialog and its connection are made once and reused for later roles. The handler
    // therefore reads this member when submitted; a captured roleId would stay that of the first
    // role asked about.
    m_deleteId = roleId;
    if (!m_deleteDialog) {
        m_deleteDialog = new DialogWindow(this, m_animationMs);
        m_deleteDialog->setObjectName(QStringLiteral("deleteRoleDialog"));
        m_deleteDialog->setTitle(QStringLiteral("Delete Role"));
        m_deleteDialog->setSubtitle(QStringLiteral("This action cannot be undone"));
        m_deleteDialog->setDialogWidth(380);
        m_deleteDialog->setShowHelp(false);
        m_deleteDialog->setOkLabel(QStringLiteral("DELETE"));
        m_deleteDialog->okButton()->setVariant(KitButton::Variant::Danger);
        auto *text = new QLabel;
        text->setObjectName(QStringLiteral("deleteRoleMessage"));
        text->setWordWrap(true);
        m_deleteDialog->setContent(text);
        connect(m_deleteDialog, &DialogWindow::submitted, this, [this] {
            m_deleteDialog->setOpen(false);
            // An editor open on this very role is closed before the deletion, so the user cannot
            // go on editing a role that is being removed. Editors on other roles stay open.
            if (m_editor && m_editor->model()->roleId() == m_deleteId)
                m_editor->setOpen(false);
            m_roles->deleteRole(m_deleteId);
        });
    }
    // Runs at each opening, outside the block above, because the reused label still names the role
    // asked about before.
    if (auto *text = qobject_cast<QLabel *>(m_deleteDialog->content()))
        text->setText(QStringLiteral("Delete \"%1\"? Users assigned this role may lose access.").arg(role->name));
    m_deleteDialog->setOpen(true);
}
