/*
 * Builds the policy dialog around one PolicyEditorModel and keeps its widgets in step with it.
 * Edits go from the fields into the model's form; the model's signals come back to refresh the
 * header, the message banner, the section names or the fields. The constructor first builds both
 * tabs, then selects the wanted tab and section, and connects the model last. Section ids from
 * sections() tie together the list rows, the stacked pages and the page lookup.
 */
#include "admin/policies/policyeditorwindow.h"

#include "admin/policies/policyassignpage.h"
#include "admin/policies/policybrokeragepage.h"
#include "admin/policies/policylimitspage.h"
#include "admin/policies/policyoptionpage.h"
#include "admin/policies/policypropertiespage.h"
#include "admin/policies/policyriskpage.h"
#include "admin/policies/policyscriptspage.h"
#include "admin/policies/policysegmentspage.h"
#include "app/policies/policiesmodel.h"
#include "app/policies/policyassignments.h"
#include "app/policies/policysegments.h"
#include "ui/kit/dialogedits.h"
#include "ui/kit/formrows.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/reservedslot.h"
#include "ui/kit/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {
const QString kCommon = QStringLiteral("config");
const QString kSettings = QStringLiteral("settings");
// This section is the fallback for both variants, so its id has to stay in both lists of
// sections().
const QString kFirstSection = QStringLiteral("brokerage");
} // namespace

// The model is created before the pages because they keep a reference to it, and it is a child of
// the window, so it goes when the window does. The PoliciesModel is only referenced and must
// outlive the window.
PolicyEditorWindow::PolicyEditorWindow(QWidget *host, RestClient &rest, PoliciesModel &policies,
                                       std::optional<PolicyRecord> policy, PolicyVariant variant, bool canManage,
                                       const QString &tab, const QString &section, int animationMs, int savedMs,
                                       int searchMs)
    : DialogWindow(host, animationMs)
    , m_model(new PolicyEditorModel(rest, policies, std::move(policy), canManage, this, savedMs, searchMs))
    , m_policies(policies)
    , m_variant(variant)
    , m_section(kFirstSection)
{
    setObjectName(QStringLiteral("policyEditor"));
    setDialogWidth(680);
    setShowHelp(false);
    setTabs({{kCommon, QStringLiteral("Common")}, {kSettings, QStringLiteral("Configuration")}});
    setOkLabel(QStringLiteral("SAVE"));
    setShowOk(canManage);

    auto *content = new QWidget;
    auto *lay = new QVBoxLayout(content);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(6);
    m_message = new QLabel(content);
    m_message->setObjectName(QStringLiteral("policyMessage"));
    m_message->setWordWrap(true);
    m_message->hide();
    lay->addWidget(new ReservedSlot({m_message}, content)); // the form does not move when a message comes

    m_tabs = new QStackedWidget(content);
    // showTab() relies on this order: Common is index 0, Configuration index 1.
    m_tabs->addWidget(buildCommon());
    m_tabs->addWidget(buildConfiguration(content));
    lay->addWidget(m_tabs);
    setContent(content);
    DialogEdits::of(*this).watch(); // Escape asks before dropping what was typed
    setInitialFocus(m_name);

    // showSection() ignores an id it does not know, so the id is checked here first. Asking for
    // "clients" in the margins variant, for example, opens "brokerage" instead.
    bool known = false;
    for (const KitTab &s : sections(variant))
        known = known || s.id == section;
    showSection(known ? section : kFirstSection);
    const QString first = tab == kSettings ? kSettings : kCommon;
    setActiveTab(first);
    showTab(first);
    // Connected only after the starting tab is set: in the margins variant a tab change to
    // Configuration resets the section, which would undo the one the caller asked for.
    connectModel();
    // The signals report later changes only, so the starting state is shown by hand.
    refreshHeader();
    refreshMessage();
    refreshSectionNames();
}

