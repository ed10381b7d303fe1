/*
 * Lays out a panel over an OpenSummaryModel: a search box and refresh button on top, a table or an
 * empty hint in the middle, and a line of totals below. Input goes one way, from the search box,
 * the refresh button and double-clicked rows straight into model slots. Output comes back through
 * the model's changed signal, on which refresh() rereads the texts and states and writes them into
 * the widgets. The widgets therefore have to exist before the first refresh(), and the model is
 * opened last.
 */
#include "admin/summaries/opensummaryview.h"

#include "admin/summaries/sidebadgedelegate.h"
#include "app/table/kittablemodel.h"
#include "ui/kit/datatable.h"
#include "ui/kit/hintpage.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/refreshbutton.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Makes a footer label whose text is filled in later; name becomes its object name, and muted sets
// the kitRole property instead of a colour of its own.
QLabel *footerLabel(QWidget *parent, const char *name, bool muted = false)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    if (muted)
        l->setProperty("kitRole", QStringLiteral("muted"));
    return l;
}

} // namespace

OpenSummaryView::OpenSummaryView(RestClient &rest, QuoteBook &quotes, const Clock &clock, QWidget *parent,
                                 int refreshMs)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("openSummaryView"));
    // Created before the build methods, because they connect to m_vm and take its table.
    m_vm = new OpenSummaryModel(rest, quotes, clock, refreshMs, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panel = new PanelFrame(this);
    m_panel->setObjectName(QStringLiteral("openSummaryPanel"));
    m_panel->setTitle(OpenSummaryModel::title());
    m_panel->setSubtitle(OpenSummaryModel::subtitle());
    m_panel->setMaximizable(true);
    layout->addWidget(m_panel);
    buildActions();
    m_panel->setContent(buildBody());
    m_panel->setFooter(buildFooter());

    // refresh() uses pointers set in buildActions(), buildBody() and buildFooter(), so it can be
    // connected and called only after all three. Calling it once here fills the labels without
    // waiting for a signal, and open() comes last so that a change it reports already finds the
    // connection.
    connect(m_vm, &OpenSummaryModel::changed, this, &OpenSummaryView::refresh);
    refresh();
    m_vm->open();
}

OpenSummaryView::~OpenSummaryView()
{
    // The model is a child of this widget, so it still exists here; the base class destructor
    // deletes it afterwards.
    m_vm->close();
}

void OpenSummaryView::buildActions()
{
    m_panel->setShowSearch(true);
    m_panel->setSearchPlaceholder(OpenSummaryModel::filterPlaceholder());
    connect(m_panel, &PanelFrame::searchChanged, m_vm, &OpenSummaryModel::setFilter);
    m_refresh = new RefreshButton(QStringLiteral("Refresh"));
    m_refresh->setObjectName(QStringLiteral("openSummaryRefresh"));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    connect(m_refresh, &QToolButton::clicked, m_vm, &OpenSummaryModel::load);
    m_panel->addAction(m_refresh);
}

QWidget *OpenSummaryView::buildBody()
{
    m_pages = new QStackedWidget;
    m_table = new DataTable;
    m_table->setObjectName(QStringLiteral("openSummaryTable"));
    m_table->setItemDelegate(new SideBadgeDelegate(m_table, OpenSummaryModel::SideColumn));
    m_table->setUniformRowHeight(34); // client and symbol cells have a second line
    m_table->setModel(m_vm->table());
    connect(m_table, &DataTable::rowDoubleClicked, m_vm, &OpenSummaryModel::activate);
    m_empty = new HintPage(OpenSummaryModel::emptyText(), QStringLiteral("openSummaryEmpty"));
    m_pages->addWidget(m_table);
    m_pages->addWidget(m_empty);
    return m_pages;
}

QWidget *OpenSummaryView::buildFooter()
{
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("openSummaryFooter"));
    auto *fl = new QHBoxLayout(footer);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(14);
    m_count = footerLabel(footer, "openSummaryCount");
    m_long = footerLabel(footer, "openSummaryLong");
    // The colour is written into the sheet as text at build time; refresh() changes only this
    // label's text.
    m_long->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(Theme::profit().name()));
    m_short = footerLabel(footer, "openSummaryShort");
    m_short->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(Theme::loss().name()));
    QLabel *mtmTitle = footerLabel(footer, "openSummaryMtmTitle", true);
    mtmTitle->setText(QStringLiteral("Total MTM"));
    m_mtm = footerLabel(footer, "openSummaryMtm");
    m_updated = footerLabel(footer, "openSummaryUpdated", true);
    QLabel *note = footerLabel(footer, "openSummaryNote", true);
    note->setText(OpenSummaryModel::exitPriceNote());
    fl->addWidget(m_count);
    fl->addWidget(m_long);
    fl->addWidget(m_short);
    fl->addSpacing(8);
    fl->addWidget(mtmTitle);
    fl->addWidget(m_mtm);
    fl->addStretch(1);
    fl->addWidget(m_updated);
    fl->addWidget(note);
    return footer;
}

void OpenSummaryView::refresh()
{
    const QString updated = m_vm->lastUpdateText();
    m_updated->setText(updated);
    m_updated->setVisible(!updated.isEmpty());
    m_refresh->setSpinning(m_vm->loading());
    m_count->setText(m_vm->openCountText());
    m_long->setText(m_vm->longCountText());
    m_short->setText(m_vm->shortCountText());
    const bool up = m_vm->totalMtm() >= 0.0;
    m_mtm->setText((up ? QStringLiteral("\u25b2 ") : QStringLiteral("\u25bc ")) + m_vm->totalMtmText());
    // m_mtmUp starts at -1, which equals neither 0 nor 1, so the first refresh() sets a style
    // whatever the sign. A total of exactly 0 counts as up.
    if (m_mtmUp != int(up)) { // restyled only when the sign turns, not on every tick
        m_mtmUp = int(up);
        m_mtm->setStyleSheet(
            QStringLiteral("color: %1; font-weight: bold;").arg((up ? Theme::profit() : Theme::loss()).name()));
    }
    // The hint appears only when no row is visible and no load is running. With 0 rows during a
    // load the table stays and shows its loading state; with 5 rows during a reload the rows stay
    // and only the refresh button spins.
    const bool empty = m_vm->visibleCount() == 0 && !m_vm->loading();
    m_pages->setCurrentWidget(empty ? static_cast<QWidget *>(m_empty) : m_table);
    m_table->setLoading(m_vm->loading() && m_vm->visibleCount() == 0);
}
