/*
 * Presents a summary of closed trades with period buttons, a filter bar, a table and a footer of
 * totals. User input is handed to the view model, and refresh() answers its changed signal by
 * setting the controls and totals again, so the model and not the widgets decides what is
 * selected. The table reads the model's own item model directly, which is why refresh() never
 * fills rows. The model is opened last in the constructor, when all widgets and connections exist,
 * and closed first in the destructor.
 */
#include "admin/summaries/closedsummaryview.h"

#include "admin/summaries/sidebadgedelegate.h"
#include "app/export/downloadsfolder.h"
#include "app/table/kittablemodel.h"
#include "ui/kit/datatable.h"
#include "ui/kit/downloadcard.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/refreshbutton.h"
#include "ui/kit/theme.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcClosedSummaryView, "ClosedSummary")

namespace {

// Makes a checkable button without a parent; adding it to a layout gives it one. Which button is
// checked is decided in refresh().
QPushButton *presetButton(const QString &text, const QString &name)
{
    auto *b = new QPushButton(text);
    b->setObjectName(name);
    b->setProperty("kitRole", QStringLiteral("preset"));
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// With an empty style no sheet is set, so the label has no colour rule of its own that could
// compete with the one for its kitRole.
QLabel *label(QWidget *parent, const QString &name, const QString &style = QString())
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    if (!style.isEmpty())
        l->setStyleSheet(style);
    return l;
}

// color.name() gives the form #rrggbb without alpha, so QColor(0, 128, 0) becomes "color: #008000;
// font-weight: bold;".
QString colorStyle(const QColor &color)
{
    return QStringLiteral("color: %1; font-weight: bold;").arg(color.name());
}

} // namespace

