/*
 * Shows one settlement record in a dialog: summary tiles on top, its archived trades below. The
 * tiles are filled once from the record, while the trades come from SettlementTrades, whose
 * changed signal drives refresh(). A stacked widget switches between a status text and the table.
 * The window deletes itself after closing, so callers must not keep a plain pointer to it.
 */
#include "admin/settlements/settlementdetailswindow.h"

#include "app/settlements/settlementcells.h"
#include "app/settlements/settlementtrades.h"
#include "app/table/kittablemodel.h"
#include "ui/kit/datatable.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

SettlementDetailsWindow::SettlementDetailsWindow(QWidget *host, RestClient &rest, const SettlementRecord &record,
                                                 int animationMs)
    : DialogWindow(host, animationMs)
    , m_trades(new SettlementTrades(rest, record.id, this))
{
    setObjectName(QStringLiteral("settlementDetails"));
    setTitle(QStringLiteral("Settlement Details"));
    setSubtitle(QStringLiteral("Record: %1 | Client: %2").arg(record.reference(), record.clientUsername));
    setDialogWidth(900);
    setShowHelp(false);
    setShowCancel(false);
    setOkLabel(QStringLiteral("CLOSE"));
    // The OK button is labelled CLOSE and submits nothing; its signal only closes the dialog.
    connect(this, &DialogWindow::submitted, this, [this] { setOpen(false); });

    auto *content = new QWidget;
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    v->addWidget(buildTiles(record));
    auto *heading = new QLabel(QStringLiteral("Trade Archives Locked in Settlement"));
    heading->setProperty("kitRole", "sectionTitle");
    v->addWidget(heading);
    m_state = new QStackedWidget;
    m_stateText = new QLabel;
    m_stateText->setObjectName(QStringLiteral("tradesState"));
    m_stateText->setAlignment(Qt::AlignCenter);
    m_stateText->setProperty("kitRole", "muted");
    // The order of insertion matters: refresh() selects page 0 for the text and page 1 for the
    // table.
    m_state->addWidget(m_stateText);
    m_table = new DataTable;
    m_table->setObjectName(QStringLiteral("archiveTable"));
    // The table is the model's parent, so both are destroyed together.
    m_rows = new KitTableModel(m_table);
    m_rows->setColumns(SettlementCells::tradeColumns());
    m_table->setModel(m_rows);
    m_state->addWidget(m_table);
    m_state->setMinimumHeight(240);
    v->addWidget(m_state, 1);
    setContent(content);
    connect(m_trades, &SettlementTrades::changed, this, &SettlementDetailsWindow::refresh);
    // deleteLater waits for the event loop, so the window is not destroyed while it is still
    // emitting closed.
    connect(this, &DialogWindow::closed, this, &QObject::deleteLater);
    // Loading starts last, when the signal is connected and the label, table and model that
    // refresh() touches all exist.
    m_trades->load();
}

QWidget *SettlementDetailsWindow::buildTiles(const SettlementRecord &record)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    const QString status = (record.completed() ? QStringLiteral("✓ ") : QStringLiteral("◷ ")) + record.status;
    // Each entry holds caption, value and colour. A settled PnL of exactly zero takes the profit
    // colour, as only values below zero count as a loss.
    const QList<std::tuple<QString, QString, QColor>> tiles{
        {QStringLiteral("Settled PnL"), SettlementCells::amount(record.floatingPnlSettled),
         record.floatingPnlSettled < 0 ? Theme::loss() : Theme::profit()},
        {QStringLiteral("Adjustment"), SettlementCells::amount(record.adjustmentAmount), Theme::text()},
        {QStringLiteral("Type"), record.adjustmentKind(QStringLiteral("Payable")), Theme::text()},
        {QStringLiteral("Status"), status, record.completed() ? Theme::profit() : Theme::warning()}};
    for (const auto &[caption, value, color] : tiles) {
        auto *tile = new QFrame;
        tile->setProperty("kitRole", "card");
        auto *tl = new QVBoxLayout(tile);
        tl->setContentsMargins(12, 8, 12, 10);
        auto *c = new QLabel(caption.toUpper());
        c->setProperty("kitRole", "fieldLabel");
        auto *value_ = new QLabel(value);
        // The object name uses the caption before upper-casing, without spaces: "Settled PnL"
        // becomes tile_SettledPnL. remove() edits in place, hence the copy of the const caption.
        value_->setObjectName(QStringLiteral("tile_") + QString(caption).remove(u' '));
        value_->setFont(Theme::font(16, true));
        value_->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
        tl->addWidget(c);
        tl->addWidget(value_);
        h->addWidget(tile, 1);
        // Appended in display order, which is the order tileTexts() returns the values in, without
        // their captions.
        m_tiles.append(value_);
    }
    return row;
}

QStringList SettlementDetailsWindow::tileTexts() const
{
    QStringList out;
    for (const QLabel *l : m_tiles)
        out.append(l->text());
    return out;
}

void SettlementDetailsWindow::refresh()
{
    const QList<TradeArchiveEntry> &trades = m_trades->trades();
    QList<KitRow> rows;
    for (const TradeArchiveEntry &t : trades)
        rows.append(SettlementCells::tradeRow(t));
    // The model is replaced even when the list is empty, so no old rows stay behind the status
    // text.
    m_rows->setRows(rows);
    if (trades.isEmpty()) {
        // An empty list means either that loading is still under way or that nothing was found,
        // and loading() tells the two apart. Once there are trades the table stays visible, even
        // during another load.
        m_stateText->setText(m_trades->loading() ? QStringLiteral("Fetching trade archives...")
                                                 : QStringLiteral("No detailed trades found"));
        m_state->setCurrentIndex(0);
    } else {
        m_state->setCurrentIndex(1);
    }
}
