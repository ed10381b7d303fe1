/*
 * Shows an account's open positions in a framed table and passes selection, single close and bulk
 * close on to PositionsModel. The constructor creates the model and the panel, builds the parts,
 * connects them and then fills them through refresh. From then on the model's changed signal runs
 * refresh, which copies its state into the widgets and starts or stops the pulse timer. A bulk
 * close goes through a confirmation dialog, while the context menu closes a single position
 * directly.
 */
#include "trading/positions/positionsview.h"

#include "app/positions/positionsmodel.h"
#include "app/table/kittablemodel.h"
#include "app/trading/tradingstore.h"
#include "core/soundsink.h"
#include "model/format.h"
#include "model/symboldisplayname.h"
#include "trading/positions/positionsdelegate.h"
#include "ui/kit/confirmdialog.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/datatable.h"
#include "ui/kit/hintpage.h"
#include "ui/kit/icons.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/refreshbutton.h"
#include "ui/kit/searchfield.h"
#include "ui/kit/selectallheader.h"
#include "ui/kit/tableexportentry.h"
#include "ui/kit/theme.h"
#include "ui/kit/toast.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

QLabel *footerLabel(const QString &text, const QString &name, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

PositionsView::PositionsView(RestClient &rest, TradingStore &store, AuthStore &auth, SoundSink &sounds, QWidget *parent,
                             int toastMs)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("positionsView"));
    m_vm = new PositionsModel(rest, store, auth, this);
    // The sink is captured by reference, so it has to outlive this view.
    connect(m_vm, &PositionsModel::positionsClosed, this, [&sounds] { sounds.play(SoundKey::PositionClose); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panel = new PanelFrame(this);
    m_panel->setObjectName(QStringLiteral("positionsPanel"));
    m_panel->setTitle(PositionsModel::title());
    m_panel->setMaximizable(true);
    layout->addWidget(m_panel);

    // The order matters: buildOverlays places the toast on the panel's body, connectView needs the
    // widgets and overlays to exist, and refresh writes to nearly all of them.
    buildActions();
    m_panel->setContent(buildTable());
    m_panel->setFooter(buildFooter());
    buildOverlays(toastMs);
    connectView(store);
    refresh();
}

void PositionsView::buildActions()
{
    m_filter = new SearchField;
    m_filter->setObjectName(QStringLiteral("positionsFilter"));
    m_filter->setPlaceholderText(QStringLiteral("Filter Symbol..."));
    m_panel->addAction(m_filter);
    m_closeSelected = new KitButton(QString(), KitButton::Variant::Danger);
    m_closeSelected->setObjectName(QStringLiteral("closeSelectedButton"));
    m_closeSelected->setIconName(Icons::Name::Close);
    m_panel->addAction(m_closeSelected);
    m_refresh = new RefreshButton(QStringLiteral("Refresh Positions"));
    m_refresh->setObjectName(QStringLiteral("refreshPositionsButton"));
    m_panel->addAction(m_refresh);
}

QWidget *PositionsView::buildTable()
{
    m_stack = new QStackedWidget;
    m_stack->setObjectName(QStringLiteral("positionsStack"));
    m_table = new DataTable;
    m_table->setObjectName(QStringLiteral("positionsTable"));
    m_header = new SelectAllHeader([this] {
        // The header asks for this state instead of storing it, so after a selection change it has
        // to be repainted, which refresh does.
        switch (m_vm->headerBox()) {
        case PositionsModel::HeaderBox::Checked:
            return Qt::Checked;
        case PositionsModel::HeaderBox::Partial:
            return Qt::PartiallyChecked;
        case PositionsModel::HeaderBox::Unchecked:
            break;
        }
        return Qt::Unchecked;
    });
    m_header->setObjectName(QStringLiteral("positionsHeader"));
    m_table->setHorizontalHeader(m_header);
    m_delegate = new PositionsDelegate(m_table);
    m_table->setItemDelegate(m_delegate);
    m_table->setUniformRowHeight(34);
    m_table->setModel(m_vm->table());
    m_table->setEmptyMessage(QStringLiteral("No open positions"));
    // The table must be page 0 and the hint page 1, as refresh switches by index.
    m_stack->addWidget(m_table);
    auto *hint = new HintPage(PositionsModel::hintText(), QStringLiteral("positionsHint"));
    m_hint = hint->label();
    m_stack->addWidget(hint);
    return m_stack;
}

QWidget *PositionsView::buildFooter()
{
    m_footer = new QWidget;
    m_footer->setObjectName(QStringLiteral("positionsFooter"));
    auto *fl = new QHBoxLayout(m_footer);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(18);
    m_openCount = footerLabel(QString(), QStringLiteral("openPositionsLabel"), m_footer);
    m_totalPnl = footerLabel(QString(), QStringLiteral("totalPnlLabel"), m_footer);
    // refresh writes this text as HTML to colour the amount, so the format is fixed here rather
    // than detected.
    m_totalPnl->setTextFormat(Qt::RichText);
    fl->addWidget(m_openCount);
    fl->addWidget(m_totalPnl);
    fl->addStretch(1);
    fl->addWidget(footerLabel(QStringLiteral("Right-click for options"), QStringLiteral("rightClickHint"), m_footer));
    fl->addWidget(
        footerLabel(QStringLiteral("Multi-select for bulk close"), QStringLiteral("multiSelectHint"), m_footer));
    return m_footer;
}

void PositionsView::buildOverlays(int toastMs)
{
    m_menu = new ContextMenu(this);
    m_menu->setObjectName(QStringLiteral("positionsContextMenu"));
    m_confirm = new ConfirmDialog(this);
    m_confirm->setObjectName(QStringLiteral("bulkCloseConfirm"));
    m_toast = new Toast(m_panel->body(), toastMs);
    m_toast->setObjectName(QStringLiteral("positionsToast"));
    m_toast->setCorner(Qt::TopRightCorner);
    m_toast->setMargins(QMargins(12, 44, 12, 12)); // below the title row, clear of the filter and buttons

    // Created stopped; refresh runs it only while a row is closing.
    m_pulse = new QTimer(this);
    m_pulse->setInterval(60);
    connect(m_pulse, &QTimer::timeout, this, [this] {
        // The sine is mapped from -1..1 to 0..1, the range setPulse expects. A full cycle takes 2π
        // / 0.12, about 52 ticks of 60 ms or some 3.1 seconds. The phase is not reset when the
        // timer stops, so the next run carries on from there.
        m_pulsePhase += 0.12;
        m_delegate->setPulse(0.5 + 0.5 * std::sin(m_pulsePhase));
        m_table->viewport()->update();
    });
}

void PositionsView::connectView(TradingStore &store)
{
    connect(m_filter, &SearchField::searchChanged, m_vm, &PositionsModel::setFilter);
    connect(m_closeSelected, &QPushButton::clicked, this, &PositionsView::askBulkClose);
    connect(m_refresh, &QToolButton::clicked, m_vm, &PositionsModel::refresh);
    connect(m_header, &SelectAllHeader::boxClicked, this, [this] {
        // The selection is left alone while a close is running.
        if (!m_vm->isClosing())
            m_vm->toggleAll();
    });
    connect(m_table, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        // A click toggles the selection only in the tick box column. Rows without a position and
        // rows already being closed are ignored.
        if (index.column() != PositionsModel::SelectColumn)
            return;
        const std::optional<Position> p = m_vm->positionForRow(m_vm->table()->rowId(index.row()));
        if (p && !m_vm->isRowClosing(p->id))
            m_vm->toggleSelected(p->id);
    });
    connect(m_table, &DataTable::rowRightClicked, this, &PositionsView::openContextMenu);
    // No ids are passed along: the model works out by itself what to close when the user confirms.
    connect(m_confirm, &ConfirmDialog::confirmed, m_vm, &PositionsModel::bulkClose);
    connect(m_vm, &PositionsModel::toastRequested, this, [this](const QString &text, bool success) {
        m_toast->showMessage(success ? Toast::Kind::Success : Toast::Kind::Error, text);
    });
    connect(m_vm, &PositionsModel::changed, this, &PositionsView::refresh);
    // A stale mark is the row's payload, which reports no cell change: the rows are drawn again.
    connect(m_vm, &PositionsModel::staleMarksChanged, m_table->viewport(), qOverload<>(&QWidget::update));
    // The spinner follows the store's loading state, not the model's changed signal.
    connect(&store, &TradingStore::loadingChanged, m_refresh, &RefreshButton::setSpinning);
    // The signal reports later changes only, so a load already under way has to be read here once.
    m_refresh->setSpinning(store.loading());
}

