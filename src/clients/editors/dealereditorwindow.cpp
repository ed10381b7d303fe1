/*
 * Edits a dealer account on three tab pages, with a footer of its own for deleting, submitting and
 * cancelling. Widgets write each edit into the model, which also holds the ticked roles, so the
 * role boxes can be thrown away and rebuilt whenever the role list or its loading state changes.
 * Submitting goes through DialogWindow to the model's save(), and deleting goes through a
 * confirmation to its remove(). The model's done signal runs the caller's callback and then closes
 * the window, which schedules its own deletion.
 */
#include "clients/editors/dealereditorwindow.h"

#include "ui/kit/confirmdialog.h"
#include "ui/kit/dialogedits.h"
#include "ui/kit/formrows.h"
#include "ui/kit/kitbutton.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// Page indexes come from this order, so it has to agree with the page list passed to pagedBody()
// and with the ids in setTabs().
const QStringList kTabs{QStringLiteral("common"), QStringLiteral("security"), QStringLiteral("permissions")};
}

DealerEditorWindow::DealerEditorWindow(QWidget *host, RestClient &rest, std::optional<NodeRef> dealer,
                                       const QString &parentNodeId, std::function<void()> onSaved, int animationMs)
    : DialogWindow(host, animationMs)
    , m_model(new DealerEditorModel(rest, std::move(dealer), parentNodeId, this))
    , m_onSaved(std::move(onSaved))
    , m_animationMs(animationMs)
{
    setObjectName(QStringLiteral("dealerEditor"));
    setDialogWidth(420);
    setTitle(m_model->title());
    setSubtitle(m_model->subtitle());
    setTabs({{QStringLiteral("common"), QStringLiteral("General")},
             {QStringLiteral("security"), QStringLiteral("Security")},
             {QStringLiteral("permissions"), QStringLiteral("Permissions")}});
    // No tabChanged handler is connected yet, which matters because that handler uses m_stack,
    // filled in only by pagedBody() below.
    setActiveTab(QStringLiteral("common"));

    setContent(FormRows::pagedBody(&m_error, &m_stack, {buildGeneral(), buildSecurity(), buildPermissions()}));
    DialogEdits::of(*this).watch(); // Escape asks before dropping what was typed
    // Creates m_submit and m_delete, which refreshButtons() uses without a null test, so this must
    // come before the first call to it.
    setFooter(buildFooter());
    setInitialFocus(m_model->isNew() ? m_username : m_email);

    // An id not found in kTabs gives -1, raised to 0, so the first page is shown.
    connect(this, &DialogWindow::tabChanged, this,
            [this](const QString &id) { m_stack->setCurrentIndex(std::max<qsizetype>(0, kTabs.indexOf(id))); });
    connect(this, &DialogWindow::submitted, this, [this] { m_model->save(activeTab()); });
    connect(m_model, &DealerEditorModel::errorChanged, this,
            [this](const QString &e) { FormRows::showText(m_error, e); });
    // The footer has its own buttons, so the busy state is passed to them as well as to the
    // dialog.
    connect(m_model, &DealerEditorModel::busyChanged, this, [this](bool busy) {
        setOkBusy(busy);
        refreshButtons();
    });
    connect(m_model, &DealerEditorModel::rolesChanged, this, &DealerEditorWindow::fillRoles);
    connect(m_model, &DealerEditorModel::rolesLoadingChanged, this, &DealerEditorWindow::fillRoles);
    connect(m_model, &DealerEditorModel::done, this, [this] {
        if (m_onSaved)
            m_onSaved();
        setOpen(false);
    });
    connect(this, &DialogWindow::closed, this, &QObject::deleteLater);

    // First fill from the model's present state; the role signals are connected by now, so
    // whatever loadRoles() brings triggers another fill.
    fillRoles();
    refreshButtons();
    m_model->loadRoles();
}

DealerEditorWindow::~DealerEditorWindow()
{
    // The pointer is null when deletion was never asked for, and deleting null does nothing.
    delete m_confirm; // it lives on its own layer, not under this window
}

