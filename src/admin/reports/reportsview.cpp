/*
 * Wires a ReportsModel to a panel whose body is a stack of a hint page and a table. A right-click
 * opens the menu, the chosen type goes to the model, and the dialog then edits the model's
 * configuration. The model's changed signal leads to refresh(), which reads the model again and
 * sets the page, buttons and texts from it. The nodes and clients the model announces are passed
 * on to the navigator and the trading store, so the view keeps no report state of its own.
 */
#include "admin/reports/reportsview.h"

#include "admin/reports/reportcelldelegate.h"
#include "admin/reports/reportconfigdialog.h"
#include "admin/reports/reportdot.h"
#include "app/export/downloadsfolder.h"
#include "app/navigator/navigatorstore.h"
#include "app/reports/reportcolumns.h"
#include "app/reports/reportsmodel.h"
#include "app/table/kittablemodel.h"
#include "app/trading/tradingstore.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/datatable.h"
#include "ui/kit/downloadcard.h"
#include "ui/kit/hintpage.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/refreshbutton.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QStackedWidget>

Q_LOGGING_CATEGORY(lcReportsView, "Reports")

ReportsView::ReportsView(RestClient &rest, const Clock &clock, NavigatorStore *navigator, TradingStore &trading,
                         QString downloadsDir, QWidget *parent, int animationMs)
    : QWidget(parent)
    , m_model(new ReportsModel(rest, clock, this))
    , m_navigator(navigator)
    , m_trading(trading)
    , m_downloadsDir(std::move(downloadsDir))
    , m_animationMs(animationMs)
{
    setObjectName(QStringLiteral("reportsView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panel = new PanelFrame(this);
    m_panel->setObjectName(QStringLiteral("reportsPanel"));
    m_panel->setTitle(ReportsModel::title());
    m_panel->setMaximizable(true);
    m_panel->setSearchPlaceholder(ReportsModel::searchHint());
    layout->addWidget(m_panel);
    // The three build calls create the buttons, the stack, the table, the delegate and the footer
    // label. refresh() uses all of them without a null check, so they must come before it is
    // called or connected.
    buildActions();
    m_panel->setContent(buildBody());
    m_panel->setFooter(buildFooter());

    m_menu = new ContextMenu(this);
    m_menu->setObjectName(QStringLiteral("reportsContextMenu"));
    m_download = new DownloadCard(m_panel->body());
    m_download->setObjectName(QStringLiteral("reportsDownloadCard"));

    connect(m_panel, &PanelFrame::searchChanged, m_model, &ReportsModel::setSearch);
    connect(m_model, &ReportsModel::changed, this, &ReportsView::refresh);
    connect(m_model, &ReportsModel::nodeChosen, this, [this](const QString &nodeId) {
        if (!m_navigator)
            return;
        // An id the navigator does not know gives null, and its current selection then stays as it
        // is.
        if (const NavigatorNode *node = m_navigator->node(nodeId))
            m_navigator->setSelectedNode(*node);
    });
    connect(m_model, &ReportsModel::clientChosen, this,
            [this](const QJsonValue &id, const QString &label) { m_trading.setSelectedClient(id, label); });
    // No signal has come yet, so the first state is set by hand; otherwise the buttons and texts
    // would keep their defaults until the model's first change.
    refresh();
}

void ReportsView::buildActions()
{
    m_reconfigure = m_panel->addActionButton(QStringLiteral(" RE-CONFIGURE"), Icons::Name::Settings);
    m_reconfigure->setObjectName(QStringLiteral("reportsReconfigure"));
    connect(m_reconfigure, &QPushButton::clicked, this, &ReportsView::openConfiguration);
    m_refresh = new RefreshButton(QStringLiteral("Refresh"));
    m_refresh->setObjectName(QStringLiteral("reportsRefresh"));
    m_panel->addAction(m_refresh);
    connect(m_refresh, &QToolButton::clicked, m_model, &ReportsModel::reload);
    auto *dot = new ReportDot;
    dot->setObjectName(QStringLiteral("reportsDot"));
    m_panel->addAction(dot);
}

QWidget *ReportsView::buildBody()
{
    m_stack = new QStackedWidget;
    m_stack->setObjectName(QStringLiteral("reportsBody"));
    auto *hint = new HintPage(QStringLiteral("<b>No Data Available</b><br>Right-click on this area to select a "
                                             "report type"),
                              QStringLiteral("reportsHint"));
    // The hint's labels pass a right-click on to the body, which opens the menu.
    for (QLabel *label : hint->findChildren<QLabel *>())
        label->setProperty("ownContextMenu", true);
    m_hint = hint;
    m_stack->addWidget(hint);

    m_table = new DataTable;
    m_table->setObjectName(QStringLiteral("reportsTable"));
    // Kept as a member because refresh() moves its badge column with the report type.
    m_delegate = new ReportCellDelegate(m_table);
    m_table->setItemDelegate(m_delegate);
    m_table->setModel(m_model->table());
    m_stack->addWidget(m_table);
    // The row's id is dropped because the menu is the same on a row as on the empty area.
    connect(m_table, &DataTable::rowRightClicked, this,
            [this](const QString &, const QPoint &windowPos) { openMenu(windowPos); });
    connect(m_table, &DataTable::rowDoubleClicked, this, &ReportsView::openRow);
    // Qt offers a context-menu event that a child ignored to its parent, so a filter on the stack
    // also sees those from the page on top.
    m_stack->installEventFilter(this);
    return m_stack;
}

QWidget *ReportsView::buildFooter()
{
    auto *footer = new QWidget;
    auto *fl = new QHBoxLayout(footer);
    fl->setContentsMargins(10, 4, 10, 4);
    m_footer = new QLabel(footer);
    m_footer->setObjectName(QStringLiteral("reportsFooter"));
    m_footer->setProperty("kitRole", QStringLiteral("muted"));
    fl->addWidget(m_footer);
    fl->addStretch(1);
    return footer;
}

bool ReportsView::eventFilter(QObject *watched, QEvent *event)
{
    // A right-click anywhere in the body that no row took (the hint, the table's empty area) opens the menu.
    if (watched == m_stack && event->type() == QEvent::ContextMenu) {
        auto *e = static_cast<QContextMenuEvent *>(event);
        // The position is relative to the stack here, while openMenu() wants the window's
        // coordinates. With the stack at (0, 80) in the window, a click at (50, 20) becomes (50,
        // 100).
        openMenu(m_stack->mapTo(m_stack->window(), e->pos()));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Builds the entries anew at each opening, so what is visible follows the model's state at that
// moment.
void ReportsView::openMenu(const QPoint &windowPos)
{
    const bool shown = m_model->shownType().has_value();
    QList<ContextMenuEntry> entries;
    for (ReportType type : {ReportType::Login, ReportType::Money, ReportType::TradeBook, ReportType::Deleted}) {
        entries << ContextMenuEntry::item(
            ReportTypeInfo::of(type).menuLabel, type == ReportType::Deleted ? Icons::Name::Trash : Icons::Name::Chart,
            [this, type] { chooseType(int(type)); }, type == ReportType::Deleted);
    }
    // With no report on screen, this line and the export entry are both hidden, and the menu
    // reads: four types, one line, Users.
    ContextMenuEntry line = ContextMenuEntry::line();
    line.visible = shown;
    ContextMenuEntry csv =
        ContextMenuEntry::item(QStringLiteral("Export to CSV"), Icons::Name::Download, [this] { exportCsv(); });
    // Export needs at least one row left by the search. exportCsv() tests the same condition
    // again, since it is public and can be called without the menu.
    csv.visible = shown && !m_model->filteredRows().isEmpty();
    entries << line << csv << ContextMenuEntry::line()
            << ContextMenuEntry::item(ReportTypeInfo::of(ReportType::Users).menuLabel, Icons::Name::User,
                                      [this] { chooseType(int(ReportType::Users)); });
    m_menu->popup(windowPos, entries);
}

// The type must be set before the dialog is asked for, because openConfiguration() returns at once
// while the configuration has none. The number is cast unchecked, so it has to be a ReportType
// value.
void ReportsView::chooseType(int type)
{
    m_model->chooseType(ReportType(type));
    openConfiguration();
}

void ReportsView::openConfiguration()
{
    if (!m_model->config().type)
        return;
    // A new dialog is built at each opening, so its dealer list comes from the navigator's current
    // tree. The QPointer is null if there was no dialog or it has already been destroyed, and
    // deleting null does nothing.
    delete m_dialog;
    const QList<ReportsModel::DealerChoice> dealers =
        m_navigator ? ReportsModel::dealerChoices(m_navigator->treeData()) : QList<ReportsModel::DealerChoice>();
    m_dialog = new ReportConfigDialog(this, *m_model, dealers, m_animationMs);
    m_dialog->setOpen(true);
}

bool ReportsView::exportCsv()
{
    if (!m_model->shownType() || m_model->filteredRows().isEmpty())
        return false;
    const SavedFile saved = DownloadsFolder(m_downloadsDir).save(m_model->csvFileName(), m_model->csv());
    if (!saved.ok) {
        qCWarning(lcReportsView) << "Export failed:" << saved.error;
        return false;
    }
    // The card gets the name that save() returned, not the one asked for, so it shows what the
    // helper reports as written.
    m_download->showSaved(saved.fileName, DownloadCard::Kind::Csv);
    return true;
}

void ReportsView::openRow(const QString &rowId)
{
    // The id is turned into a row number only now, as rows may have moved since they were drawn. A
    // negative number means the table no longer has that id.
    const int row = m_model->table()->rowOf(rowId);
    if (row < 0 || !m_navigator)
        return;
    m_model->openRow(row, m_navigator->treeData());
}

// Sets each part from the model alone and keeps nothing from the call before, so it may run after
// any change and any number of times.
void ReportsView::refresh()
{
    const std::optional<ReportType> type = m_model->shownType();
    m_panel->setSubtitle(m_model->subtitle());
    m_panel->setShowSearch(type.has_value());
    m_reconfigure->setVisible(type.has_value());
    m_refresh->setVisible(type.has_value());
    m_refresh->setSpinning(m_model->loading());
    m_stack->setCurrentWidget(type ? static_cast<QWidget *>(m_table) : m_hint);
    // With no report shown the delegate gets -1, which matches no column.
    m_delegate->setBadgeColumn(type ? ReportColumns::badgeColumn(*type) : -1);
    m_footer->setText(m_model->footerText());
}
