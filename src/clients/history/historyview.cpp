/*
 * Shows one account's history as a table with controls above it and totals below, all driven by a
 * single HistoryModel. Control signals go straight into the model, and the model's changed signal
 * runs refresh, which copies period, totals, loading state and error back into the widgets. The
 * build steps run once in the constructor, in an order where later ones use widgets made by
 * earlier ones. Record corrections and deletions go through one modal dialog at a time, and both
 * exports take a snapshot assembled in exportInput.
 */
#include "clients/history/historyview.h"

#include "app/history/historycells.h"
#include "app/history/historyexport.h"
#include "app/history/historyexporter.h"
#include "app/history/historymodel.h"
#include "app/table/kittablemodel.h"
#include "clients/history/historydelegate.h"
#include "clients/history/historydeletedialog.h"
#include "clients/history/historymodifydialog.h"
#include "core/clock.h"
#include "model/format.h"
#include "ui/kit/choiceswitch.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/datatable.h"
#include "ui/kit/downloadcard.h"
#include "ui/kit/icons.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/refreshbutton.h"
#include "ui/kit/searchfield.h"
#include "ui/kit/selectallheader.h"
#include "ui/kit/theme.h"
#include "ui/kit/toast.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

using Mode = HistoryJournal::Mode;

// The parent owns the label. The object name also serves for lookup: buildFooter finds the
// protocol label again by it.
QLabel *footerLabel(const QString &name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setProperty("kitRole", QStringLiteral("muted"));
    return l;
}

// Created without a parent; the layout it is added to in buildActions hands it to m_customDates,
// which then owns it.
QDateEdit *datePicker(const QString &name)
{
    auto *d = new QDateEdit;
    d->setObjectName(name);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    d->setMinimumWidth(112);
    return d;
}

// These strings must equal the option values given to m_mode in buildActions, otherwise the switch
// can't mark the current mode. Positions and Orders are tested by name and whatever remains gives
// CLASSIC.
QString modeValue(Mode mode)
{
    return mode == Mode::Positions ? QStringLiteral("POSITIONS")
        : mode == Mode::Orders     ? QStringLiteral("ORDERS")
                                   : QStringLiteral("CLASSIC");
}

// The inverse of modeValue, used when the switch reports a choice: "ORDERS" gives Mode::Orders,
// and modeValue turns that back into "ORDERS". An unknown or empty string falls through to
// Classic, so a new mode has to be added to both functions and to the switch.
Mode modeOf(const QString &value)
{
    return value == QLatin1String("POSITIONS") ? Mode::Positions
        : value == QLatin1String("ORDERS")     ? Mode::Orders
                                               : Mode::Classic;
}

} // namespace

// The order of the steps matters. buildActions creates m_customDates, which buildBar then places;
// connectView dereferences the controls, so they must all exist by then; refresh writes to the
// footer labels and the error toast, so it comes last. The model and the exporter are children of
// this view and are deleted with it.
HistoryView::HistoryView(RestClient &rest, TradingStore &store, AuthStore &auth, const Clock &clock,
                         const QString &downloadsDir, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("historyView"));
    m_vm = new HistoryModel(rest, store, auth, clock, this);
    m_exporter = new HistoryExporter(downloadsDir, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panel = new PanelFrame(this);
    m_panel->setObjectName(QStringLiteral("historyPanel"));
    m_panel->setTitle(HistoryModel::title());
    m_panel->setMaximizable(true);
    layout->addWidget(m_panel);

    buildActions();
    auto *content = new QWidget;
    auto *cl = new QVBoxLayout(content);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);
    cl->addWidget(buildBar());
    // The stretch of 1 gives all spare height to the table, while the bar keeps its own height and
    // takes none when hidden.
    cl->addWidget(buildTable(), 1);
    m_panel->setContent(content);
    m_panel->setFooter(buildFooter());
    buildOverlays();
    connectView();
    // Fills the labels, dates and button texts once, without waiting for the first changed signal.
    refresh();
}

