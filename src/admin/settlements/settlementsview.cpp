/*
 * Shows the settlement records of the node selected in the navigator and opens the dialogs that
 * work on them. Node and date changes go into the model, whose changed signal runs refresh(); that
 * call rebuilds the rows and picks one of three body pages. Double-clicking a row looks its record
 * up again by id and opens the details, while the protocol button starts a run whose end reloads
 * the list. Both dialogs are held by guarded pointers, one of each kind at a time, and are deleted
 * with the view.
 */
#include "admin/settlements/settlementsview.h"

#include "admin/settlements/settlementdetailswindow.h"
#include "admin/settlements/settlementrunwindow.h"
#include "app/export/downloadsfolder.h"
#include "app/navigator/navigatorstore.h"
#include "app/settlements/settlementcells.h"
#include "app/settlements/settlementsmodel.h"
#include "app/table/kittablemodel.h"
#include "net/auth/authstore.h"
#include "net/auth/permissions.h"
#include "ui/kit/datatable.h"
#include "ui/kit/datefield.h"
#include "ui/kit/downloadcard.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QStackedWidget>
#include <QTimeZone>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcSettlements, "Settlements")

namespace {
// The values are stack indexes, so their order has to match the order in which buildBody() adds
// the pages.
enum Page { LockedPage, MessagePage, TablePage };
} // namespace

