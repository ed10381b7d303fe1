/*
 * Edits a client account through three tab pages whose widgets write straight into the form held
 * by the model. The constructor builds the pages, connects the signals and only then asks the
 * model to load the policies, which refill the combo box when they arrive. Submitting passes the
 * active tab to the model's save(). The saved signal runs the caller's callback and closes the
 * dialog, and closing schedules the window's deletion.
 */
#include "clients/editors/clienteditorwindow.h"

#include "ui/kit/dialogedits.h"
#include "ui/kit/formrows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

namespace {
// The position of an id here is the index of its page in the stack, so this order must match both
// the setTabs() ids and the page list given to pagedBody().
const QStringList kTabs{QStringLiteral("common"), QStringLiteral("security"), QStringLiteral("trading")};

/// A flag of the account; `tone` ("danger", "warning") colours the flags that restrict or exempt the account.
QCheckBox *flagBox(const QString &text, const QString &name, bool checked, const QString &tone)
{
    auto *box = new QCheckBox(text);
    box->setObjectName(name);
    // Set before the caller connects toggled, so the starting value is not reported as a change.
    box->setChecked(checked);
    if (!tone.isEmpty())
        box->setProperty("kitTone", tone);
    return box;
}
} // namespace

ClientEditorWindow::ClientEditorWindow(QWidget *host, RestClient &rest, std::optional<NodeRef> client,
                                       const QString &parentNodeId, std::function<void()> onSaved, int animationMs)
    : DialogWindow(host, animationMs)
    , m_model(new ClientEditorModel(rest, std::move(client), parentNodeId, this))
    , m_onSaved(std::move(onSaved))
{
    setObjectName(QStringLiteral("clientEditor"));
    setDialogWidth(450);
    setTitle(m_model->title());
    setSubtitle(m_model->subtitle());
    setOkLabel(m_model->okLabel());
    setTabs({{QStringLiteral("common"), QStringLiteral("Common")},
             {QStringLiteral("security"), QStringLiteral("Security")},
             {QStringLiteral("trading"), QStringLiteral("Trading")}});
    // Comes before tabChanged is connected, because showTab() uses m_stack, which pagedBody() has
    // yet to fill in.
    setActiveTab(QStringLiteral("common"));

    // The builders run left to right and create the field widgets, so the focus choice and
    // fillPolicies() below must come after this line.
    setContent(FormRows::pagedBody(&m_error, &m_stack, {buildCommon(), buildSecurity(), buildTrading()}));
    DialogEdits::of(*this).watch(); // Escape asks before dropping what was typed
    // An existing client's username is read-only, so the focus starts on the email field instead.
    setInitialFocus(m_model->isNew() ? static_cast<QWidget *>(m_username) : m_email);

    connect(this, &DialogWindow::tabChanged, this, &ClientEditorWindow::showTab);
    connect(this, &DialogWindow::submitted, this, [this] { m_model->save(activeTab()); });
    connect(m_model, &ClientEditorModel::errorChanged, this,
            [this](const QString &e) { FormRows::showText(m_error, e); });
    connect(m_model, &ClientEditorModel::busyChanged, this, &DialogWindow::setOkBusy);
    connect(m_model, &ClientEditorModel::policiesChanged, this, &ClientEditorWindow::fillPolicies);
    connect(m_model, &ClientEditorModel::saved, this, [this] {
        if (m_onSaved)
            m_onSaved();
        setOpen(false);
    });
    connect(this, &DialogWindow::closed, this, &QObject::deleteLater);

    // Puts the placeholder into the combo box at once. The policiesChanged connection is already
    // in place, so an answer to loadPolicies() is not missed however early it comes.
    fillPolicies();
    m_model->loadPolicies();
}

void ClientEditorWindow::showTab(const QString &id)
{
    // An unknown id gives -1, which is raised to 0 and shows the first page; "trading" gives 2.
    m_stack->setCurrentIndex(std::max<qsizetype>(0, kTabs.indexOf(id)));
}