HistoryView::~HistoryView()
{
    // The menus and dialogs live on the window, not inside this view.
    delete m_menu;
    delete m_presetMenu;
    // The QPointer is null if the dialog has already been destroyed, and deleting null does
    // nothing, so a closed dialog needs no check here.
    delete m_modify.data();
    delete m_delete.data();
}

// Defined here and not in the header because converting the QPointer needs the complete dialog
// type, which the header only forward declares. The result turns null by itself once the dialog is
// destroyed.
HistoryModifyDialog *HistoryView::modifyDialog() const
{
    return m_modify;
}

HistoryDeleteDialog *HistoryView::deleteDialog() const
{
    return m_delete;
}

// Fills the panel's title row in the order of the addAction calls. The custom dates are created
// here too but not added to the row; buildBar puts them in the strip below, so it has to run after
// this.
void HistoryView::buildActions()
{
    m_mode = new ChoiceSwitch({{QStringLiteral("CLASSIC"), QStringLiteral("Classic"), KitTone::Accent},
                               {QStringLiteral("POSITIONS"), QStringLiteral("Positions"), KitTone::Accent},
                               {QStringLiteral("ORDERS"), QStringLiteral("Orders"), KitTone::Accent}});
    m_mode->setObjectName(QStringLiteral("historyMode"));
    // Nothing is connected yet, so setting the initial value can't travel back into the model.
    m_mode->setValue(modeValue(m_vm->mode()));
    // Pins the switch to its natural width, so a crowded title row can't squeeze its three
    // captions.
    m_mode->setMinimumWidth(m_mode->sizeHint().width());
    m_panel->addAction(m_mode);

    // The text stays empty until refresh writes the period's label and adjusts the minimum width
    // to it.
    m_preset = new KitButton(QString());
    m_preset->setObjectName(QStringLiteral("historyPresetButton"));
    m_preset->setIconName(Icons::Name::Calendar);
    m_panel->addAction(m_preset);

    m_customDates = new QWidget;
    m_customDates->setObjectName(QStringLiteral("historyCustomDates"));
    auto *dl = new QHBoxLayout(m_customDates);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(4);
    dl->addWidget(new QLabel(QStringLiteral("Period"), m_customDates));
    // Item 0 is the "Period" label added just above, which has no variable of its own. Inserting
    // anything before it would give the role to the wrong widget.
    dl->itemAt(0)->widget()->setProperty("kitRole", QStringLiteral("fieldLabel"));
    m_from = datePicker(QStringLiteral("historyFromDate"));
    m_to = datePicker(QStringLiteral("historyToDate"));
    dl->addWidget(m_from);
    auto *slash = new QLabel(QStringLiteral("/"), m_customDates);
    slash->setProperty("kitRole", QStringLiteral("muted"));
    dl->addWidget(slash);
    dl->addWidget(m_to);

    m_filter = new SearchField;
    m_filter->setObjectName(QStringLiteral("historyFilter"));
    m_filter->setPlaceholderText(QStringLiteral("Filter..."));
    m_filter->setFixedWidth(100); // the title row holds eight controls: a narrower box keeps them in a 1024 px window
    m_panel->addAction(m_filter);
    m_filtersButton = new KitButton(QStringLiteral("Filters"));
    m_filtersButton->setObjectName(QStringLiteral("historyFiltersButton"));
    m_filtersButton->setIconName(Icons::Name::Filter);
    // The checked state is the only record of whether the filters are open; refresh reads it to
    // decide if the strip is shown.
    m_filtersButton->setCheckable(true);
    m_panel->addAction(m_filtersButton);
    m_exportCsv = new KitButton(QStringLiteral("Export CSV"));
    m_exportCsv->setObjectName(QStringLiteral("historyExportCsv"));
    m_panel->addAction(m_exportCsv);
    m_exportPdf = new KitButton(QStringLiteral("Export PDF"));
    m_exportPdf->setObjectName(QStringLiteral("historyExportPdf"));
    m_panel->addAction(m_exportPdf);
    m_refresh = new RefreshButton(QStringLiteral("Refresh"));
    m_refresh->setObjectName(QStringLiteral("historyRefresh"));
    m_panel->addAction(m_refresh);
}