// The order here is the order of the list rows and of the stacked pages, and the same index is
// used for both. A new id also needs a branch in makePage(), since an id without one gets the
// assignments page.
QList<KitTab> PolicyEditorWindow::sections(PolicyVariant variant)
{
    if (variant == PolicyVariant::Margins)
        return {{QStringLiteral("brokerage"), QStringLiteral("Brokerage")},
                {QStringLiteral("limits"), QStringLiteral("Trading Limits")},
                {QStringLiteral("properties"), QStringLiteral("Properties")},
                {QStringLiteral("segments"), QStringLiteral("Segments")}};
    return {{QStringLiteral("brokerage"), QStringLiteral("Brokerage")},
            {QStringLiteral("limits"), QStringLiteral("Trading Limits")},
            {QStringLiteral("option_selling"), QStringLiteral("Option Selling")},
            {QStringLiteral("risk_controls"), QStringLiteral("Risk Controls")},
            {QStringLiteral("properties"), QStringLiteral("Properties")},
            {QStringLiteral("segments"), QStringLiteral("Segments")},
            {QStringLiteral("scripts"), QStringLiteral("Script Overrides")},
            {QStringLiteral("clients"), QStringLiteral("Assignments")}};
}

// Needs the pages to exist already, because the segments handler uses m_segments, which makePage()
// sets.
void PolicyEditorWindow::connectModel()
{
    connect(this, &DialogWindow::tabChanged, this, [this](const QString &id) {
        // the margins editor always opens its Configuration tab on the first section
        if (id == kSettings && m_variant == PolicyVariant::Margins)
            showSection(kFirstSection);
        showTab(id);
        Q_EMIT tabChosen(id);
    });
    connect(this, &DialogWindow::submitted, m_model, &PolicyEditorModel::save);
    // The label and the busy state follow the model, not the click, so they return to normal
    // whenever the model reports that it is no longer busy.
    connect(m_model, &EditorModel::busyChanged, this, [this](bool saving) {
        setOkLabel(saving ? QStringLiteral("SAVING...") : QStringLiteral("SAVE"));
        setOkBusy(saving);
    });
    connect(m_model, &EditorModel::errorChanged, this, &PolicyEditorWindow::refreshMessage);
    connect(m_model, &PolicyEditorModel::successChanged, this, &PolicyEditorWindow::refreshMessage);
    // While the user types, the window refreshes only its header. Its fields are rewritten on
    // formReloaded, when the form was replaced as a whole.
    connect(m_model, &PolicyEditorModel::formChanged, this, &PolicyEditorWindow::refreshHeader);
    connect(m_model, &PolicyEditorModel::formReloaded, this, &PolicyEditorWindow::refill);
    connect(m_model, &PolicyEditorModel::closeRequested, this, [this] { setOpen(false); });
    // There may be no assignments object; the section name then carries no count.
    if (PolicyAssignments *a = m_model->assignments())
        connect(a, &PolicyAssignments::assignedChanged, this, &PolicyEditorWindow::refreshSectionNames);
    // The margins variant uses the fixed list from PolicySegments, so it has no codes to follow.
    if (m_variant == PolicyVariant::Client) {
        connect(&m_policies, &PoliciesModel::segmentsChanged, this,
                [this] { m_segments->setCodes(m_policies.segmentCodes()); });
    }
    // Deletion is deferred, so the window survives until the handlers of closed have returned. The
    // window must therefore be created with new, and a pointer to it must not be used after
    // closing.
    connect(this, &DialogWindow::closed, this, &QObject::deleteLater);
}

// The fields take their text before their signals are connected, so building the tab does not
// write to the model.
QWidget *PolicyEditorWindow::buildCommon()
{
    QGridLayout *g = nullptr;
    QWidget *page = FormRows::page(&g);
    g->setColumnMinimumWidth(0, 100);
    m_name = new QLineEdit(m_model->form().name);
    m_name->setObjectName(QStringLiteral("policyNameField"));
    m_name->setPlaceholderText(m_variant == PolicyVariant::Client ? QStringLiteral("e.g. Standard Client Policy")
                                                                  : QStringLiteral("e.g. Dealer Standard"));
    m_name->setReadOnly(!m_model->canManage());
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_model->setText(&PolicyRecord::name, text); });
    FormRows::addRow(g, QStringLiteral("Policy Name:"), m_name);

    m_description = new QPlainTextEdit(m_model->form().description);
    m_description->setObjectName(QStringLiteral("policyDescriptionField"));
    m_description->setPlaceholderText(QStringLiteral("Optional notes..."));
    // Tab moves on to the next field instead of typing a tab character into the notes.
    m_description->setTabChangesFocus(true);
    m_description->setReadOnly(!m_model->canManage());
    m_description->setFixedHeight(80);
    // QPlainTextEdit has no signal for user edits alone: textChanged also fires when the program
    // sets the text, which is why refill() blocks it.
    connect(m_description, &QPlainTextEdit::textChanged, this,
            [this] { m_model->setText(&PolicyRecord::description, m_description->toPlainText()); });
    FormRows::addRow(g, QStringLiteral("Description:"), m_description);
    // The notes field is several lines high, so its label is moved up beside the first line.
    g->itemAtPosition(g->rowCount() - 1, 0)->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // For a new policy, the margins variant or a read-only role these buttons are not built, and
    // m_activeButton stays null.
    if (m_variant == PolicyVariant::Client && !m_model->isNew() && m_model->canManage())
        FormRows::addRow(g, QString(), buildActions());
    // rowCount() is one past the last row, so an empty row takes the spare height and the fields
    // stay at the top.
    g->setRowStretch(g->rowCount(), 1);
    return page;
}