ClosedSummaryView::ClosedSummaryView(RestClient &rest, const Clock &clock, QString downloadsDir, QWidget *parent)
    : QWidget(parent)
    , m_downloadsDir(std::move(downloadsDir))
{
    setObjectName(QStringLiteral("closedSummaryView"));
    // Created before the build methods, since they connect to it and take the table model from it.
    m_vm = new ClosedSummaryModel(rest, clock, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panel = new PanelFrame(this);
    m_panel->setObjectName(QStringLiteral("closedSummaryPanel"));
    m_panel->setTitle(ClosedSummaryModel::title());
    m_panel->setMaximizable(true);
    layout->addWidget(m_panel);
    buildActions();
    m_panel->setContent(buildBody());
    m_panel->setFooter(buildFooter());
    m_download = new DownloadCard(m_panel->body());
    m_download->setObjectName(QStringLiteral("closedSummaryDownloadCard"));

    connect(m_vm, &ClosedSummaryModel::changed, this, &ClosedSummaryView::refresh);
    // Puts the controls in line with the model's starting state, so the view is consistent even if
    // open() reports nothing at once.
    refresh();
    m_vm->open();
}

ClosedSummaryView::~ClosedSummaryView()
{
    // Runs while the widgets and the model still exist, because child objects are destroyed only
    // later, in the base class destructor. A changed signal sent from close() would therefore
    // still find them.
    m_vm->close();
}

void ClosedSummaryView::buildActions()
{
    m_panel->setShowSearch(true);
    m_panel->setSearchPlaceholder(ClosedSummaryModel::filterPlaceholder());
    connect(m_panel, &PanelFrame::searchChanged, m_vm, &ClosedSummaryModel::setText);

    auto *periods = new QWidget;
    auto *pl = new QHBoxLayout(periods);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(2);
    // A button group is exclusive by default, so one period at most is checked at a time. Its
    // parent is the container, so both go together.
    auto *group = new QButtonGroup(periods);
    for (ClosedSummaryModel::Period p : ClosedSummaryModel::periods()) {
        QPushButton *b = presetButton(ClosedSummaryModel::periodLabel(p),
                                      QStringLiteral("closedSummaryPeriod") + ClosedSummaryModel::periodCode(p));
        group->addButton(b);
        // The period is captured by value, as the loop variable differs for each button. Clicking
        // already checks the button, and refresh() then sets it again from the model's period.
        connect(b, &QPushButton::clicked, m_vm, [this, p] { m_vm->setPeriod(p); });
        m_periodButtons.insert(p, b);
        pl->addWidget(b);
    }
    m_panel->addAction(periods);

    m_filters = m_panel->addActionButton(QStringLiteral("Filters"), Icons::Name::Filter);
    m_filters->setObjectName(QStringLiteral("closedSummaryFiltersButton"));
    // The filter bar does not exist yet at this point; buildBody() creates it afterwards. The
    // lambda reads the member only when clicked, so the order of building does no harm.
    connect(m_filters, &QPushButton::clicked, this, [this] { m_filterBar->setVisible(!m_filterBar->isVisible()); });
    m_export = m_panel->addActionButton(QString(), Icons::Name::Download);
    m_export->setObjectName(QStringLiteral("closedSummaryExport"));
    m_export->setToolTip(QStringLiteral("Export CSV"));
    connect(m_export, &QPushButton::clicked, this, &ClosedSummaryView::exportCsv);
    m_refresh = new RefreshButton(QStringLiteral("Refresh"));
    m_refresh->setObjectName(QStringLiteral("closedSummaryRefresh"));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    connect(m_refresh, &QToolButton::clicked, m_vm, &ClosedSummaryModel::load);
    m_panel->addAction(m_refresh);
}

QWidget *ClosedSummaryView::buildFilterBar()
{
    m_filterBar = new QWidget;
    m_filterBar->setObjectName(QStringLiteral("closedSummaryFilterBar"));
    // A plain QWidget does not paint its palette background by itself when it is a child, so the
    // fill has to be turned on for the Window colour below to show.
    m_filterBar->setAutoFillBackground(true);
    QPalette pal = m_filterBar->palette();
    pal.setColor(QPalette::Window, Theme::surfaceAlt());
    m_filterBar->setPalette(pal);
    auto *bl = new QHBoxLayout(m_filterBar);
    bl->setContentsMargins(8, 4, 8, 4);
    bl->setSpacing(6);
    m_clients = new QComboBox;
    m_clients->setObjectName(QStringLiteral("closedSummaryClient"));
    m_clients->setMinimumWidth(160);
    // activated comes only from a choice by the user, unlike currentIndexChanged. refresh() can
    // therefore empty and refill the box without sending a client back to the model. Entry 0
    // stands for all clients and is passed on as an empty string; entry 2 passes its own text.
    connect(m_clients, &QComboBox::activated, this,
            [this](int index) { m_vm->setClient(index <= 0 ? QString() : m_clients->itemText(index)); });
    bl->addWidget(m_clients);
    QLabel *range = label(m_filterBar, QStringLiteral("closedSummaryRangeTitle"));
    range->setText(QStringLiteral("P&L Range"));
    range->setProperty("kitRole", QStringLiteral("fieldLabel"));
    bl->addSpacing(8);
    bl->addWidget(range);
    auto *group = new QButtonGroup(m_filterBar);
    for (ClosedSummaryModel::Range r :
         {ClosedSummaryModel::Range::All, ClosedSummaryModel::Range::Profit, ClosedSummaryModel::Range::Loss}) {
        const QString text = ClosedSummaryModel::rangeLabel(r);
        // The label is also part of the object name, so changing the wording of a range changes
        // the name by which the button can be found.
        QPushButton *b = presetButton(text, QStringLiteral("closedSummaryRange") + text);
        group->addButton(b);
        connect(b, &QPushButton::clicked, m_vm, [this, r] { m_vm->setRange(r); });
        m_rangeButtons.insert(r, b);
        bl->addWidget(b);
    }
    bl->addStretch(1);
    m_clear = new QPushButton(QStringLiteral("Clear All Filters"));
    m_clear->setObjectName(QStringLiteral("closedSummaryClearFilters"));
    m_clear->setProperty("kitRole", QStringLiteral("preset"));
    // The search text sits in the panel and the other filters in the model, so both have to be
    // reset. Clearing the model alone would leave the old words standing in the search field.
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_panel->setSearchText(QString());
        m_vm->clearFilters();
    });
    bl->addWidget(m_clear);
    // An explicit hide() before the bar is shown keeps it hidden when the panel appears; without
    // it the bar would come up together with its parent.
    m_filterBar->hide();
    return m_filterBar;
}