QWidget *DealerEditorWindow::buildGeneral()
{
    QGridLayout *g = nullptr;
    QWidget *page = FormRows::page(&g);
    g->setColumnMinimumWidth(0, 80);
    DealerEditorModel::Form &f = m_model->form();

    m_username = new QLineEdit(f.username);
    m_username->setObjectName(QStringLiteral("usernameField"));
    m_username->setReadOnly(!m_model->isNew());
    QFont upper = m_username->font();
    // Changes only how the letters are drawn: typing "abc" shows "ABC", but the form receives
    // "abc".
    upper.setCapitalization(QFont::AllUppercase);
    m_username->setFont(upper);
    connect(m_username, &QLineEdit::textEdited, this, [this](const QString &t) { m_model->form().username = t; });
    FormRows::addRow(g, QStringLiteral("Username:"), m_username);

    m_email = new QLineEdit(f.email);
    m_email->setObjectName(QStringLiteral("emailField"));
    connect(m_email, &QLineEdit::textEdited, this, [this](const QString &t) { m_model->form().email = t; });
    FormRows::addRow(g, QStringLiteral("Email:"), m_email);

    m_multi = new QCheckBox(QStringLiteral("Enable Concurrent Multi-Sessions"));
    m_multi->setObjectName(QStringLiteral("multiSessionCheck"));
    m_multi->setChecked(f.multiSession);
    connect(m_multi, &QCheckBox::toggled, this, [this](bool on) { m_model->form().multiSession = on; });
    // Placed in column 1, so the box lines up under the fields and not under their labels.
    g->addWidget(m_multi, g->rowCount(), 1);
    g->setRowStretch(g->rowCount(), 1);
    return page;
}

QWidget *DealerEditorWindow::buildSecurity()
{
    QGridLayout *g = nullptr;
    QWidget *page = FormRows::page(&g);
    g->setColumnMinimumWidth(0, 80);
    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(m_model->isNew() ? QStringLiteral("Min 6 chars") : QStringLiteral("Unchanged"));
    connect(m_password, &QLineEdit::textEdited, this, [this](const QString &t) { m_model->form().password = t; });
    FormRows::addRow(g, QStringLiteral("Password:"), m_password);
    // The row past the last one takes the spare height and keeps the field at the top of the page.
    g->setRowStretch(g->rowCount(), 1);
    return page;
}

QWidget *DealerEditorWindow::buildPermissions()
{
    auto *page = new QWidget;
    auto *lay = new QVBoxLayout(page);
    lay->setContentsMargins(2, 6, 2, 4);
    lay->setSpacing(6);
    lay->addWidget(FormRows::label(QStringLiteral("Assigned Roles")));
    m_roleBox = new QWidget;
    m_roleBox->setObjectName(QStringLiteral("roleBox"));
    auto *inner = new QWidget;
    m_roleGrid = new QGridLayout(inner);
    m_roleGrid->setContentsMargins(10, 8, 10, 8);
    m_roleGrid->setHorizontalSpacing(16);
    m_roleGrid->setVerticalSpacing(8);
    m_roleGrid->setAlignment(Qt::AlignTop);
    // Roles arrive after the dialog has taken its height: the list scrolls inside a fixed box instead.
    auto *scroll = new QScrollArea;
    // Lets the scroll area resize the inner widget. It is still empty here, and without this it
    // would not grow when fillRoles() adds boxes later.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(inner);
    auto *boxLay = new QVBoxLayout(m_roleBox);
    boxLay->setContentsMargins(1, 1, 1, 1);
    m_rolesState = FormRows::hint(QStringLiteral("rolesState"));
    m_rolesState->setContentsMargins(10, 8, 10, 0);
    boxLay->addWidget(m_rolesState);
    boxLay->addWidget(scroll, 1);
    // About the height of a few rows; the page keeps this size whether no role or many have
    // arrived.
    m_roleBox->setFixedHeight(136);
    m_roleBox->setAttribute(Qt::WA_StyledBackground, true);
    lay->addWidget(m_roleBox);
    lay->addStretch(1);
    return page;
}