// The first button gets its text and look in refreshHeader(), as both depend on the active flag.
// It acts on the model directly, while Delete only emits a signal and changes nothing here.
QWidget *PolicyEditorWindow::buildActions()
{
    auto *row = new QWidget;
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 6, 0, 0);
    l->setSpacing(8);
    m_activeButton = new KitButton;
    m_activeButton->setObjectName(QStringLiteral("toggleActiveButton"));
    connect(m_activeButton, &QPushButton::clicked, m_model, &PolicyEditorModel::toggleActive);
    l->addWidget(m_activeButton);
    auto *del = new KitButton(QStringLiteral(" Delete Policy"), KitButton::Variant::Danger);
    del->setObjectName(QStringLiteral("deletePolicyButton"));
    del->setIconName(Icons::Name::Trash);
    connect(del, &QPushButton::clicked, this, &PolicyEditorWindow::deleteRequested);
    l->addWidget(del);
    l->addStretch(1);
    return row;
}

// Every page is built up front, in the order of sections(), so list row i and stack index i are
// the same section. The row handler is connected after the rows are added, so filling the list
// emits no sectionChosen.
QWidget *PolicyEditorWindow::buildConfiguration(QWidget *floatIn)
{
    auto *page = new QWidget;
    auto *lay = new QHBoxLayout(page);
    lay->setContentsMargins(0, 4, 0, 0);
    lay->setSpacing(10);
    m_sectionList = new QListWidget;
    m_sectionList->setObjectName(QStringLiteral("sectionList"));
    m_sectionList->setFixedWidth(150);
    m_pages = new QStackedWidget;
    for (const KitTab &s : sections(m_variant)) {
        auto *item = new QListWidgetItem(s.label, m_sectionList);
        item->setData(Qt::UserRole, s.id);
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        PolicyPage *p = makePage(s.id, floatIn);
        // For a role that may not manage policies the whole page is disabled, which covers its
        // child widgets without each page having to check.
        p->setEnabled(m_model->canManage());
        scroll->setWidget(p);
        m_pages->addWidget(scroll);
        m_pageById.insert(s.id, p);
    }
    m_pages->setMinimumHeight(380);
    connect(m_sectionList, &QListWidget::currentRowChanged, this, [this](int row) {
        const QList<KitTab> all = sections(m_variant);
        // The row is -1 when the list has no current item.
        if (row < 0 || row >= all.size())
            return;
        showSection(all.at(row).id);
        Q_EMIT sectionChosen(all.at(row).id);
    });
    // a click on the list's empty part must not leave the shown section unmarked
    connect(m_sectionList, &QListWidget::itemSelectionChanged, this, [this] {
        // Selecting the item fires this signal again, but the selection is then no longer empty,
        // so it stops there.
        if (m_sectionList->selectedItems().isEmpty() && m_sectionList->currentItem())
            m_sectionList->currentItem()->setSelected(true);
    });
    lay->addWidget(m_sectionList);
    lay->addWidget(m_pages, 1);
    return page;
}

PolicyPage *PolicyEditorWindow::makePage(const QString &id, QWidget *floatIn)
{
    PolicyEditorModel &m = *m_model;
    if (id == QLatin1String("brokerage"))
        return new PolicyBrokeragePage(m, m_variant);
    if (id == QLatin1String("limits"))
        return new PolicyLimitsPage(m, m_variant);
    if (id == QLatin1String("option_selling"))
        return new PolicyOptionPage(m);
    if (id == QLatin1String("risk_controls"))
        return new PolicyRiskPage(m);
    if (id == QLatin1String("properties"))
        return new PolicyPropertiesPage(m);
    if (id == QLatin1String("segments")) {
        // Margins offers a fixed set of segments; the client editor starts with the codes known
        // now and gets later ones through segmentsChanged.
        const QStringList codes =
            m_variant == PolicyVariant::Margins ? PolicySegments::marginsList() : m_policies.segmentCodes();
        m_segments = new PolicySegmentsPage(m, m_variant, codes);
        return m_segments;
    }
    if (id == QLatin1String("scripts"))
        return new PolicyScriptsPage(m, floatIn);
    // Reached by "clients", the one id in sections() without a branch above.
    return new PolicyAssignPage(m, floatIn);
}