// Stacks the filter bar over two pages. The table is added first and the empty page second, and
// refresh() selects them by the bare indexes 0 and 1, so the order must stay.
QWidget *ClosedSummaryView::buildBody()
{
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(buildFilterBar());
    m_pages = new QStackedWidget;
    m_table = new DataTable;
    m_table->setObjectName(QStringLiteral("closedSummaryTable"));
    // The delegate is told the column by the model's own constant, so moving the column in the
    // model moves the badge too.
    m_table->setItemDelegate(new SideBadgeDelegate(m_table, ClosedSummaryModel::SideColumn));
    m_table->setUniformRowHeight(34);
    m_table->setModel(m_vm->table());
    // The double-click goes straight to the model; the view itself does not react to it.
    connect(m_table, &DataTable::rowDoubleClicked, m_vm, &ClosedSummaryModel::activate);
    m_pages->addWidget(m_table);

    auto *empty = new QWidget;
    empty->setObjectName(QStringLiteral("closedSummaryEmptyPage"));
    auto *el = new QVBoxLayout(empty);
    el->addStretch(1);
    QLabel *title = label(empty, QStringLiteral("closedSummaryEmptyTitle"));
    title->setText(ClosedSummaryModel::emptyTitle());
    title->setProperty("kitRole", QStringLiteral("sectionTitle"));
    title->setAlignment(Qt::AlignCenter);
    QLabel *text = label(empty, QStringLiteral("closedSummaryEmptyText"));
    text->setText(ClosedSummaryModel::emptyText());
    text->setProperty("kitRole", QStringLiteral("muted"));
    text->setAlignment(Qt::AlignCenter);
    el->addWidget(title);
    el->addWidget(text);
    el->addStretch(1);
    m_pages->addWidget(empty);
    v->addWidget(m_pages, 1);
    return box;
}

// Creates the totals without text, which refresh() fills in. The colours of wins, losses, profit
// and loss are fixed here, while the net figure changes colour with its sign and so gets its style
// later.
QWidget *ClosedSummaryView::buildFooter()
{
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("closedSummaryFooter"));
    auto *fl = new QHBoxLayout(footer);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(12);
    m_count = label(footer, QStringLiteral("closedSummaryCount"));
    m_wins = label(footer, QStringLiteral("closedSummaryWins"), colorStyle(Theme::profit()));
    m_losses = label(footer, QStringLiteral("closedSummaryLosses"), colorStyle(Theme::loss()));
    QLabel *netTitle = label(footer, QStringLiteral("closedSummaryNetTitle"));
    netTitle->setText(QStringLiteral("Net realized"));
    netTitle->setProperty("kitRole", QStringLiteral("muted"));
    m_net = label(footer, QStringLiteral("closedSummaryNet"));
    m_profit = label(footer, QStringLiteral("closedSummaryProfit"), colorStyle(Theme::profit()));
    m_loss = label(footer, QStringLiteral("closedSummaryLoss"), colorStyle(Theme::loss()));
    QLabel *hint = label(footer, QStringLiteral("closedSummaryHint"));
    hint->setText(QStringLiteral("Double-click to select client"));
    hint->setProperty("kitRole", QStringLiteral("muted"));
    m_multiFilter = label(footer, QStringLiteral("closedSummaryMultiFilter"), colorStyle(Theme::accent()));
    m_multiFilter->setText(QStringLiteral("Multi-filter active"));
    for (QWidget *w : {static_cast<QWidget *>(m_count), static_cast<QWidget *>(m_wins),
                       static_cast<QWidget *>(m_losses), static_cast<QWidget *>(netTitle),
                       static_cast<QWidget *>(m_net), static_cast<QWidget *>(m_profit), static_cast<QWidget *>(m_loss)})
        fl->addWidget(w);
    fl->addStretch(1);
    fl->addWidget(hint);
    fl->addWidget(m_multiFilter);
    return footer;
}