QWidget *HistoryView::buildBar()
{
    // The strip under the title row: the custom period's two dates (the title row has no room for them in a narrow
    // window) and the Filters bar.
    m_bar = new QWidget;
    m_bar->setObjectName(QStringLiteral("historyBar"));
    auto *bl = new QHBoxLayout(m_bar);
    bl->setContentsMargins(8, 6, 8, 6);
    bl->setSpacing(16);
    bl->addWidget(m_customDates);
    m_filtersBar = new QWidget(m_bar);
    m_filtersBar->setObjectName(QStringLiteral("historyFiltersBar"));
    bl->addWidget(m_filtersBar);
    // Keeps the dates and filters together at the left, whichever of the two is visible.
    bl->addStretch(1);
    auto *l = new QHBoxLayout(m_filtersBar);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    auto caption = [this](const QString &text) {
        auto *c = new QLabel(text, m_filtersBar);
        c->setProperty("kitRole", QStringLiteral("fieldLabel"));
        return c;
    };
    // Uses each string as both value and caption, so the text on the switch is exactly what the
    // model's filter setter receives: choosing "FILLED" passes "FILLED" to setStatusFilter.
    auto options = [](const QStringList &values) {
        QList<ChoiceSwitch::Option> out;
        for (const QString &v : values)
            out.append({v, v, KitTone::Accent});
        return out;
    };
    m_entryType = new ChoiceSwitch(
        options({QStringLiteral("ALL"), QStringLiteral("ORDER"), QStringLiteral("TRADE"), QStringLiteral("TX")}));
    m_entryType->setObjectName(QStringLiteral("historyEntryType"));
    m_entryType->setValue(QStringLiteral("ALL"));
    m_status = new ChoiceSwitch(options(
        {QStringLiteral("ALL"), QStringLiteral("FILLED"), QStringLiteral("REJECTED"), QStringLiteral("CANCELED")}));
    m_status->setObjectName(QStringLiteral("historyStatus"));
    m_status->setValue(QStringLiteral("ALL"));
    l->addWidget(caption(QStringLiteral("Entry Type")));
    l->addWidget(m_entryType);
    l->addSpacing(12);
    l->addWidget(caption(QStringLiteral("Status")));
    l->addWidget(m_status);
    // Both start hidden and are shown by different code: the Filters button toggles m_filtersBar,
    // while refresh shows m_bar when the period is custom or the button is checked. With a custom
    // period and the button off, the strip therefore holds the dates alone.
    m_filtersBar->hide();
    m_bar->hide();
    return m_bar;
}

QWidget *HistoryView::buildTable()
{
    m_table = new DataTable;
    m_table->setObjectName(QStringLiteral("historyTable"));
    // The header keeps no check state of its own but asks the model through this callback. That is
    // why refresh has to repaint the header after a change in the selection.
    m_header = new SelectAllHeader([this] {
        switch (m_vm->headerBox()) {
        case HistoryModel::HeaderBox::Checked:
            return Qt::Checked;
        case HistoryModel::HeaderBox::Partial:
            return Qt::PartiallyChecked;
        case HistoryModel::HeaderBox::Unchecked:
            break;
        }
        return Qt::Unchecked;
    });
    m_header->setObjectName(QStringLiteral("historyHeader"));
    m_table->setHorizontalHeader(m_header);
    // A view doesn't take ownership of its item delegate, so the table is passed as the parent to
    // have it deleted along with the table.
    m_delegate = new HistoryDelegate(m_table);
    m_table->setItemDelegate(m_delegate);
    m_table->setUniformRowHeight(34);
    m_table->setModel(m_vm->table());
    m_table->setEmptyMessage(HistoryModel::emptyText());
    return m_table;
}

