/*
 * Walks a settlement run through its stages in a single dialog, with the model holding the state
 * and the dialog drawing it. Edits and button presses go straight to the model, its changed signal
 * brings them back through refresh(), and resultsReady swaps the configuration page for a results
 * table once. The two footer buttons live through all stages and take their text and action from
 * the current one. Whatever refresh() writes to has to be built first, so the content and the
 * footer come before the signal connections. Closing is decided here by stage, and the dialog
 * deletes itself once closed.
 */
#include "admin/settlements/settlementrunwindow.h"

#include "admin/settlements/nodepickerwidget.h"
#include "app/export/downloadsfolder.h"
#include "app/settlements/settlementcells.h"
#include "app/table/kittablemodel.h"
#include "ui/kit/choiceswitch.h"
#include "ui/kit/datatable.h"
#include "ui/kit/downloadcard.h"
#include "ui/kit/formrows.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/stepstrip.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcSettlementWindow, "SettlementRun")

SettlementRunWindow::SettlementRunWindow(QWidget *host, RestClient &rest, const QList<NavigatorNode> &tree,
                                         QString downloadsDir, int animationMs, SettlementRunModel::Timing timing)
    : DialogWindow(host, animationMs)
    , m_model(new SettlementRunModel(rest, this, timing))
    , m_downloadsDir(std::move(downloadsDir))
{
    setObjectName(QStringLiteral("settlementRun"));
    setTitle(QStringLiteral("Settlement Protocol Manager"));
    setDialogWidth(620);
    setShowHelp(false);
    // The tree goes into the model's picker before buildConfiguration() puts a widget on that same
    // picker.
    m_model->picker()->setTree(tree);
    setContent(buildConfiguration());
    setFooter(buildFooter());
    // Before the results the close mark only closes; after them it finishes the run.
    setCloseOnRequest(false);
    // During Executing the request is dropped, so the dialog stays up until the run leaves that
    // stage. In Results finished() goes out first and the dialog then closes as well, because the
    // second test also passes; in the two earlier stages it closes without any signal to the list.
    connect(this, &DialogWindow::closeRequested, this, [this] {
        if (m_model->stage() == SettlementRunModel::Stage::Results)
            Q_EMIT finished();
        if (m_model->stage() != SettlementRunModel::Stage::Executing)
            setOpen(false);
    });
    // Deletion is deferred until control is back in the event loop, as the signal comes from the
    // dialog itself. Holders of a pointer to this window need a guarded one, such as QPointer,
    // because it vanishes without their doing.
    connect(this, &DialogWindow::closed, this, &QObject::deleteLater);
    connect(m_model, &SettlementRunModel::changed, this, &SettlementRunWindow::refresh);
    connect(m_model, &SettlementRunModel::resultsReady, this, &SettlementRunWindow::showResults);
    // Buttons are created without text or stage-dependent state, so this first call gives them
    // their labels before any model signal arrives.
    refresh();
}

QWidget *SettlementRunWindow::buildConfiguration()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    // The helper returns the widget for the layout and hands out the label through the pointer.
    // m_error is set to that label, and showResults() later points it at another one.
    QLabel *error = nullptr;
    v->addWidget(FormRows::errorLine(&error, page));
    m_error = error;
    m_error->setObjectName(QStringLiteral("runError"));
    m_picker = new NodePickerWidget(*m_model->picker(), QStringLiteral("Select ADMIN/Dealer Node..."));
    v->addWidget(FormRows::labelled(QStringLiteral("Desired Node"), m_picker, page));
    m_type =
        new ChoiceSwitch({{QStringLiteral("FULL"), QStringLiteral("Full Settlement"), KitTone::Accent},
                          {QStringLiteral("OPEN_POSITIONS"), QStringLiteral("Open Positions Only"), KitTone::Accent}});
    m_type->setObjectName(QStringLiteral("protocolType"));
    connect(m_type, &ChoiceSwitch::chosen, m_model, &SettlementRunModel::setSettlementType);
    v->addWidget(FormRows::labelled(QStringLiteral("Protocol Type"), m_type, page));
    v->addWidget(buildPeriod());
    m_steps = new StepStrip({QStringLiteral("Positions Closing"), QStringLiteral("Positions Re-Opening"),
                             QStringLiteral("Money Settlement")});
    m_steps->setObjectName(QStringLiteral("stepStrip"));
    v->addWidget(m_steps);
    m_preview = new DataTable;
    m_preview->setObjectName(QStringLiteral("previewTable"));
    m_previewRows = new KitTableModel(m_preview);
    m_previewRows->setColumns(SettlementCells::previewColumns());
    m_preview->setModel(m_previewRows);
    m_preview->setMinimumHeight(110);
    v->addWidget(m_preview);
    return page;
}

