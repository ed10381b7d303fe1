/*
 * Shows the scripts in a paged table beside an exchange navigator, with a footer of actions for
 * users who may manage them. User input goes to ScriptManagementModel or its grid model, and their
 * signals lead back to showState(), which redraws the surroundings of the table from the model,
 * and to showEditor(), which places one shared line edit over the cell being edited. Destructive
 * and bulk actions wait in m_onConfirm until the single confirm dialog is accepted; the same
 * dialog also shows plain messages.
 */
#include "admin/scripts/scriptmanagementview.h"

#include "admin/scripts/scriptcelldelegate.h"
#include "admin/scripts/scriptformwindow.h"
#include "app/scripts/scriptgridmodel.h"
#include "app/scripts/scriptmanagementmodel.h"
#include "ui/kit/confirmdialog.h"
#include "ui/kit/datatable.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/selectallheader.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

constexpr int kNavigatorWidth = 190;
// Tag of the navigator row that stands for no exchange filter, which the model holds as an empty
// exchange. Rows without a tag also read as an empty string, so a search for the empty exchange
// itself would match the headings.
const QString kUnified = QStringLiteral("unified");

KitButton *button(const QString &name, const QString &text, QWidget *parent,
                  KitButton::Variant variant = KitButton::Variant::Default)
{
    auto *b = new KitButton(text, variant, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

ScriptManagementView::ScriptManagementView(RestClient &rest, bool canManage, QWidget *parent)
    : QWidget(parent)
    , m_model(new ScriptManagementModel(rest, canManage, this))
{
    setObjectName(QStringLiteral("scriptManagementView"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_panel = new PanelFrame(this);
    m_panel->setObjectName(QStringLiteral("scriptManagementPanel"));
    m_panel->setTitle(ScriptManagementModel::title());
    m_panel->setMaximizable(true);
    QList<KitTab> tabs;
    for (const auto &[id, label] : ScriptManagementModel::statusTabs())
        tabs.append({id, label});
    m_panel->setTabs(tabs);
    m_panel->setActiveTab(m_model->status());
    m_panel->setShowSearch(true);
    m_panel->setSearchPlaceholder(ScriptManagementModel::searchHint());
    connect(m_panel, &PanelFrame::tabChanged, m_model, &ScriptManagementModel::setStatus);
    connect(m_panel, &PanelFrame::searchChanged, m_model, &ScriptManagementModel::setSearchText);
    m_panel->setContent(buildBody());
    // Without the right to manage there is no footer and m_single stays null, which is what
    // showState() tests before it touches any footer widget.
    if (canManage)
        m_panel->setFooter(buildFooter());
    lay->addWidget(m_panel);

    m_confirm = new ConfirmDialog(this);
    m_confirm->setObjectName(QStringLiteral("scriptConfirm"));
    connect(m_confirm, &ConfirmDialog::confirmed, this, [this] {
        // The slot is emptied before the action runs. The action can then lead to an alert() or
        // another question, both of which write m_onConfirm, without destroying the function being
        // executed or losing the new one, and a second confirm finds nothing to run.
        if (const std::function<void()> action = std::exchange(m_onConfirm, {}))
            action();
    });
    // Closing the dialog drops the waiting action, so it can't be run by a later confirm.
    connect(m_confirm, &DialogWindow::closeRequested, this, [this] { m_onConfirm = {}; });

    ScriptGridModel *grid = m_model->grid();
    connect(m_model, &ScriptManagementModel::changed, this, &ScriptManagementView::showState);
    connect(m_model, &ScriptManagementModel::bulkChanged, this, &ScriptManagementView::showState);
    connect(grid, &ScriptGridModel::ticksChanged, this, &ScriptManagementView::showState);
    connect(grid, &ScriptGridModel::selectionChanged, this, &ScriptManagementView::showState);
    connect(grid, &ScriptGridModel::editChanged, this, &ScriptManagementView::showEditor);
    connect(m_model, &ScriptManagementModel::exchangesChanged, this, &ScriptManagementView::fillNavigator);
    connect(m_model, &ScriptManagementModel::told, this, [this](const QString &title, const QString &text) {
        alert(title, text, int(ConfirmDialog::Severity::Info));
    });
    connect(m_model, &ScriptManagementModel::failed, this, [this](const QString &title, const QString &text) {
        alert(title, text, int(ConfirmDialog::Severity::Danger));
    });
    connect(m_model, &ScriptManagementModel::noChanges, this, [this] {
        alert(QStringLiteral("No Changes"), QStringLiteral("No changes specified for bulk update"),
              int(ConfirmDialog::Severity::Warning));
    });
    // The form closes only when the model reports the create as done. Until then it stays open
    // with the typed values, so a failed create can be corrected and submitted again.
    connect(m_model, &ScriptManagementModel::createDone, this, [this] {
        if (m_form)
            m_form->setOpen(false);
    });
    // Comes last because both calls use widgets made by buildBody() and, where there is one,
    // buildFooter().
    fillNavigator();
    showState();
}

ScriptManagementView::~ScriptManagementView()
{
    // The dialogs live on their own layers over the window, not under this view.
    delete m_form;
    // The model is a child of this view and is deleted later, by the base class destructor, so it
    // still exists while the dialogs go.
    delete m_confirm;
}

QWidget *ScriptManagementView::buildBody()
{
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildNavigator());
    auto *right = new QWidget(body);
    auto *col = new QVBoxLayout(right);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(buildPager());
    m_table = new DataTable(right);
    m_table->setObjectName(QStringLiteral("scriptTable"));
    // The header asks the grid for its box state through this function instead of keeping a copy.
    // There is no partial state: with 3 of 10 rows ticked the box shows unchecked.
    auto *header =
        new SelectAllHeader([this] { return m_model->grid()->allTicked() ? Qt::Checked : Qt::Unchecked; }, m_table);
    header->setObjectName(QStringLiteral("scriptHeader"));
    m_table->setHorizontalHeader(header);
    m_table->setItemDelegate(new ScriptCellDelegate(m_table));
    m_table->setModel(m_model->grid());
    // A click ticks the rest unless everything is ticked already: from 3 of 10 it goes to all 10,
    // and from all 10 to none.
    connect(header, &SelectAllHeader::boxClicked, this,
            [this] { m_model->grid()->setAllTicked(!m_model->grid()->allTicked()); });
    m_table->setEmptyMessage(QStringLiteral("No scripts found"));
    connect(m_table, &QAbstractItemView::clicked, this, &ScriptManagementView::cellClicked);
    col->addWidget(m_table, 1);
    // A child of the viewport, not of the table, because visualRect() in showEditor() gives
    // viewport coordinates.
    m_editor = new QLineEdit(m_table->viewport());
    m_editor->setObjectName(QStringLiteral("scriptCellEditor"));
    m_editor->hide();
    m_editor->installEventFilter(this);
    // The grid answers with the text it accepted. It is written back only when it differs, since
    // setText() sends the cursor to the end and would disturb normal typing.
    connect(m_editor, &QLineEdit::textEdited, this, [this](const QString &typed) {
        const QString kept = m_model->grid()->setEditText(typed);
        if (kept != typed)
            m_editor->setText(kept);
    });
    row->addWidget(right, 1);
    return body;
}

QWidget *ScriptManagementView::buildNavigator()
{
    m_navigator = new QTreeWidget;
    m_navigator->setObjectName(QStringLiteral("scriptNavigator"));
    m_navigator->setFixedWidth(kNavigatorWidth);
    m_navigator->setHeaderLabel(QStringLiteral("Navigator"));
    m_navigator->setIndentation(10);
    connect(m_navigator, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        const QVariant exchange = item->data(0, Qt::UserRole);
        // Headings and the rows without a tag, such as Favorites, carry no data, so a click on
        // them leaves the filter alone.
        if (!exchange.isValid())
            return;
        const QString code = exchange.toString();
        m_model->setExchange(code == kUnified ? QString() : code);
    });
    return m_navigator;
}

// Rebuilds the tree from scratch each time the exchange list changes. Only the unified row and the
// exchange rows get a UserRole value, which both the click handler and showState() rely on to tell
// filters from headings.
void ScriptManagementView::fillNavigator()
{
    m_navigator->clear();
    auto *root = new QTreeWidgetItem(m_navigator, {QStringLiteral("Market Instruments")});
    auto *unified = new QTreeWidgetItem(root, {QStringLiteral("Unified Feed")});
    unified->setData(0, Qt::UserRole, kUnified);
    auto *exchanges = new QTreeWidgetItem(root, {QStringLiteral("Exchanges")});
    for (const QString &code : m_model->exchanges()) {
        auto *item = new QTreeWidgetItem(exchanges, {code});
        item->setData(0, Qt::UserRole, code);
    }
    new QTreeWidgetItem(root, {QStringLiteral("Favorites")});
    new QTreeWidgetItem(root, {QStringLiteral("Permissions")});
    root->setExpanded(true);
    exchanges->setExpanded(true);
    // clear() has removed the current row along with the rest, so showState() marks the row of the
    // active filter again.
    if (m_count)
        showState();
}

QWidget *ScriptManagementView::buildPager()
{
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    m_count = new QLabel(bar);
    m_count->setObjectName(QStringLiteral("scriptCount"));
    row->addWidget(m_count);
    row->addStretch(1);
    row->addWidget(new QLabel(QStringLiteral("Show:"), bar));
    m_pageSize = new QComboBox(bar);
    m_pageSize->setObjectName(QStringLiteral("scriptPageSize"));
    // The number is stored as item data as well as text: the handler below reads it from there,
    // and showState() finds the current size with findData().
    for (const int size : ScriptManagementModel::pageSizes())
        m_pageSize->addItem(QString::number(size), size);
    // activated fires on a user's choice only, so showState() can set the index without sending
    // the page size back to the model.
    connect(m_pageSize, &QComboBox::activated, this,
            [this](int i) { m_model->setPageSize(m_pageSize->itemData(i).toInt()); });
    row->addWidget(m_pageSize);
    m_previous = button(QStringLiteral("scriptPreviousPage"), QStringLiteral("‹"), bar, KitButton::Variant::Flat);
    connect(m_previous, &QPushButton::clicked, m_model, &ScriptManagementModel::previousPage);
    row->addWidget(m_previous);
    m_pager = new QLabel(bar);
    m_pager->setObjectName(QStringLiteral("scriptPager"));
    row->addWidget(m_pager);
    m_next = button(QStringLiteral("scriptNextPage"), QStringLiteral("›"), bar, KitButton::Variant::Flat);
    connect(m_next, &QPushButton::clicked, m_model, &ScriptManagementModel::nextPage);
    row->addWidget(m_next);
    return bar;
}

// Builds two bars side by side: one for the selected script, one for the ticked rows. showState()
// decides which is visible and fills in the texts left empty here, the bulk status and the delete
// count.
QWidget *ScriptManagementView::buildFooter()
{
    auto *footer = new QWidget;
    auto *stack = new QHBoxLayout(footer);
    stack->setContentsMargins(8, 4, 8, 4);
    m_single = new QWidget(footer);
    auto *single = new QHBoxLayout(m_single);
    single->setContentsMargins(0, 0, 0, 0);
    auto *add =
        button(QStringLiteral("scriptAddButton"), QStringLiteral(" ADD NEW"), m_single, KitButton::Variant::Primary);
    connect(add, &QPushButton::clicked, this, [this] { openForm(false); });
    m_clone = button(QStringLiteral("scriptCloneButton"), QStringLiteral(" CLONE"), m_single);
    connect(m_clone, &QPushButton::clicked, this, [this] { openForm(true); });
    m_deactivate =
        button(QStringLiteral("scriptDeactivateExpired"), QStringLiteral("DEACTIVATE ALL EXPIRED"), m_single);
    // The question only stores the action; the model is called from the confirmed handler in the
    // constructor.
    connect(m_deactivate, &QPushButton::clicked, this, [this] {
        ask(QStringLiteral("Deactivate Expired Symbols"),
            QStringLiteral("Are you sure you want to mark ALL expired symbols as inactive? This will help clean up the "
                           "active symbols list."),
            int(ConfirmDialog::Severity::Warning), [this] { m_model->deactivateExpired(); });
    });
    m_remove =
        button(QStringLiteral("scriptRemoveButton"), QStringLiteral(" REMOVE"), m_single, KitButton::Variant::Danger);
    connect(m_remove, &QPushButton::clicked, this, [this] {
        ask(QStringLiteral("Delete Symbol"),
            QStringLiteral("Are you sure you want to permanently delete this symbol? This action cannot be undone."),
            int(ConfirmDialog::Severity::Danger), [this] { m_model->removeSelected(); });
    });
    single->addWidget(add);
    single->addWidget(m_clone);
    single->addWidget(m_deactivate);
    single->addStretch(1);
    single->addWidget(m_remove);

    m_bulk = new QWidget(footer);
    auto *bulk = new QHBoxLayout(m_bulk);
    bulk->setContentsMargins(0, 0, 0, 0);
    m_bulkStatus = button(QStringLiteral("scriptBulkStatus"), QString(), m_bulk);
    connect(m_bulkStatus, &QPushButton::clicked, m_model, &ScriptManagementModel::cycleBulkStatus);
    bulk->addWidget(m_bulkStatus);
    const QStringList hints = ScriptManagementModel::bulkFieldHints();
    // The position i is the link between a field and the model: hint i, setBulkField(i) and
    // bulkFieldText(i) have to mean the same value, so the fields must be kept in the order of the
    // hints.
    for (int i = 0; i < hints.size(); ++i) {
        auto *field = new QLineEdit(m_bulk);
        field->setObjectName(QStringLiteral("scriptBulkField%1").arg(hints.at(i)));
        field->setPlaceholderText(hints.at(i));
        field->setFixedWidth(70);
        connect(field, &QLineEdit::textEdited, this, [this, i](const QString &t) { m_model->setBulkField(i, t); });
        m_bulkFields.append(field);
        bulk->addWidget(field);
    }
    m_set = button(QStringLiteral("scriptBulkSet"), QStringLiteral("SET"), m_bulk, KitButton::Variant::Primary);
    connect(m_set, &QPushButton::clicked, this, [this] {
        // The bulk values are checked before the question is asked, so a refused update never gets
        // as far as the confirm dialog.
        if (!m_model->checkBulk())
            return;
        // The count in the text is taken when the question opens, while applyBulk() runs only
        // after the confirm.
        ask(QStringLiteral("Bulk Update"),
            QStringLiteral("Are you sure you want to update %1 symbols with the specified values?")
                .arg(m_model->grid()->tickedIds().size()),
            int(ConfirmDialog::Severity::Info), [this] { m_model->applyBulk(); });
    });
    bulk->addWidget(m_set);
    bulk->addStretch(1);
    m_bulkDelete = button(QStringLiteral("scriptBulkDelete"), QString(), m_bulk, KitButton::Variant::Danger);
    connect(m_bulkDelete, &QPushButton::clicked, this, [this] {
        ask(QStringLiteral("Bulk Delete"),
            QStringLiteral("Are you sure you want to permanently delete %1 symbols? This action cannot be undone.")
                .arg(m_model->grid()->tickedIds().size()),
            int(ConfirmDialog::Severity::Danger), [this] { m_model->deleteTicked(); });
    });
    bulk->addWidget(m_bulkDelete);
    auto *cancel =
        button(QStringLiteral("scriptBulkCancel"), QStringLiteral("Cancel"), m_bulk, KitButton::Variant::Flat);
    // Leaving bulk mode means clearing the ticks: with none left, showState() brings the single
    // actions back.
    connect(cancel, &QPushButton::clicked, this, [this] { m_model->grid()->setAllTicked(false); });
    bulk->addWidget(cancel);
    stack->addWidget(m_single);
    stack->addWidget(m_bulk);
    return footer;
}

// Refreshes everything around the table from the model and keeps no state of its own, so it can be
// called at any time once the widgets exist. Several signals of the model and the grid lead here,
// and a new widget that depends on model state should be updated here too.
void ScriptManagementView::showState()
{
    m_panel->setSubtitle(m_model->subtitle());
    // The row of the filter in force is the navigator's current row.
    const QString filter = m_model->exchange().isEmpty() ? kUnified : m_model->exchange();
    // setCurrentItem() doesn't emit itemClicked, so marking the row doesn't set the filter again.
    for (QTreeWidgetItemIterator it(m_navigator); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toString() == filter)
            m_navigator->setCurrentItem(*it);
    }
    m_count->setText(m_model->countText());
    m_pager->setText(m_model->pagerText());
    m_previous->setEnabled(m_model->canGoBack());
    m_next->setEnabled(m_model->canGoForward());
    m_pageSize->setCurrentIndex(m_pageSize->findData(m_model->pageSize()));
    m_table->setLoading(m_model->loading());
    if (!m_single)
        return;
    const ScriptGridModel *grid = m_model->grid();
    const qsizetype ticked = grid->tickedIds().size();
    // Exactly one bar shows. With no ticks it is the single one; with 3 ticks it is the bulk bar,
    // whose delete button then reads DELETE (3).
    m_single->setVisible(ticked == 0);
    m_bulk->setVisible(ticked > 0);
    m_clone->setEnabled(grid->selectedId().has_value());
    m_remove->setEnabled(grid->selectedId().has_value());
    m_deactivate->setVisible(m_model->showsDeactivateExpired());
    m_bulkStatus->setText(m_model->bulkStatusText());
    for (int i = 0; i < m_bulkFields.size(); ++i) {
        // The field being typed in is skipped, as setText() would move its cursor. The others
        // follow the model, so values cleared or changed there show up here.
        if (!m_bulkFields.at(i)->hasFocus())
            m_bulkFields.at(i)->setText(m_model->bulkFieldText(i));
    }
    m_set->setEnabled(m_model->hasBulkChanges());
    m_bulkDelete->setText(QStringLiteral(" DELETE (%1)").arg(ticked));
}

// Sorts a click by column: the check column flips the tick, the status column flips the active
// flag, and elsewhere an edit is tried first. The row is selected only if the column has no field
// or the grid refuses the edit.
void ScriptManagementView::cellClicked(const QModelIndex &index)
{
    ScriptGridModel *grid = m_model->grid();
    if (index.column() == ScriptGridModel::CheckColumn) {
        // Ticks and selection are kept by script id, so the row number of the click is turned into
        // an id first.
        const qint64 id = grid->rows().at(index.row()).id;
        grid->setTicked(id, !grid->isTicked(id));
        return;
    }
    const auto field = ScriptGridModel::fieldOf(index.column());
    // fieldOf() may return no value. An empty optional never equals Active, so such a column falls
    // through to the last test, where !field is checked before *field is read.
    if (field == ScriptField::Active) {
        grid->toggleActive(index.row());
        return;
    }
    if (!field || !grid->beginEdit(index.row(), *field))
        grid->select(grid->rows().at(index.row()).id);
}

// Follows the grid's edit state: no edit hides the editor, a new cell moves and refills it, and
// further typing in the same cell leaves it as it is, so the cursor and selection survive.
void ScriptManagementView::showEditor()
{
    const auto &edit = m_model->grid()->edit();
    if (!edit) {
        m_editor->hide();
        return;
    }
    // Typing reports the edit too: only a new cell refills the editor.
    if (m_editor->isVisible() && m_editor->property("editId").toLongLong() == edit->id &&
        m_editor->property("editField").toInt() == int(edit->field))
        return;
    const int row = m_model->grid()->rowOf(edit->id);
    const QModelIndex index = m_model->grid()->index(row, ScriptGridModel::columnOf(edit->field));
    // The cell's id and field travel on the editor itself. The test above uses them to recognise
    // the same cell, and eventFilter() uses them to name the cell that lost the focus, so both
    // must be set with each move.
    m_editor->setProperty("editId", edit->id);
    m_editor->setProperty("editField", int(edit->field));
    m_editor->setText(edit->text);
    m_editor->setAlignment(edit->field == ScriptField::TradingSymbol ? Qt::AlignLeft : Qt::AlignRight);
    m_editor->setGeometry(m_table->visualRect(index));
    m_table->scrollTo(index);
    m_editor->show();
    // Focus comes after show(), since a hidden widget can't take it. Selecting the whole text lets
    // the first key typed replace the old value.
    m_editor->setFocus();
    m_editor->selectAll();
}

// Turns keys in the cell editor into grid commands. Handled keys return true, so they don't reach
// the line edit or the focus chain; other events go on as usual.
bool ScriptManagementView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_editor)
        return QWidget::eventFilter(watched, event);
    ScriptGridModel *grid = m_model->grid();
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            grid->commitEdit();
            return true;
        case Qt::Key_Escape:
            grid->cancelEdit();
            return true;
        case Qt::Key_Tab:
            // Tab moves forward and Tab with Shift moves back. Shift+Tab often arrives as its own
            // key, Backtab, hence the separate case below.
            grid->moveEdit(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        case Qt::Key_Backtab:
            grid->moveEdit(false);
            return true;
        default:
            break;
        }
    } else if (event->type() == QEvent::FocusOut && m_editor->isVisible()) {
        // Reported only while the editor is visible, so the focus loss caused by hiding it after a
        // commit or cancel isn't taken for the user leaving the cell.
        grid->focusLeft(m_editor->property("editId").toLongLong(),
                        ScriptField(m_editor->property("editField").toInt()));
    }
    return QWidget::eventFilter(watched, event);
}