QWidget *HistoryView::buildFooter()
{
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("historyFooter"));
    auto *fl = new QHBoxLayout(footer);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(18);
    m_entries = footerLabel(QStringLiteral("historyEntries"), footer);
    m_net = footerLabel(QStringLiteral("historyNetProfit"), footer);
    // refresh writes this text as HTML with a coloured bold amount, so the format is set
    // explicitly instead of being detected.
    m_net->setTextFormat(Qt::RichText);
    m_money = footerLabel(QStringLiteral("historyMoney"), footer);
    m_workspace = footerLabel(QStringLiteral("historyWorkspace"), footer);
    fl->addWidget(m_entries);
    fl->addWidget(m_net);
    fl->addWidget(m_money);
    fl->addStretch(1);
    fl->addWidget(m_workspace);
    fl->addWidget(footerLabel(QStringLiteral("historyProtocol"), footer));
    // This text is set once and never refreshed, so the label has no member and is fetched by
    // name. The name must match the one on the line above, because the result is used without a
    // null check.
    footer->findChild<QLabel *>(QStringLiteral("historyProtocol"))->setText(QStringLiteral("Protocol v4.0.1"));
    return footer;
}

void HistoryView::buildOverlays()
{
    m_menu = new ContextMenu(this);
    m_menu->setObjectName(QStringLiteral("historyContextMenu"));
    m_presetMenu = new ContextMenu(this);
    m_presetMenu->setObjectName(QStringLiteral("historyPresetMenu"));
    // Stays until the next load answers.
    m_syncError = new Toast(m_panel->body(), 0);
    m_syncError->setObjectName(QStringLiteral("historySyncError"));
    m_syncError->setCorner(Qt::BottomRightCorner);
    m_download = new DownloadCard(m_panel->body());
    m_download->setObjectName(QStringLiteral("historyDownloadCard"));

    auto *find = new QShortcut(QKeySequence::Find, this);
    // Limits the shortcut to the time when the focus is in this view or one of its children, so
    // the same keys pressed in another panel don't act here. The Delete shortcut below follows the
    // same rule.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        m_filter->setFocus(Qt::ShortcutFocusReason);
        m_filter->selectAll();
    });
    auto *del = new QShortcut(QKeySequence::Delete, this);
    del->setContext(Qt::WidgetWithChildrenShortcut);
    // Needs no checks of its own: openDelete ignores an empty selection, a missing right and an
    // already open dialog.
    connect(del, &QShortcut::activated, this, [this] { openDelete(m_vm->selectedKeys()); });
}

// Wires both directions: controls call the model's setters, and the signals of the model and the
// exporter lead back to refresh.
void HistoryView::connectView()
{
    connect(m_mode, &ChoiceSwitch::chosen, this, [this](const QString &v) { m_vm->setMode(modeOf(v)); });
    connect(m_preset, &QPushButton::clicked, this, &HistoryView::openPresetMenu);
    // A change to either date sends both, since the model takes the period as a pair.
    auto datesChanged = [this] { m_vm->setCustomDates(m_from->date(), m_to->date()); };
    connect(m_from, &QDateEdit::dateChanged, this, datesChanged);
    connect(m_to, &QDateEdit::dateChanged, this, datesChanged);
    connect(m_filter, &SearchField::searchChanged, m_vm, &HistoryModel::setFilterText);
    // Besides the inner bar, the outer strip may have to appear or vanish. No model change
    // announces that, so refresh is called directly.
    connect(m_filtersButton, &QPushButton::toggled, this, [this](bool shown) {
        m_filtersBar->setVisible(shown);
        refresh();
    });
    connect(m_entryType, &ChoiceSwitch::chosen, m_vm, &HistoryModel::setEntryType);
    connect(m_status, &ChoiceSwitch::chosen, m_vm, &HistoryModel::setStatusFilter);
    connect(m_exportCsv, &QPushButton::clicked, this, &HistoryView::exportCsv);
    connect(m_exportPdf, &QPushButton::clicked, this, &HistoryView::exportPdf);
    connect(m_refresh, &QToolButton::clicked, m_vm, &HistoryModel::refresh);
    connect(m_header, &SelectAllHeader::boxClicked, m_vm, &HistoryModel::toggleAll);
    // Only a click in the select column toggles a record; clicks in other columns do nothing here.
    // The row number is turned into a record key first, because the selection is held by key.
    connect(m_table, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == HistoryCells::SelectColumn)
            m_vm->toggleSelected(m_vm->table()->rowId(index.row()));
    });
    connect(m_table, &DataTable::rowRightClicked, this, &HistoryView::openContextMenu);
    connect(m_exporter, &HistoryExporter::saved, this, [this](const QString &fileName, bool pdf) {
        m_download->showSaved(fileName, pdf ? DownloadCard::Kind::Pdf : DownloadCard::Kind::Csv);
    });
    // The PDF button's busy look and enabled state are set in refresh, so it must also run when
    // the exporter starts or ends its work.
    connect(m_exporter, &HistoryExporter::busyChanged, this, &HistoryView::refresh);
    connect(m_vm, &HistoryModel::changed, this, &HistoryView::refresh);
}