// Gives null for an id that the current variant does not have.
PolicyPage *PolicyEditorWindow::page(const QString &sectionId) const
{
    return m_pageById.value(sectionId);
}

// Keeps m_section, the visible page and the marked row in step. An unknown id changes nothing.
void PolicyEditorWindow::showSection(const QString &id)
{
    const QList<KitTab> all = sections(m_variant);
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).id != id)
            continue;
        m_section = id;
        m_pages->setCurrentIndex(i);
        // After a click the row is already right and nothing is set. When called from code, the
        // blocker keeps currentRowChanged from coming back here and from emitting sectionChosen,
        // which stands for the user's own choice.
        if (m_sectionList->currentRow() != i) {
            const QSignalBlocker block(m_sectionList);
            m_sectionList->setCurrentRow(i);
        }
        return;
    }
}

void PolicyEditorWindow::showTab(const QString &id)
{
    m_tabs->setCurrentIndex(id == kSettings ? 1 : 0);
}

// Runs after each form change, so the title and the button follow unsaved edits too.
void PolicyEditorWindow::refreshHeader()
{
    setTitle(m_model->title());
    if (m_variant == PolicyVariant::Margins)
        setSubtitle(QStringLiteral("Margin & Trading Policy Configuration"));
    else
        setSubtitle(m_model->isNew() ? QStringLiteral("Client Policy Configuration") : m_model->activeText());
    if (m_activeButton) {
        // The button names the action, the opposite of the present state: an active policy offers
        // "Deactivate".
        m_activeButton->setText(m_model->form().active ? QStringLiteral("Deactivate") : QStringLiteral("Activate"));
        m_activeButton->setVariant(m_model->form().active ? KitButton::Variant::Default : KitButton::Variant::Primary);
    }
}

// One banner serves three messages in order of rank: an error hides a success text, and the
// read-only notice appears only when both are empty.
void PolicyEditorWindow::refreshMessage()
{
    QString text = m_model->error();
    KitTone tone = KitTone::Loss;
    if (text.isEmpty()) {
        text = m_model->success();
        tone = KitTone::Profit;
    }
    if (text.isEmpty() && !m_model->canManage()) {
        text = QStringLiteral("Read only: your role may view trading policies but not change them.");
        tone = KitTone::Muted;
    }
    m_message->setText(text);
    m_message->setProperty("kitRole", QStringLiteral("banner"));
    m_message->setProperty("kitTone", Theme::toneName(tone));
    // Style sheet rules that depend on a property are not applied again when it changes; unpolish
    // and polish force that, so the banner takes its new tone.
    m_message->style()->unpolish(m_message);
    m_message->style()->polish(m_message);
    m_message->setVisible(!text.isEmpty());
}

void PolicyEditorWindow::refreshSectionNames()
{
    const QList<KitTab> all = sections(m_variant);
    for (int i = 0; i < all.size() && i < m_sectionList->count(); ++i) {
        QString label = all.at(i).label;
        // A count that is not known yet shows as 0. With 12 clients the row reads "Assignments
        // (12)".
        if (all.at(i).id == QLatin1String("clients") && m_model->assignments())
            label += QStringLiteral(" (%1)").arg(m_model->assignments()->assignedCount().value_or(0));
        m_sectionList->item(i)->setText(label);
    }
}

void PolicyEditorWindow::refill()
{
    // Setting a text moves the cursor, so a field that already matches is left alone. The name
    // needs no blocker, as setText() does not fire textEdited.
    if (m_name->text() != m_model->form().name)
        m_name->setText(m_model->form().name);
    if (m_description->toPlainText() != m_model->form().description) {
        const QSignalBlocker block(m_description);
        m_description->setPlainText(m_model->form().description);
    }
    for (PolicyPage *p : std::as_const(m_pageById))
        p->refill();
    refreshHeader();
}