PositionsView::~PositionsView()
{
    // The menu and the dialog live on the window, not inside this view.
    delete m_menu;
    // Both are deleted here because their callbacks and connections refer to this view and its
    // model, which must not be reached after the view is gone.
    delete m_confirm;
}

void PositionsView::refresh()
{
    const bool account = m_vm->hasAccount();
    m_panel->setSubtitle(m_vm->subtitle());
    // The page numbers follow the order in which buildTable added the pages.
    m_stack->setCurrentIndex(account ? 0 : 1);
    m_filter->setVisible(account);
    m_refresh->setVisible(account);
    // the footer strip goes with the rows: a view without an account shows only the hint
    if (QWidget *holder = m_footer->parentWidget())
        holder->setVisible(account);

    const int selected = int(m_vm->selection().size());
    // The button appears only with a selection, and is disabled but still visible while a close is
    // running.
    m_closeSelected->setVisible(account && selected > 0);
    m_closeSelected->setText(m_vm->closeSelectedText());
    m_closeSelected->setEnabled(!m_vm->isClosing());

    m_table->setEmptyMessage(m_vm->filter().isEmpty() ? QStringLiteral("No open positions")
                                                      : QStringLiteral("No positions match your filter"));
    const int open = m_vm->openCount();
    m_openCount->setText(m_vm->openCountText());
    // With no open positions the old text is left as it is, since the label is hidden below.
    if (open > 0) {
        const double pnl = m_vm->totalPnl();
        // The colour goes by the sign of the amount as shown, and a total that is not negative,
        // zero included, takes the profit colour. A stale total overrides either with the disabled
        // ink.
        const QColor live = Format::shownSign(pnl) < 0 ? Theme::loss() : Theme::profit();
        const QColor c = m_vm->totalPnlStale() ? Theme::textDisabled() : live;
        m_totalPnl->setText(
            QStringLiteral("TOTAL P&amp;L: <b style=\"color:%1\">%2</b>").arg(c.name(), m_vm->totalPnlText()));
    }
    m_totalPnl->setVisible(open > 0);

    // One closing row is enough to keep the pulse running.
    bool anyClosing = false;
    for (const Position &p : m_vm->openPositions())
        anyClosing = anyClosing || m_vm->isRowClosing(p.id);
    // The timer is started only when idle. Calling start on a running QTimer begins its interval
    // again, so refreshes coming faster than every 60 ms would hold back the tick.
    if (anyClosing && !m_pulse->isActive()) {
        m_pulse->start();
    } else if (!anyClosing && m_pulse->isActive()) {
        m_pulse->stop();
        // Puts the wash back to its lowest level, so the next close does not begin at a leftover
        // value.
        m_delegate->setPulse(0.0);
    }
    // The header's box and the row tints are worked out while painting. A changed mark in the
    // first column would not by itself redraw the row's other cells, so both viewports are updated
    // whole.
    m_header->viewport()->update();
    m_table->viewport()->update();
}