// Copies the model's whole state into the widgets without tracking what changed. It runs on every
// changed signal, so nothing in it may write back to the model, or the two would call each other
// in a loop.
void HistoryView::refresh()
{
    const HistoryPeriod period = m_vm->period();
    m_panel->setSubtitle(m_vm->subtitle());
    m_preset->setText(period.buttonText());
    m_customDates->setVisible(period.isCustom());
    m_bar->setVisible(period.isCustom() || m_filtersButton->isChecked());
    // Must follow setText, since the size hint depends on the new label.
    m_preset->setMinimumWidth(m_preset->sizeHint().width());
    {
        // Without the blockers the first setDate would emit dateChanged and send the model the new
        // start date paired with the old end date, from inside an update that the model itself
        // caused.
        const QSignalBlocker a(m_from);
        const QSignalBlocker b(m_to);
        m_from->setDate(period.from);
        m_to->setDate(period.to);
    }
    m_table->setLoading(m_vm->loading());
    m_refresh->setSpinning(m_vm->loading());
    // The check box is drawn from the model's state through the callback given in buildTable, so a
    // repaint is all it needs.
    m_header->viewport()->update();
    m_exportPdf->setBusy(m_exporter->busy());
    m_exportPdf->setEnabled(!m_exporter->busy());

    const HistoryTotals t = m_vm->totals();
    m_entries->setText(m_vm->entriesText());
    // Only a loss below zero takes the loss tone: -0.01 is a loss, while exactly 0 is shown in the
    // profit tone.
    const QColor net = Theme::toneColor(t.netPnl < 0 ? KitTone::Loss : KitTone::Profit);
    // Both values go into one arg call, so a percent sign followed by a digit inside the first
    // can't be mistaken for the place of the second.
    m_net->setText(QStringLiteral("Net Profit: <b style=\"color:%1\">%2</b>").arg(net.name(), m_vm->netProfitText()));
    m_money->setText(QStringLiteral("DEP: %1   WDL: %2   COM: %3")
                         .arg(Format::inr(t.deposit, 2), Format::inr(t.withdrawal, 2), Format::inr(t.commission, 2)));
    m_workspace->setText(m_vm->workspaceText());

    const QString error = m_vm->syncError();
    // An empty text means there is no error and dismisses the toast. A message already on screen
    // is left alone, because refresh runs often and would otherwise show it again each time. If
    // the toast is no longer shown while the error remains, the next refresh brings it back.
    if (error.isEmpty())
        m_syncError->dismiss();
    else if (!m_syncError->isShown() || m_syncError->message() != error)
        m_syncError->showMessage(Toast::Kind::Error, error, QStringLiteral("Sync Error"));
}