QWidget *DealerEditorWindow::buildFooter()
{
    auto *footer = new QWidget;
    auto *lay = new QHBoxLayout(footer);
    lay->setContentsMargins(16, 10, 16, 12);
    lay->setSpacing(8);
    m_delete = new KitButton(QStringLiteral("Delete"), KitButton::Variant::Danger);
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    m_delete->setIconName(Icons::Name::Trash);
    // A new dealer has nothing to delete. The button is still created, since refreshButtons() uses
    // it in both modes.
    m_delete->setVisible(!m_model->isNew());
    connect(m_delete, &QPushButton::clicked, this, &DealerEditorWindow::askDelete);
    lay->addWidget(m_delete);
    lay->addStretch(1);
    m_submit = new KitButton(m_model->submitLabel(), KitButton::Variant::Primary);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    connect(m_submit, &QPushButton::clicked, this, &DialogWindow::submit);
    lay->addWidget(m_submit);
    m_cancel = new KitButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(m_cancel, &QPushButton::clicked, this, &DialogWindow::requestClose);
    lay->addWidget(m_cancel);
    return footer;
}

// Throws the boxes away and builds them anew from the model. It runs for both role signals and can
// be repeated freely, as ticks are read back through isRoleTicked().
void DealerEditorWindow::fillRoles()
{
    while (QLayoutItem *item = m_roleGrid->takeAt(0)) {
        // A layout item does not own its widget, so deleting the item alone would leave the old
        // check box on the page.
        delete item->widget();
        delete item;
    }
    const QStringList roles = m_model->availableRoles();
    int i = 0;
    for (const QString &name : roles) {
        auto *box = new QCheckBox(DealerEditorModel::roleLabel(name));
        box->setObjectName(QStringLiteral("role_") + name);
        box->setChecked(m_model->isRoleTicked(name));
        // Connected after setChecked(), so restoring a tick does not call setRoleTicked(). The
        // name is captured by value because the loop variable does not outlive the loop.
        connect(box, &QCheckBox::toggled, this, [this, name](bool on) { m_model->setRoleTicked(name, on); });
        // Two columns, filled row by row: index 3 goes to row 1, column 1.
        m_roleGrid->addWidget(box, i / 2, i % 2);
        ++i;
    }
    // Loading takes precedence over an empty list, so "No roles available" appears only once
    // loading has ended. With roles present and no loading the text is empty and the line is
    // hidden.
    m_rolesState->setText(m_model->rolesLoading()
                              ? QStringLiteral("Synchronizing...")
                              : (roles.isEmpty() ? QStringLiteral("No roles available") : QString()));
    m_rolesState->setVisible(!m_rolesState->text().isEmpty());
}

// Reads the submit text again each time, so a label that depends on the model's state stays
// current. Both actions are disabled while a request runs, but Cancel is left enabled.
void DealerEditorWindow::refreshButtons()
{
    const bool busy = m_model->busy();
    m_submit->setText(m_model->submitLabel());
    m_submit->setBusy(busy);
    m_submit->setEnabled(!busy);
    m_delete->setEnabled(!busy);
}

void DealerEditorWindow::askDelete()
{
    // The dialog is created on first use and then kept. Connecting inside this branch matters: a
    // connection made at each click would call remove() several times for one confirmation.
    if (!m_confirm) {
        m_confirm = new ConfirmDialog(this, m_animationMs);
        m_confirm->setObjectName(QStringLiteral("deleteDealerConfirm"));
        connect(m_confirm, &ConfirmDialog::confirmed, m_model, &DealerEditorModel::remove);
    }
    // The question is fetched from the model at each request, so a reused dialog does not show an
    // old text.
    m_confirm->ask(QStringLiteral("Delete Dealer"), m_model->deleteQuestion(), ConfirmDialog::Severity::Danger,
                   QStringLiteral("Delete"));
}