// Copies the model's state into the widgets and must not cause new input. That holds because
// setChecked() does not emit clicked and the client box listens to activated alone.
void ClosedSummaryView::refresh()
{
    m_panel->setSubtitle(m_vm->subtitle());
    // An exclusive group refuses to uncheck its checked button, so setChecked(false) on the old
    // period has no effect by itself. The old one is released when the loop reaches the new period
    // and checks it, whichever comes first in the map.
    for (auto it = m_periodButtons.cbegin(); it != m_periodButtons.cend(); ++it)
        it.value()->setChecked(it.key() == m_vm->period());
    for (auto it = m_rangeButtons.cbegin(); it != m_rangeButtons.cend(); ++it)
        it.value()->setChecked(it.key() == m_vm->range());
    // One flag drives the button's text and colour, the clear button and the footer note, so these
    // cannot disagree. The filter bar's visibility is left to the user.
    const bool active = m_vm->filtersActive();
    m_filters->setText(active ? QStringLiteral("Active Filters") : QStringLiteral("Filters"));
    m_filters->setVariant(active ? KitButton::Variant::Primary : KitButton::Variant::Default);
    m_clear->setVisible(active);
    m_multiFilter->setVisible(active);

    // The client list can change with the data, so the box is rebuilt on each call and the
    // selection is restored from the model, as clear() loses it.
    const QStringList names = m_vm->clientNames();
    m_clients->clear();
    m_clients->addItem(ClosedSummaryModel::allClientsText());
    m_clients->addItems(names);
    // The extra 1 skips the entry for all clients. With the names A, B and C and client B,
    // indexOf() gives 1 and entry 2 is selected; a name not in the list gives -1 + 1 = 0, the
    // first entry.
    m_clients->setCurrentIndex(m_vm->client().isEmpty() ? 0 : int(names.indexOf(m_vm->client())) + 1);

    const ClosedSummaryModel::Totals &t = m_vm->totals();
    m_count->setText(m_vm->countText());
    m_wins->setText(m_vm->winsText());
    m_losses->setText(m_vm->lossesText());
    m_net->setText(m_vm->netText());
    // A net of exactly 0.0 counts as profit for the colour.
    m_net->setStyleSheet(colorStyle(t.net() >= 0.0 ? Theme::profit() : Theme::loss()));
    m_profit->setText(m_vm->profitText());
    m_loss->setText(m_vm->lossText());

    m_refresh->setSpinning(m_vm->loading());
    m_export->setEnabled(t.count > 0);
    // The empty page is for a finished load without rows. With a count of 0 during loading, the
    // table page shows its loading state instead; with 5 rows during a reload, the rows stay and
    // only the refresh button spins.
    const bool empty = t.count == 0 && !m_vm->loading();
    m_pages->setCurrentIndex(empty ? 1 : 0);
    m_table->setLoading(m_vm->loading() && t.count == 0);
}

// Exports the rows left after filtering, so the file follows the current filters. The emptiness
// test is repeated here because the method can be called without the button that refresh()
// disables.
bool ClosedSummaryView::exportCsv()
{
    const QList<ClosedSummaryRow> rows = m_vm->filteredRows();
    if (rows.isEmpty())
        return false;
    const SavedFile saved = DownloadsFolder(m_downloadsDir).save(m_vm->csvFileName(), ClosedSummaryModel::csv(rows));
    if (!saved.ok) {
        // A failed save reaches only the log and the return value. noquote() prints the error text
        // without the quotation marks that QDebug puts around strings.
        qCWarning(lcClosedSummaryView).noquote() << "Export failed:" << saved.error;
        return false;
    }
    m_download->showSaved(saved.fileName, DownloadCard::Kind::Csv);
    return true;
}