// Severity is passed as an int because the header only forward-declares ConfirmDialog and can't
// name its nested enum. The dialog is shared with alert(), so alert-only mode has to be switched
// off here each time.
void ScriptManagementView::ask(const QString &title, const QString &text, int severity, std::function<void()> action)
{
    m_onConfirm = std::move(action);
    m_confirm->setAlertOnly(false);
    m_confirm->ask(title, text, ConfirmDialog::Severity(severity));
}

void ScriptManagementView::alert(const QString &title, const QString &text, int severity)
{
    // A message has nothing to run on OK. This also drops the action of a question still waiting
    // when the message replaces it.
    m_onConfirm = {};
    m_confirm->ask(title, text, ConfirmDialog::Severity(severity), QStringLiteral("OK"));
    m_confirm->setAlertOnly(true);
}

void ScriptManagementView::openForm(bool clone)
{
    ScriptForm form = m_model->newForm();
    if (clone) {
        const std::optional<ScriptForm> copy = m_model->cloneForm();
        // With no script to copy, the call ends before the delete below, so a form made earlier is
        // left untouched.
        if (!copy)
            return;
        form = *copy;
    }
    // Each opening gets a new window with fresh values. The previous one is kept until this point
    // or the destructor, and deleting null the first time does nothing.
    delete m_form;
    m_form = new ScriptFormWindow(this, form, m_model->exchanges());
    connect(m_form, &ScriptFormWindow::createRequested, m_model, &ScriptManagementModel::create);
    m_form->setOpen(true);
}
