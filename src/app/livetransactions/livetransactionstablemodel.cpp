/*
 * Turns activity events into table rows, newest on top and marked with a flash. rowFor() builds
 * the cells and the payload of one event; showEvents() uses it to replace all the rows and
 * addNewest() to insert a single one. Rows are addressed by an id made from the event's serial
 * when their flash is cleared or they are removed, so events shown together need distinct serials.
 */
#include "app/livetransactions/livetransactionstablemodel.h"

#include "model/format.h"
#include "model/symboldisplayname.h"

#include <QVariantMap>

LiveTransactionsTableModel::LiveTransactionsTableModel(QObject *parent)
    : KitTableModel(parent)
{
    // The order here must match both the Column enum, by which data() finds the comment cell, and
    // the order of row.cells in rowFor().
    setColumns({
        {QStringLiteral("time"), QStringLiteral("Time"), Qt::AlignLeft, 80},
        {QStringLiteral("type"), QStringLiteral("Type"), Qt::AlignLeft, 96},
        {QStringLiteral("account"), QStringLiteral("Account"), Qt::AlignLeft, 130, false, KitTone::Default, true},
        {QStringLiteral("symbol"), QStringLiteral("Symbol"), Qt::AlignLeft, 190},
        {QStringLiteral("details"), QStringLiteral("Action Details"), Qt::AlignLeft, 150},
        {QStringLiteral("createdBy"), QStringLiteral("Created By"), Qt::AlignLeft, 100},
        {QStringLiteral("comment"), QStringLiteral("Comment"), Qt::AlignLeft, 200, true, KitTone::Muted},
    });
}

KitRow LiveTransactionsTableModel::rowFor(const LiveActivityEvent &e)
{
    KitRow row;
    row.id = rowIdOf(e);
    const QString missing = Format::missing();
    KitCell time(e.timeText(), KitTone::Muted);
    KitCell type(LiveActivityEvent::badgeLabel(e.type));
    KitCell account(e.clientName.isEmpty() ? missing : e.clientName);
    account.bold = !e.clientName.isEmpty();
    if (!e.clientId.isEmpty())
        account.subText = QStringLiteral("#") + e.clientId;
    // An event that is not a trade shows the missing mark even if its message carries a symbol,
    // and the side in its payload is then blank as well.
    const bool withSymbol = e.isTrade() && !e.symbol.isEmpty();
    KitCell symbol(withSymbol ? symbolDisplayName(e.symbol) : missing);
    if (withSymbol)
        symbol.subText = e.symbol;
    const QString createdBy = e.createdBy();
    KitCell by(createdBy, e.actorName ? KitTone::Default : KitTone::Muted);
    KitCell comment(e.description.isEmpty() ? missing : e.description, KitTone::Muted);
    row.cells = {time, type, account, symbol, KitCell(e.actionDetails()), by, comment};
    // The payload keeps the raw description: when it is empty the cell shows the missing mark, but
    // the tooltip read from here stays empty.
    row.payload = QVariantMap{
        {QStringLiteral("hue"), int(LiveActivityEvent::badgeHue(e.type))},
        {QStringLiteral("side"), withSymbol ? e.side : QString()},
        {QStringLiteral("comment"), e.description},
    };
    return row;
}

void LiveTransactionsTableModel::showEvents(const QList<LiveActivityEvent> &events)
{
    QList<KitRow> rows;
    rows.reserve(events.size());
    for (const LiveActivityEvent &e : events)
        rows.append(rowFor(e));
    if (!rows.isEmpty())
        rows.first().flash = 1;
    setRows(rows);
}

void LiveTransactionsTableModel::addNewest(const LiveActivityEvent &event, int keepRows)
{
    // The old top row loses its flash while it is still row 0; after the insertion that index
    // belongs to the new row.
    if (dataRowCount() > 0)
        setRowFlash(rowId(0), 0);
    KitRow row = rowFor(event);
    row.flash = 1; // the newest row stands out in light green
    insertRow(0, row);
    if (keepRows >= 0)
        trimTo(keepRows);
}

void LiveTransactionsTableModel::trimTo(int rows)
{
    // Rows go from the bottom, where the oldest are: trimTo(2) on 5 rows removes 3. qMax() turns a
    // negative count into 0; without it an empty table would still satisfy the condition (0 > -1)
    // and the loop would ask for row -1.
    while (dataRowCount() > qMax(0, rows))
        removeRowById(rowId(dataRowCount() - 1));
}

QVariant LiveTransactionsTableModel::data(const QModelIndex &index, int role) const
{
    // Rows at or past dataRowCount() are left to the base class, so rowAt() is reached only for
    // data rows.
    if (role == Qt::ToolTipRole && index.isValid() && index.column() == CommentColumn && index.row() < dataRowCount())
        return rowAt(index.row()).payload.toMap().value(QStringLiteral("comment"));
    return KitTableModel::data(index, role);
}