// Builds two equal columns, each a tick box over a date field. Ticking a box makes its date
// irrelevant, which refresh() shows by disabling the field according to the model, not the box.
QWidget *SettlementRunWindow::buildPeriod()
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    // The widgets are handed back through pointers to the members, so one lambda fills both pairs.
    // Object names derive from the last argument: "tilNow" gives "tilNowBox" and "tilNowField".
    auto column = [&](const QString &tick, const QString &caption, QCheckBox **box, QLineEdit **field,
                      const QString &value, const QString &name) {
        auto *col = new QWidget;
        auto *cv = new QVBoxLayout(col);
        cv->setContentsMargins(0, 0, 0, 0);
        *box = new QCheckBox(tick);
        (*box)->setObjectName(name + QStringLiteral("Box"));
        (*box)->setChecked(true);
        *field = new QLineEdit(value);
        (*field)->setObjectName(name + QStringLiteral("Field"));
        cv->addWidget(*box);
        cv->addWidget(FormRows::labelled(caption, *field, col));
        h->addWidget(col, 1);
    };
    column(QStringLiteral("From Beginning"), QStringLiteral("From Date"), &m_fromBeginning, &m_fromDate,
           m_model->fromDate(), QStringLiteral("fromBeginning"));
    column(QStringLiteral("Til Now"), QStringLiteral("To Date"), &m_tilNow, &m_toDate, m_model->toDate(),
           QStringLiteral("tilNow"));
    // These connections come after the boxes were ticked, so the initial setChecked(true) is not
    // reported to the model; only later toggles are.
    connect(m_fromBeginning, &QCheckBox::toggled, m_model, &SettlementRunModel::setFromBeginning);
    connect(m_tilNow, &QCheckBox::toggled, m_model, &SettlementRunModel::setTilNow);
    // textEdited fires for typing but not for setText(), so a date set by code would not be sent
    // to the model.
    connect(m_fromDate, &QLineEdit::textEdited, m_model, &SettlementRunModel::setFromDate);
    connect(m_toDate, &QLineEdit::textEdited, m_model, &SettlementRunModel::setToDate);
    return row;
}

QWidget *SettlementRunWindow::buildFooter()
{
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("dialogFooter"));
    auto *h = new QHBoxLayout(footer);
    h->setContentsMargins(12, 8, 12, 8);
    m_primary = new KitButton(QString(), KitButton::Variant::Primary);
    m_primary->setObjectName(QStringLiteral("runPrimary"));
    m_secondary = new KitButton;
    m_secondary->setObjectName(QStringLiteral("runSecondary"));
    h->addWidget(m_primary);
    h->addWidget(m_secondary);
    h->addStretch(1);
    // The stage is read at the moment of the click, so one connection serves the whole run and
    // never needs rewiring. The Executing case does nothing, which keeps a second run from
    // starting even if a click gets through.
    connect(m_primary, &QPushButton::clicked, this, [this] {
        switch (m_model->stage()) {
        case SettlementRunModel::Stage::Configuring:
            m_model->preview();
            break;
        case SettlementRunModel::Stage::Previewed:
            m_model->execute();
            break;
        case SettlementRunModel::Stage::Results:
            exportReport();
            break;
        case SettlementRunModel::Stage::Executing:
            break;
        }
    });
    // Only Previewed has a step to go back to. In the other stages the button asks for the dialog
    // to be closed instead of calling setOpen(false) itself.
    connect(m_secondary, &QPushButton::clicked, this, [this] {
        if (m_model->stage() == SettlementRunModel::Stage::Previewed)
            m_model->backToConfig();
        else
            requestClose();
    });
    return footer;
}

