/*
 * Builds the column lists and the matching rows of four settlement tables. Cells are matched to
 * columns by position alone, so each row function must keep the order and number of its column
 * list. Money text comes from amount(), which signedAmount() wraps to add a tone by sign. Row ids
 * are the settlement, trade or client id as text.
 */
#include "app/settlements/settlementcells.h"

#include "model/format.h"

namespace SettlementCells {

namespace {

// Zero counts as a gain: it gets the profit tone and, when `plus` is set, the leading "+". A
// negative value gets no prefix here; its sign is left to amount().
KitCell signedAmount(double v, bool plus)
{
    return KitCell((plus && v >= 0 ? QStringLiteral("+") : QString()) + amount(v),
                   v < 0 ? KitTone::Loss : KitTone::Profit);
}

KitCell withSub(const QString &text, const QString &sub, KitTone tone = KitTone::Default)
{
    KitCell c(text, tone);
    c.subText = sub;
    return c;
}

} // namespace

QString amount(double value)
{
    return Format::inr(value, 2);
}

QList<KitColumn> listColumns()
{
    // These eight columns pair with the eight cells in listRow(); a column added or moved here
    // needs the same change at the same position there.
    return {{QStringLiteral("id"), QStringLiteral("ID"), Qt::AlignLeft, 90, false, KitTone::Accent, true},
            {QStringLiteral("client"), QStringLiteral("Client"), Qt::AlignLeft, 170, true},
            {QStringLiteral("period"), QStringLiteral("Period"), Qt::AlignLeft, 200},
            {QStringLiteral("pnl"), QStringLiteral("Settled PnL"), Qt::AlignRight, 120},
            {QStringLiteral("adjustment"), QStringLiteral("Adjustment"), Qt::AlignRight, 110},
            {QStringLiteral("type"), QStringLiteral("Type"), Qt::AlignHCenter, 100},
            {QStringLiteral("status"), QStringLiteral("Status"), Qt::AlignLeft, 120},
            {QStringLiteral("processed"), QStringLiteral("Processed At"), Qt::AlignLeft, 170}};
}

KitRow listRow(const SettlementRecord &r)
{
    KitRow row;
    row.id = QString::number(r.id);
    const QString client = r.clientUsername.isEmpty() ? QStringLiteral("N/A") : r.clientUsername.toUpper();
    // Passing the missing-value text as the zero text lets the badge test at the end recognise a
    // zero adjustment by comparing with that same text.
    const QString kind = r.adjustmentKind(Format::missing());
    // The tones run opposite to signedAmount(): 500 is "Receivable" in the warning tone, -500 is
    // "Payable" in the profit tone, and 0 is muted.
    const KitTone kindTone = r.adjustmentAmount > 0 ? KitTone::Warning
        : r.adjustmentAmount < 0                    ? KitTone::Profit
                                                    : KitTone::Muted;
    // Cells follow listColumns(). The settled PnL carries a "+" for gains, while the adjustment is
    // a plain amount whose direction is told by the type cell. A missing adjustment is read as 0,
    // so both cases show the muted missing-value text.
    row.cells = {KitCell(r.reference(), KitTone::Accent),
                 withSub(client, QStringLiteral("ID: %1").arg(r.clientId)),
                 withSub(QStringLiteral("%1 → %2").arg(Format::dayMonYear(r.weekStart), Format::dayMonYear(r.weekEnd)),
                         r.periodKind()),
                 signedAmount(r.floatingPnlSettled, true),
                 r.adjustmentAmount != 0 ? KitCell(amount(r.adjustmentAmount))
                                         : KitCell(Format::missing(), KitTone::Muted),
                 KitCell(kind, kindTone),
                 r.completed() ? KitCell(QStringLiteral("✓ ") + r.status, KitTone::Profit)
                               : KitCell(QStringLiteral("◷ ") + r.status, KitTone::Warning),
                 withSub(Format::dayMonYearTime12(r.processedAt),
                         r.processedBy.isEmpty() ? QString() : QStringLiteral("by %1").arg(r.processedBy))};
    // True for "Receivable" and "Payable", false when the type cell holds just the missing-value
    // text.
    row.payload = QVariantMap{{QStringLiteral("badge"), kind != Format::missing()}};
    return row;
}

QList<KitColumn> tradeColumns()
{
    return {{QStringLiteral("symbol"), QStringLiteral("Symbol"), Qt::AlignLeft, 180, true, KitTone::Default, true},
            {QStringLiteral("side"), QStringLiteral("Side"), Qt::AlignLeft, 70},
            {QStringLiteral("qty"), QStringLiteral("Qty"), Qt::AlignRight, 80},
            {QStringLiteral("entry"), QStringLiteral("Entry"), Qt::AlignRight, 110},
            {QStringLiteral("exit"), QStringLiteral("Exit"), Qt::AlignRight, 110},
            {QStringLiteral("pnl"), QStringLiteral("PnL"), Qt::AlignRight, 110}};
}

KitRow tradeRow(const TradeArchiveEntry &t)
{
    KitRow row;
    row.id = QString::number(t.id);
    // Cells follow tradeColumns(). The side's tone marks buy or sell, not a result. A gain in the
    // last cell has no "+", so its tone alone sets it apart from a loss.
    row.cells = {
        KitCell(t.symbol.toUpper()),          KitCell(t.sideText(), t.isBuy() ? KitTone::Profit : KitTone::Loss),
        KitCell(Format::enUs(t.quantity, 0)), KitCell(amount(t.entryPrice)),
        KitCell(amount(t.exitPrice)),         signedAmount(t.realizedPnL, false)};
    return row;
}

QList<KitColumn> previewColumns()
{
    return {{QStringLiteral("client"), QStringLiteral("Client ID"), Qt::AlignLeft, 160, true},
            {QStringLiteral("positions"), QStringLiteral("Open Positions"), Qt::AlignRight, 130},
            {QStringLiteral("pnl"), QStringLiteral("Est. Floating PnL"), Qt::AlignRight, 160}};
}

KitRow previewRow(const SettlementRunModel::PreviewRow &p)
{
    KitRow row;
    // A preview row stands for a client, so the client id serves as the row id, unlike in the list
    // and result rows.
    row.id = QString::number(p.clientId);
    row.cells = {KitCell(QStringLiteral("Client #%1").arg(p.clientId)), KitCell(QString::number(p.positionCount)),
                 signedAmount(p.estimatedPnl, false)};
    return row;
}

QList<KitColumn> resultColumns()
{
    return {{QStringLiteral("account"), QStringLiteral("Account"), Qt::AlignLeft, 200, true, KitTone::Default, true},
            {QStringLiteral("pnl"), QStringLiteral("Settled PnL"), Qt::AlignRight, 150},
            {QStringLiteral("adjustment"), QStringLiteral("Adjustment"), Qt::AlignRight, 150},
            {QStringLiteral("balance"), QStringLiteral("Final Balance"), Qt::AlignRight, 160}};
}

KitRow resultRow(const SettlementRecord &r)
{
    KitRow row;
    row.id = QString::number(r.id);
    // The username keeps its received case here, unlike in listRow(); without one, client id 42
    // reads "Client 42". A zero adjustment is written as an amount, not as the missing-value text.
    row.cells = {KitCell(r.clientUsername.isEmpty() ? QStringLiteral("Client %1").arg(r.clientId) : r.clientUsername),
                 signedAmount(r.floatingPnlSettled, false), signedAmount(r.adjustmentAmount, false),
                 KitCell(amount(r.walletBalanceAfter))};
    return row;
}

} // namespace SettlementCells