QWidget *ClientEditorWindow::buildCommon()
{
    QGridLayout *g = nullptr;
    QWidget *page = FormRows::page(&g);
    ClientEditorModel::Form &f = m_model->form();

    m_username = new QLineEdit(f.username);
    m_username->setObjectName(QStringLiteral("usernameField"));
    m_username->setReadOnly(!m_model->isNew());
    // textEdited reports only what the user types, not text set by code, so the form changes only
    // through real edits.
    connect(m_username, &QLineEdit::textEdited, this, [this](const QString &t) { m_model->form().username = t; });
    FormRows::addRow(g, QStringLiteral("Username:"), m_username);

    m_email = new QLineEdit(f.email);
    m_email->setObjectName(QStringLiteral("emailField"));
    connect(m_email, &QLineEdit::textEdited, this, [this](const QString &t) { m_model->form().email = t; });
    FormRows::addRow(g, QStringLiteral("Email Address:"), m_email);

    m_mobile = new QLineEdit(f.mobile);
    m_mobile->setObjectName(QStringLiteral("mobileField"));
    connect(m_mobile, &QLineEdit::textEdited, this, [this](const QString &t) { m_model->form().mobile = t; });
    FormRows::addRow(g, QStringLiteral("Phone Number:"), m_mobile);

    m_policy = new QComboBox;
    m_policy->setObjectName(QStringLiteral("policyCombo"));
    // activated fires for the user's choices alone. The clearing and refilling in fillPolicies()
    // therefore leaves the policyId in the form untouched.
    connect(m_policy, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_policy->itemData(index);
        // The placeholder entry carries no data, so choosing it yields an invalid variant and
        // resets the policy to nullopt.
        m_model->form().policyId = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
    });
    FormRows::addRow(g, QStringLiteral("Trading Policy:"), m_policy);
    // rowCount() is the index just past the last row; giving that empty row the stretch keeps the
    // fields together at the top.
    g->setRowStretch(g->rowCount(), 1);
    return page;
}

QWidget *ClientEditorWindow::buildSecurity()
{
    QGridLayout *g = nullptr;
    QWidget *page = FormRows::page(&g);
    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setEchoMode(QLineEdit::Password);
    // The field starts empty in both modes, as no current password is filled in.
    m_password->setPlaceholderText(m_model->isNew() ? QStringLiteral("Min 6 characters")
                                                    : QStringLiteral("Leave empty to keep current"));
    connect(m_password, &QLineEdit::textEdited, this, [this](const QString &t) { m_model->form().password = t; });
    FormRows::addRow(g, QStringLiteral("Access Password:"), m_password);
    g->setRowStretch(g->rowCount(), 1);
    return page;
}

QWidget *ClientEditorWindow::buildTrading()
{
    QGridLayout *g = nullptr;
    QWidget *page = FormRows::page(&g);
    // Check boxes carry their own text, so no room is held for a label column.
    g->setColumnMinimumWidth(0, 0);
    ClientEditorModel::Form &f = m_model->form();
    // Each entry pairs a check box with the address of its flag in the model's form. The toggled
    // handlers keep these addresses, so form() must go on returning the same object, not moved or
    // replaced, for as long as the boxes exist.
    const std::initializer_list<std::tuple<QString, QString, bool *, QString>> boxes = {
        {QStringLiteral("Permit Withdrawal"), QStringLiteral("withdrawalCheck"), &f.withdrawalAllowed, QString()},
        {QStringLiteral("Permit Deposit"), QStringLiteral("depositCheck"), &f.depositAllowed, QString()},
        {QStringLiteral("Multi-Sessions"), QStringLiteral("multiSessionCheck"), &f.multiSession, QString()},
        {QStringLiteral("Freeze Account"), QStringLiteral("freezeCheck"), &f.tradingFrozen, QStringLiteral("danger")},
        {QStringLiteral("Exempt Liquidation"), QStringLiteral("exemptCheck"), &f.ignoreLiquidation,
         QStringLiteral("warning")},
    };
    for (const auto &[text, name, flag, tone] : boxes) {
        QCheckBox *box = flagBox(text, name, *flag, tone);
        // The pointer is copied into the lambda because the table it comes from is gone once this
        // method returns.
        bool *target = flag;
        connect(box, &QCheckBox::toggled, this, [target](bool on) { *target = on; });
        FormRows::addWide(g, box);
    }
    g->setRowStretch(g->rowCount(), 1);
    return page;
}

// Rebuilds the list from the model and selects the form's policy again. With policies 3 and 7 and
// 7 chosen, the placeholder is index 0, 3 is index 1 and 7 is added as index 2, which is count() -
// 1 at that moment. If the chosen id is not in the list, the placeholder stays selected while the
// form keeps its id.
void ClientEditorWindow::fillPolicies()
{
    m_policy->clear();
    m_policy->addItem(QStringLiteral("Select Assignment Policy..."));
    const std::optional<qint64> chosen = m_model->form().policyId;
    for (const PolicyOption &p : m_model->policies()) {
        m_policy->addItem(p.name, QVariant::fromValue(p.id));
        if (chosen && *chosen == p.id)
            m_policy->setCurrentIndex(m_policy->count() - 1);
    }
}