// Redraws from the model alone and keeps no state between calls, so it can run after any change
// and as often as needed.
void SettlementRunWindow::refresh()
{
    using Stage = SettlementRunModel::Stage;
    const Stage stage = m_model->stage();
    // Results touches only the footer and returns, since the fields, steps and preview below
    // belong to the configuration page that showResults() replaces. It also leaves m_error alone,
    // so a failed export stays readable after a redraw.
    if (stage == Stage::Results) {
        m_primary->setText(m_model->exporting() ? QStringLiteral("EXPORTING...") : QStringLiteral("Professional CSV"));
        m_primary->setEnabled(!m_model->exporting());
        m_secondary->setText(QStringLiteral("Finish"));
        m_secondary->setEnabled(true);
        m_primary->setBusy(m_model->exporting());
        return;
    }
    // Executing counts as previewed too, so the preview table stays in view during the run and the
    // disabled second button keeps its "Back to Config" text.
    const bool previewed = stage == Stage::Previewed || stage == Stage::Executing;
    const bool executing = stage == Stage::Executing;
    if (executing)
        m_primary->setText(QStringLiteral("EXECUTING..."));
    else if (previewed)
        m_primary->setText(QStringLiteral("Execute Settlement"));
    else
        m_primary->setText(m_model->previewing() ? QStringLiteral("FETCHING...")
                                                 : QStringLiteral("Preview Settlement"));
    // Before a preview at least one client must be chosen: with no client ids the button is off,
    // with one it is on. Once previewed, the ids are not asked for again, and fetching or
    // executing turns it off in either case.
    m_primary->setEnabled(!executing && !m_model->previewing() && (previewed || !m_model->clientIds().isEmpty()));
    m_primary->setBusy(executing || m_model->previewing());
    m_secondary->setText(previewed ? QStringLiteral("Back to Config") : QStringLiteral("Close"));
    m_secondary->setEnabled(!executing);
    m_fromDate->setEnabled(!m_model->fromBeginning());
    m_toDate->setEnabled(!m_model->tilNow());
    m_steps->setCurrent(m_model->step());
    FormRows::showText(m_error, m_model->error());
    QList<KitRow> rows;
    for (const SettlementRunModel::PreviewRow &p : m_model->previewRows())
        rows.append(SettlementCells::previewRow(p));
    m_previewRows->setRows(rows);
    m_preview->setVisible(previewed);
}

// Builds the results page from the records the model holds at this moment; later changes do not
// refill this table.
void SettlementRunWindow::showResults()
{
    setTitle(QStringLiteral("Protocol Results"));
    setDialogWidth(800);
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    QLabel *error = nullptr;
    v->addWidget(FormRows::errorLine(&error, page));
    // From here on errors go to the label on the new page, so this must happen before
    // exportReport() can report a failed save.
    m_error = error;
    m_error->setObjectName(QStringLiteral("runError"));
    auto *table = new DataTable;
    table->setObjectName(QStringLiteral("resultsTable"));
    m_resultRows = new KitTableModel(table);
    m_resultRows->setColumns(SettlementCells::resultColumns());
    table->setModel(m_resultRows);
    QList<KitRow> rows;
    for (const SettlementRecord &r : m_model->results())
        rows.append(SettlementCells::resultRow(r));
    m_resultRows->setRows(rows);
    table->setMinimumHeight(260);
    v->addWidget(table);
    setContent(page);
    // The card exists only from this point, which is enough because exportReport() is reached from
    // the primary button in Results alone.
    m_download = new DownloadCard(this);
    m_download->setObjectName(QStringLiteral("reportDownloadCard"));
    refresh();
}

// The model delivers the CSV through a callback, and the file is written only when that runs. The
// callback uses this window's members, so the window has to be alive at that time.
void SettlementRunWindow::exportReport()
{
    m_model->exportReport([this](const QByteArray &csv) {
        // The file name takes the UTC date, not the local one: at 23:30 on 3 March in a zone five
        // hours behind UTC, the report is dated 4 March.
        const SavedFile saved =
            DownloadsFolder(m_downloadsDir)
                .save(SettlementRunModel::reportFileName(QDateTime::currentDateTimeUtc().date()), csv);
        if (!saved.ok) {
            qCWarning(lcSettlementWindow) << "CSV Export Error:" << saved.error;
            FormRows::showText(m_error, QStringLiteral("Settlement CSV Export Failed"));
            return;
        }
        m_download->showSaved(saved.fileName, DownloadCard::Kind::Csv);
    });
}
