/*
 * Shows the payment gateways of a BankManagerModel in a tabbed table and turns clicks into edits,
 * toggles and deletions. The delegate's buttons and the row's context menu lead to the same three
 * methods: openForm(), askToggle() and askDelete(). Toggling and deleting wait in m_onConfirm
 * until the shared dialog is confirmed, and then run on the model. The model answers with changed,
 * which redraws the panel through showState(), or with a failure signal, which becomes an alert in
 * that same dialog. A timer moves the delegate's animations while the view is visible.
 */
#include "admin/banks/bankmanagerview.h"

#include "admin/banks/gatewayformwindow.h"
#include "app/banks/bankmanagermodel.h"
#include "app/table/kittablemodel.h"
#include "ui/kit/confirmdialog.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/datatable.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/refreshbutton.h"
#include "ui/kit/tableexportentry.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Time between animation steps. The delegate turns its spinner 30 degrees a step, so a full turn
// takes 12 steps or 1080 ms; its pulse has 24 steps and takes 2160 ms.
constexpr int kAnimationStepMs = 90;
} // namespace

BankManagerView::BankManagerView(RestClient &rest, QWidget *parent, int animationMs)
    : QWidget(parent)
    , m_rest(rest)
    , m_model(new BankManagerModel(rest, this))
    , m_animationMs(animationMs)
{
    setObjectName(QStringLiteral("bankManagerView"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_panel = new PanelFrame(this);
    m_panel->setObjectName(QStringLiteral("bankManagerPanel"));
    m_panel->setTitle(BankManagerModel::title());
    m_panel->setSubtitle(BankManagerModel::subtitle());
    m_panel->setMaximizable(true);
    KitButton *add = m_panel->addActionButton(BankManagerModel::addLabel(), Icons::Name::Plus);
    add->setObjectName(QStringLiteral("addGatewayButton"));
    add->setVariant(KitButton::Variant::Primary);
    connect(add, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
    connect(m_panel, &PanelFrame::tabChanged, this,
            [this](const QString &id) { m_model->setFilter(BankManagerModel::filterFromId(id)); });
    m_panel->setContent(buildContent());
    m_panel->setFooter(buildFooter());
    lay->addWidget(m_panel);

    m_menu = new ContextMenu(this);
    m_menu->setObjectName(QStringLiteral("bankManagerMenu"));
    m_confirm = new ConfirmDialog(this, animationMs);
    m_confirm->setObjectName(QStringLiteral("bankManagerConfirm"));
    // The stored action is taken out before it runs, so it can run only once, and whatever it
    // stores in m_onConfirm itself is not wiped afterwards. An alert leaves the function empty,
    // and confirming it then does nothing.
    connect(m_confirm, &ConfirmDialog::confirmed, this, [this] {
        if (const std::function<void()> action = std::exchange(m_onConfirm, {}))
            action();
    });
    // Closing the dialog drops the waiting action, so a refused question leaves nothing behind for
    // a later confirmation to run.
    connect(m_confirm, &DialogWindow::closeRequested, this, [this] { m_onConfirm = {}; });

    m_animation = new QTimer(this);
    m_animation->setInterval(kAnimationStepMs);
    connect(m_animation, &QTimer::timeout, this, &BankManagerView::animate);
    connect(m_model, &BankManagerModel::changed, this, &BankManagerView::showState);
    connect(m_model, &BankManagerModel::toggleFailed, this,
            [this](const QString &message) { alert(BankManagerModel::toggleFailedTitle(), message); });
    connect(m_model, &BankManagerModel::deleteFailed, this,
            [this](const QString &message) { alert(BankManagerModel::deleteFailedTitle(), message); });
    // Loading starts after the connections are made, so a signal sent from within load() already
    // finds its slot. The direct showState() call fills tabs and counts without waiting for such a
    // signal.
    m_model->load();
    showState();
}

// Deleting m_form is harmless when no form exists or it is already gone, because the QPointer is
// then null.
BankManagerView::~BankManagerView()
{
    // The dialogs live on their own layers over the window, not under this view.
    delete m_form;
    delete m_confirm;
}

// Defined here because turning the QPointer into a plain pointer needs the complete
// GatewayFormWindow type, which the header only declares.
GatewayFormWindow *BankManagerView::form() const
{
    return m_form;
}

QWidget *BankManagerView::buildContent()
{
    m_table = new DataTable;
    m_table->setObjectName(QStringLiteral("bankManagerTable"));
    m_table->setModel(m_model->table());
    m_table->setUniformRowHeight(30);
    m_delegate = new GatewayCellDelegate(m_table, BankManagerModel::BeneficiaryColumn, BankManagerModel::TypeColumn,
                                         BankManagerModel::StatusColumn, BankManagerModel::ActionsColumn);
    m_table->setItemDelegate(m_delegate);
    m_table->setEmptyMessage(BankManagerModel::emptyText());
    connect(m_delegate, &GatewayCellDelegate::actionTriggered, this, &BankManagerView::trigger);
    connect(m_table, &DataTable::rowRightClicked, this, &BankManagerView::openContextMenu);
    return m_table;
}

QWidget *BankManagerView::buildFooter()
{
    auto *footer = new QWidget;
    auto *fl = new QHBoxLayout(footer);
    fl->setContentsMargins(10, 4, 10, 4);
    fl->setSpacing(14);
    // Makes a muted label and adds it to the row at once, so the order of the calls is the order
    // on screen. The stretch between them puts the counts on the left and the hint and refresh
    // button on the right.
    auto label = [footer, fl](const QString &name) {
        auto *l = new QLabel(footer);
        l->setObjectName(name);
        l->setProperty("kitRole", QStringLiteral("muted"));
        fl->addWidget(l);
        return l;
    };
    m_gateways = label(QStringLiteral("bankGatewayCount"));
    m_banks = label(QStringLiteral("bankAccountCount"));
    m_upi = label(QStringLiteral("bankUpiCount"));
    fl->addStretch(1);
    label(QStringLiteral("bankManagerHint"))->setText(BankManagerModel::hintText());
    m_refresh = new RefreshButton(QStringLiteral("Refresh"), footer);
    m_refresh->setObjectName(QStringLiteral("bankManagerRefresh"));
    connect(m_refresh, &QToolButton::clicked, m_model, &BankManagerModel::load);
    fl->addWidget(m_refresh);
    return footer;
}

// Copies the model's state into the widgets. It runs on every changed signal and can be repeated
// at will, as it keeps nothing but the last tab labels.
void BankManagerView::showState()
{
    using F = BankManagerModel::Filter;
    const QList<KitTab> tabs{{BankManagerModel::filterId(F::All), m_model->tabLabel(F::All)},
                             {BankManagerModel::filterId(F::Bank), m_model->tabLabel(F::Bank)},
                             {BankManagerModel::filterId(F::Upi), m_model->tabLabel(F::Upi)}};
    // The tab buttons are made again only when a count changed.
    QStringList labels;
    for (const KitTab &tab : tabs)
        labels.append(tab.label);
    // m_tabLabels starts empty, so the first call always sets the tabs.
    if (labels != m_tabLabels) {
        m_tabLabels = labels;
        m_panel->setTabs(tabs);
    }
    // Comes after a possible setTabs(), so that the model's filter is marked on the new buttons
    // too.
    m_panel->setActiveTab(BankManagerModel::filterId(m_model->filter()));
    m_table->setLoading(m_model->loading());
    m_refresh->setSpinning(m_model->loading());
    m_gateways->setText(m_model->gatewaysText());
    m_banks->setText(m_model->banksText());
    m_upi->setText(m_model->upiText());
}

// The animation timer runs only between show and hide, so a hidden view causes no repaints.
void BankManagerView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_animation->start();
}

void BankManagerView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_animation->stop();
}

// Steps the delegate's shared angle and phase first, then asks for a repaint that will read them.
// Each update covers one column over the full height of the viewport, which takes in the visible
// rows without looking up which of them are busy or active.
void BankManagerView::animate()
{
    m_delegate->advance();
    // Only the pulsing dots and the spinners move.
    QWidget *viewport = m_table->viewport();
    for (int column : {int(BankManagerModel::StatusColumn), int(BankManagerModel::ActionsColumn)}) {
        const int x = m_table->columnViewportPosition(column);
        if (x >= 0)
            viewport->update(QRect(x, 0, m_table->columnWidth(column), viewport->height()));
    }
}

void BankManagerView::trigger(qint64 gatewayId, GatewayCellDelegate::Action action)
{
    switch (action) {
    case GatewayCellDelegate::Action::Edit:
        openForm(gatewayId);
        break;
    case GatewayCellDelegate::Action::Toggle:
        askToggle(gatewayId);
        break;
    case GatewayCellDelegate::Action::Delete:
        askDelete(gatewayId);
        break;
    // The delegate does not send None; the case only completes the switch.
    case GatewayCellDelegate::Action::None:
        break;
    }
}

// Opens the form for a new gateway when no id is given, or for the listed one with that id. An id
// the model no longer knows is ignored, and a gateway that may not be edited gives an alert in
// place of the form.
void BankManagerView::openForm(std::optional<qint64> gatewayId)
{
    std::optional<PaymentGateway> editing;
    if (gatewayId) {
        editing = m_model->gateway(*gatewayId);
        if (!editing)
            return;
        if (!BankManagerModel::editable(*editing)) {
            alert(BankManagerModel::notEditableTitle(), BankManagerModel::notEditableText(*editing));
            return;
        }
    }
    if (m_form) {
        m_form->disconnect(this);
        m_form->setOpen(false);
    }
    m_form = new GatewayFormWindow(this, m_rest, *m_model, editing, m_animationMs);
    connect(m_form->model(), &GatewayFormModel::saveFailed, this,
            [this](const QString &message) { alert(GatewayFormModel::failedTitle(), message); });
    m_form->setOpen(true);
}

// Asks before switching a gateway on or off. Nothing happens for an unknown id or while an action
// already runs on that row. The closure keeps the id rather than the copy read here, so confirming
// does not act on old data.
void BankManagerView::askToggle(qint64 gatewayId)
{
    const std::optional<PaymentGateway> g = m_model->gateway(gatewayId);
    if (!g || m_model->isBusy(gatewayId))
        return;
    m_onConfirm = [this, gatewayId] { m_model->toggle(gatewayId); };
    // The dialog is shared with alert(), which may have left it in alert mode.
    m_confirm->setAlertOnly(false);
    // Switching an active gateway off is asked as a warning, switching an inactive one on as plain
    // information.
    m_confirm->ask(BankManagerModel::toggleConfirmTitle(*g), BankManagerModel::toggleConfirmMessage(*g),
                   g->active ? ConfirmDialog::Severity::Warning : ConfirmDialog::Severity::Info);
}

// Works like askToggle(), but the question's text does not depend on the gateway, so the lookup
// only checks that it still exists.
void BankManagerView::askDelete(qint64 gatewayId)
{
    if (!m_model->gateway(gatewayId) || m_model->isBusy(gatewayId))
        return;
    m_onConfirm = [this, gatewayId] { m_model->remove(gatewayId); };
    m_confirm->setAlertOnly(false);
    m_confirm->ask(BankManagerModel::deleteConfirmTitle(), BankManagerModel::deleteConfirmMessage(),
                   ConfirmDialog::Severity::Danger);
}

void BankManagerView::alert(const QString &title, const QString &message)
{
    // An alert can replace an open question. If a toggle fails while a deletion is being asked,
    // the waiting deletion is dropped here; without this, OK on the alert would carry it out.
    m_onConfirm = {};
    m_confirm->setAlertOnly(true);
    m_confirm->ask(title, message, ConfirmDialog::Severity::Danger, QStringLiteral("OK"));
}

// Row ids arrive as text. One that is not a number, or that names no gateway in the model, opens
// no menu. The entries hold only the id, and the methods they call look the gateway up again,
// since the list may change while the menu is open.
void BankManagerView::openContextMenu(const QString &rowId, const QPoint &windowPos)
{
    bool ok = false;
    const qint64 id = rowId.toLongLong(&ok);
    const std::optional<PaymentGateway> g = ok ? m_model->gateway(id) : std::nullopt;
    if (!g)
        return;
    QList<ContextMenuEntry> entries{
        ContextMenuEntry::item(QStringLiteral("Edit Gateway"), Icons::Name::Edit, [this, id] { openForm(id); }),
        ContextMenuEntry::item(BankManagerModel::toggleMenuText(*g), Icons::Name::Power, [this, id] { askToggle(id); }),
        ContextMenuEntry::line(),
        ContextMenuEntry::item(
            QStringLiteral("Delete Permanently"), Icons::Name::Trash, [this, id] { askDelete(id); }, true)};
    TableExportEntry::appendTo(entries, m_table);
    m_menu->popup(windowPos, entries);
}

// Finds the button through the same buttonRects() that painting and clicking use, so the result
// matches the screen. A gateway not in the table, or the action None, gives an empty rectangle.
QRect BankManagerView::actionButtonRect(qint64 gatewayId, GatewayCellDelegate::Action action) const
{
    const int row = m_model->table()->rowOf(QString::number(gatewayId));
    if (row < 0)
        return {};
    const QRect cell = m_table->visualRect(m_model->table()->index(row, BankManagerModel::ActionsColumn));
    for (const auto &[a, rect] : GatewayCellDelegate::buttonRects(cell)) {
        if (a == action)
            return rect;
    }
    return {};
}