// The manage permission is read once here, so a change of rights shows only in a newly created
// view. The REST client is kept by reference for the dialogs and must outlive the view.
SettlementsView::SettlementsView(RestClient &rest, AuthStore &auth, NavigatorStore *navigator, QString downloadsDir,
                                 QWidget *parent, int animationMs)
    : QWidget(parent)
    , m_rest(rest)
    , m_navigator(navigator)
    , m_downloadsDir(std::move(downloadsDir))
    , m_animationMs(animationMs)
    , m_canRun(auth.hasPermission(Permission::SettlementManage))
    , m_model(new SettlementsModel(rest, this))
{
    setObjectName(QStringLiteral("settlementsView"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_frame = new PanelFrame(this);
    m_frame->setTitle(QStringLiteral("Settlement System"));
    m_frame->setSubtitle(QStringLiteral("Client & Dealer Reconciliation"));
    m_frame->setMaximizable(true);
    // Creates m_refresh, which the loadingChanged connection further down needs as its receiver.
    buildActions();
    m_frame->setContent(buildBody());
    auto *footer = new QWidget;
    auto *fl = new QHBoxLayout(footer);
    fl->setContentsMargins(10, 4, 10, 4);
    m_total = new QLabel;
    m_total->setObjectName(QStringLiteral("totalLabel"));
    m_total->setProperty("kitRole", "muted");
    fl->addWidget(m_total);
    fl->addStretch(1);
    m_frame->setFooter(footer);
    lay->addWidget(m_frame);
    m_download = new DownloadCard(m_frame->body());
    m_download->setObjectName(QStringLiteral("settlementDownloadCard"));

    connect(m_model, &SettlementsModel::changed, this, &SettlementsView::refresh);
    connect(m_model, &SettlementsModel::loadingChanged, m_refresh, &KitButton::setBusy);
    if (m_navigator) {
        // The signal serves only as a trigger; the node is read from the navigator when it
        // arrives.
        connect(m_navigator, &NavigatorStore::selectedNodeChanged, this,
                [this] { m_model->setNode(m_navigator->selectedNode()); });
        // A node selected before this view existed sends no signal any more, so it is taken over
        // by hand. Without this the view would wait for the next selection.
        m_model->setNode(m_navigator->selectedNode());
    }
    // Needed without a navigator as well: nothing has set a node then, and the body still has to
    // show the right page.
    refresh();
}

SettlementsView::~SettlementsView()
{
    // The dialogs live on their own layers over the window, not under this view.
    delete m_details;
    // The run window deletes itself after closing, which clears the guarded pointer; delete then
    // gets null and does nothing.
    delete m_run;
}

// Fills the header from left to right in the order of the calls. It connects to m_model, which the
// constructor's initializer list has already created.
void SettlementsView::buildActions()
{
    m_chip = new QLabel;
    m_chip->setObjectName(QStringLiteral("nodeChip"));
    m_chip->setProperty("kitRole", "tag");
    m_chip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_frame->addAction(m_chip);
    m_from = new DateField(QStringLiteral("From"));
    m_from->setObjectName(QStringLiteral("fromDate"));
    m_to = new DateField(QStringLiteral("To"));
    m_to->setObjectName(QStringLiteral("toDate"));
    connect(m_from, &DateField::valueChanged, m_model, &SettlementsModel::setFrom);
    connect(m_to, &DateField::valueChanged, m_model, &SettlementsModel::setTo);
    m_frame->addAction(m_from);
    m_frame->addAction(m_to);
    // Without the permission the button is not created at all, instead of being shown disabled.
    // openRun() tests the flag again because it is public and can be called without the button.
    if (m_canRun) {
        KitButton *run = m_frame->addActionButton(QStringLiteral(" PROTOCOL"), Icons::Name::Settings);
        run->setObjectName(QStringLiteral("protocolButton"));
        run->setVariant(KitButton::Variant::Primary);
        connect(run, &QPushButton::clicked, this, &SettlementsView::openRun);
    }
    m_export = m_frame->addActionButton(QString(), Icons::Name::Download);
    m_export->setObjectName(QStringLiteral("exportCsvButton"));
    m_export->setToolTip(QStringLiteral("Export CSV"));
    connect(m_export, &QPushButton::clicked, this, &SettlementsView::exportCsv);
    m_refresh = m_frame->addActionButton(QString(), Icons::Name::Refresh);
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    connect(m_refresh, &QPushButton::clicked, m_model, &SettlementsModel::load);
}

QWidget *SettlementsView::buildBody()
{
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_error = new QLabel;
    m_error->setObjectName(QStringLiteral("settlementError"));
    m_error->setProperty("kitRole", "banner");
    m_error->setProperty("kitTone", "loss");
    m_error->setWordWrap(true);
    m_error->hide();
    v->addWidget(m_error);
    m_body = new QStackedWidget;
    // The accent colour is written into the HTML as a name when the label is built, so a later
    // change of theme colour does not reach this text.
    auto *locked = new QLabel(QStringLiteral("<p style='font-size:13px'><b>History Protocol Locked</b></p><p>Please "
                                             "select a <b style='color:%1'>Dealer Node</b> from the Navigator to view "
                                             "comprehensive settlement history for all associated clients.</p>")
                                  .arg(Theme::accent().name()));
    locked->setObjectName(QStringLiteral("lockedNotice"));
    locked->setAlignment(Qt::AlignCenter);
    locked->setWordWrap(true);
    locked->setProperty("kitRole", "muted");
    m_body->addWidget(locked);
    auto *message = new QWidget;
    auto *ml = new QVBoxLayout(message);
    ml->addStretch(1);
    m_emptyTitle = new QLabel;
    m_emptyTitle->setObjectName(QStringLiteral("emptyTitle"));
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyTitle->setProperty("kitRole", "sectionTitle");
    m_emptyText = new QLabel;
    m_emptyText->setObjectName(QStringLiteral("emptyText"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setProperty("kitRole", "muted");
    ml->addWidget(m_emptyTitle);
    ml->addWidget(m_emptyText);
    ml->addStretch(1);
    m_body->addWidget(message);
    m_table = new DataTable;
    m_table->setObjectName(QStringLiteral("settlementsTable"));
    m_rows = new KitTableModel(m_table);
    m_rows->setColumns(SettlementCells::listColumns());
    m_table->setModel(m_rows);
    m_table->setUniformRowHeight(34);
    // The table reports the row's id as text and openDetails() wants the number. Text that is not
    // a number converts to 0, which opens nothing unless a record has that id.
    connect(m_table, &DataTable::rowDoubleClicked, this, [this](const QString &id) { openDetails(id.toLongLong()); });
    m_body->addWidget(m_table);
    v->addWidget(m_body, 1);
    return box;
}

// Rewrites header, banner, rows and footer from the model on each change. The rows are replaced as
// a whole, also while another page covers the table.
void SettlementsView::refresh()
{
    m_chip->setText(m_model->nodeLabel());
    const QString error = m_model->error();
    // The label renders HTML because of the bold heading, so the message is escaped: a text such
    // as "<timeout>" would otherwise be taken for a tag and disappear.
    m_error->setText(QStringLiteral("<b>System Error</b><br>") + error.toHtmlEscaped());
    m_error->setVisible(!error.isEmpty());
    const QList<SettlementRecord> &records = m_model->records();
    QList<KitRow> rows;
    for (const SettlementRecord &r : records)
        rows.append(SettlementCells::listRow(r));
    m_rows->setRows(rows);
    m_export->setEnabled(!records.isEmpty());
    m_total->setText(QStringLiteral("Total Records: %1").arg(records.size()));
    // The locked state wins over everything else, even over records still held by the model. After
    // it, an empty list leads to the message page and a filled one to the table.
    if (m_model->locked()) {
        m_body->setCurrentIndex(LockedPage);
    } else if (records.isEmpty()) {
        // Loading matters only while there are no records. A reload with 20 records in the model
        // keeps the table page on show, and only the refresh button looks busy.
        const bool loading = m_model->loading();
        m_emptyTitle->setText(loading ? QStringLiteral("Compiling Records...") : QStringLiteral("No Records Found"));
        m_emptyText->setText(
            loading ? QString() : QStringLiteral("There are no settlement records associated with this node yet."));
        m_body->setCurrentIndex(MessagePage);
    } else {
        m_body->setCurrentIndex(TablePage);
    }
}

// Searches the records currently in the model, so an id that has left the list opens nothing and
// leaves an open details window as it is.
void SettlementsView::openDetails(qint64 settlementId)
{
    for (const SettlementRecord &r : m_model->records()) {
        if (r.id != settlementId)
            continue;
        // At most one details window exists. The old one is deleted only after the record was
        // found, and the guarded pointer makes this a no-op when there is none.
        delete m_details;
        m_details = new SettlementDetailsWindow(this, m_rest, r, m_animationMs);
        m_details->setOpen(true);
        return;
    }
}

// Each call starts with a fresh window and drops the previous one, whatever stage it had reached.
// The node tree is the navigator's state at this moment, or an empty list without a navigator.
void SettlementsView::openRun()
{
    if (!m_canRun)
        return;
    delete m_run;
    m_run = new SettlementRunWindow(this, m_rest, m_navigator ? m_navigator->treeData() : QList<NavigatorNode>(),
                                    m_downloadsDir, m_animationMs);
    // finished() is sent only when the dialog is left from its results, so closing it earlier does
    // not reload the list.
    connect(m_run, &SettlementRunWindow::finished, m_model, &SettlementsModel::load);
    m_run->setOpen(true);
}

// Writes the records held by the model, not the table's rows. A failed save is logged and returned
// as false but shows nothing to the user; the button ignores the return value.
bool SettlementsView::exportCsv()
{
    if (m_model->records().isEmpty())
        return false;
    // The date in the file name is the UTC day, which around midnight can differ from the local
    // one.
    const QDate today = QDateTime::currentDateTimeUtc().date();
    const SavedFile saved =
        DownloadsFolder(m_downloadsDir)
            .save(SettlementsModel::historyFileName(today), SettlementsModel::historyCsv(m_model->records()));
    if (!saved.ok) {
        qCWarning(lcSettlements) << "Export failed:" << saved.error;
        return false;
    }
    m_download->showSaved(saved.fileName, DownloadCard::Kind::Csv);
    return true;
}