void HistoryView::openPresetMenu()
{
    QList<ContextMenuEntry> entries;
    for (const QString &preset : HistoryPeriod::presets()) {
        // The preset is captured by value, as the entry is chosen long after the loop variable is
        // gone.
        entries.append(ContextMenuEntry::item(HistoryPeriod::presetLabel(preset), std::nullopt,
                                              [this, preset] { m_vm->setPreset(preset); }));
    }
    // The menu is placed in window coordinates, 2 px below the button's left bottom corner: a
    // button 28 px high puts it 30 px below the button's top.
    m_presetMenu->popup(m_preset->mapTo(window(), QPoint(0, m_preset->height() + 2)), entries);
}

// Builds the entries anew on each call, so they follow the current rights and selection. A key the
// model no longer knows opens no menu.
void HistoryView::openContextMenu(const QString &key, const QPoint &windowPos)
{
    if (!m_vm->itemByKey(key))
        return;
    const bool update = m_vm->canUpdate();
    const bool remove = m_vm->canDelete();
    const int selected = int(m_vm->selection().size());
    QList<ContextMenuEntry> entries{
        ContextMenuEntry::item(QStringLiteral("Export as CSV"), Icons::Name::Download, [this] { exportCsv(); }),
        ContextMenuEntry::item(QStringLiteral("Export as PDF"), Icons::Name::Download, [this] { exportPdf(); }),
    };
    // The separator is added only when at least one staff entry follows it.
    if (update || remove)
        entries.append(ContextMenuEntry::line());
    if (update)
        entries.append(ContextMenuEntry::item(QStringLiteral("Update Transaction"), Icons::Name::Edit,
                                              [this, key] { openModify(key); }));
    if (remove) {
        entries.append(ContextMenuEntry::item(
            QStringLiteral("Delete Transaction"), Icons::Name::Trash,
            [this, key] {
                // Makes this record the only selected one before the dialog opens, so the table
                // marks exactly what is about to be deleted. An earlier selection of several
                // records is lost by this.
                m_vm->selectOnly(key);
                openDelete({key});
            },
            true));
        // The count in the caption is taken when the menu opens, while the keys are read when the
        // entry is chosen.
        if (selected > 0) {
            entries.append(ContextMenuEntry::item(
                QStringLiteral("Delete Selected (%1)").arg(selected), Icons::Name::Trash,
                [this] { openDelete(m_vm->selectedKeys()); }, true));
        }
    }
    m_menu->popup(windowPos, entries);
}

// Does nothing if the record is gone, the right is missing or either dialog is still open. The
// right is checked again here because this method is public and can be called without the menu.
// The dialog keeps its own copy of the record, so later loads don't alter what is being edited.
void HistoryView::openModify(const QString &key)
{
    const std::optional<HistoryItem> item = m_vm->itemByKey(key);
    if (!item || !m_vm->canUpdate() || m_modify || m_delete)
        return;
    m_modify = new HistoryModifyDialog(this, *m_vm, *item);
    m_modify->setOpen(true);
}

// Shares the one-dialog rule with openModify: each looks at both pointers, which turn null when a
// dialog is destroyed and so allow the next one.
void HistoryView::openDelete(const QStringList &keys)
{
    if (keys.isEmpty() || !m_vm->canDelete() || m_modify || m_delete)
        return;
    m_delete = new HistoryDeleteDialog(this, *m_vm, keys);
    m_delete->setOpen(true);
}

// Collects rows, totals and period in one go, so both formats describe the same state of the
// journal. The totals come from the model and are not added up again here, which keeps them equal
// to the footer's figures.
HistoryExportInput HistoryView::exportInput() const
{
    HistoryExportInput input;
    input.items = m_vm->displayed();
    input.totals = m_vm->totals();
    input.period = m_vm->period();
    input.account = m_vm->accountName(QStringLiteral("Account"));
    input.generated = QDateTime::currentDateTime();
    return input;
}

void HistoryView::exportCsv()
{
    m_exporter->exportCsv(exportInput());
}

void HistoryView::exportPdf()
{
    m_exporter->exportPdf(exportInput());
}