void PositionsView::openContextMenu(const QString &rowKey, const QPoint &windowPos)
{
    const std::optional<Position> p = m_vm->positionForRow(rowKey);
    if (!p || m_vm->isRowClosing(p->id))
        return;
    // The menu's callbacks keep the id and not the position, which may have changed or gone by the
    // time an entry is chosen.
    const qint64 id = p->id;
    const QString name = symbolDisplayName(p->symbol);
    QList<ContextMenuEntry> entries;
    ContextMenuEntry close = ContextMenuEntry::item(
        QStringLiteral("Close Position (Market): %1").arg(name), Icons::Name::Close,
        [this, id] { m_vm->closePosition(id); }, true);
    close.visible = id != 0;
    entries << close << ContextMenuEntry::line();
    // The label and icon are fixed when the menu opens, while the callback toggles whatever the
    // selection is when it runs.
    ContextMenuEntry select = ContextMenuEntry::item(
        m_vm->isSelected(id) ? QStringLiteral("Deselect") : QStringLiteral("Select for Bulk Close"),
        m_vm->isSelected(id) ? Icons::Name::Minus : Icons::Name::Check, [this, id] { m_vm->toggleSelected(id); });
    select.visible = id != 0;
    entries << select;
    // A position with id 0 offers no actions: both entries and the separator are dropped, leaving
    // what TableExportEntry adds.
    if (id == 0)
        entries.clear();
    TableExportEntry::appendTo(entries, m_table);
    m_menu->popup(windowPos, entries);
}

void PositionsView::askBulkClose()
{
    // Does nothing without a selection or during a running close, so the dialog never asks about
    // an empty set.
    if (m_vm->selection().isEmpty() || m_vm->isClosing())
        return;
    m_confirm->ask(PositionsModel::bulkCloseTitle(), m_vm->bulkCloseMessage(), ConfirmDialog::Severity::Danger);
}
