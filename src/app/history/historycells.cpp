/*
 * Maps one history item to a row of cells for the screen and to a row of strings for the export.
 * Both paths branch on the item's kind (trade, order or transaction) and share small helpers for
 * side, commission and script name. The screen path formats times and amounts and marks missing
 * values with a dash or an empty cell, while the export passes times on as stored and writes plain
 * figures. columns() belongs to cells() and exportHeader() to exportRow(): each pair must keep the
 * same order and length.
 */
#include "app/history/historycells.h"

#include "app/history/historyjournal.h"
#include "model/format.h"
#include "model/symboldisplayname.h"

namespace HistoryCells {

namespace {

using Kind = HistoryItem::Kind;

QString dash()
{
    return Format::missing();
}

// An absent value is shown as zero; where absence should leave the cell empty, optionalAmount() is
// used instead.
QString amount(std::optional<double> v)
{
    return Format::inr(v.value_or(0.0), 2);
}

/// A price that shows empty when absent or 0.
QString optionalAmount(std::optional<double> v)
{
    return v && *v != 0.0 ? Format::inr(*v, 2) : QString();
}

// The export's counterpart of amount(): two decimals through Format::fixed(), and zero for an
// absent value.
QString plain(std::optional<double> v)
{
    return Format::fixed(v.value_or(0.0), 2);
}

// The export's counterpart of optionalAmount(): absent and 0 both give an empty field.
QString optionalPlain(std::optional<double> v)
{
    return v && *v != 0.0 ? Format::fixed(*v, 2) : QString();
}

// Only the plus has to be added, as a negative figure brings its own minus: 12.5 gives "+12.50",
// -3 gives "-3.00", and zero counts as positive with "+0.00".
QString signedPlain(double v)
{
    return (v >= 0.0 ? QStringLiteral("+") : QString()) + Format::fixed(v, 2);
}

// Treats an absent charge and a charge of 0 alike. Both commission helpers test this before they
// dereference the optional.
bool hasBrokerage(const HistoryItem &item)
{
    return item.brokerage && *item.brokerage != 0.0;
}

// The minus is put in front as text, so a brokerage of 20 shows as a deduction in the loss tone;
// without a charge the cell is a muted "0.00".
KitCell commissionCell(const HistoryItem &item)
{
    if (!hasBrokerage(item))
        return KitCell(QStringLiteral("0.00"), KitTone::Muted);
    return KitCell(QLatin1Char('-') + Format::inr(*item.brokerage, 2), KitTone::Loss);
}

QString commissionPlain(const HistoryItem &item)
{
    return hasBrokerage(item) ? QLatin1Char('-') + Format::fixed(*item.brokerage, 2) : QStringLiteral("0.00");
}

// Whatever sideWord() does not turn into "Buy" gets the loss tone, an empty or unknown side
// included.
KitTone sideTone(const QString &side)
{
    return HistoryJournal::sideWord(side) == QLatin1String("Buy") ? KitTone::Accent : KitTone::Loss;
}

// A market order, or one without a type, shows the side alone; others add the type as stored, such
// as "Buy LIMIT".
QString orderTypeText(const HistoryItem &o)
{
    const QString word = HistoryJournal::sideWord(o.side);
    if (o.type.isEmpty() || o.type.compare(QLatin1String("MARKET"), Qt::CaseInsensitive) == 0)
        return word;
    return word + QLatin1Char(' ') + o.type;
}

// Takes the first reference that is set: the order's own, then the position's, then the parent
// order's. The result can still be empty, and orderCells() then shows a dash.
QString ticketOf(const HistoryItem &o)
{
    if (!o.orderRef.isEmpty())
        return o.orderRef;
    return o.positionId.isEmpty() ? o.parentOrderId : o.positionId;
}

// Transactions have no symbol to show, so a fixed word takes its place. For the other kinds the
// raw symbol goes below the display name as a second line.
KitCell scriptCell(const HistoryItem &item)
{
    if (item.kind == Kind::Transaction)
        return KitCell(item.isWeeklySettlement() ? QStringLiteral("SETTLEMENT") : QStringLiteral("ACCOUNT"));
    KitCell c(symbolDisplayName(item.symbol));
    c.bold = true;
    c.subText = item.symbol;
    return c;
}

KitCell timeCell(const QString &text)
{
    return KitCell(Format::numericDateTime12(text), KitTone::Muted);
}

// Fills the cells of a closed position. Like the two functions after it, it writes by index into a
// list that cells() has already sized, and leaves the script and ID cells alone.
void tradeCells(const HistoryItem &t, QList<KitCell> &c)
{
    // A trade without a close time is listed under its creation time. The duration below gets the
    // close time itself, without this fallback.
    c[TimeColumn] = timeCell(t.closeTime.isEmpty() ? t.createdAt : t.closeTime);
    c[HistColumn] = KitCell(QStringLiteral("Close"));
    c[TypeColumn] = KitCell(HistoryJournal::sideWord(t.side), sideTone(t.side));
    c[AmountColumn] = KitCell(Format::fixed(t.quantity.value_or(0.0), 2));
    c[PriceColumn] = KitCell(amount(t.entryPrice));
    c[SlColumn] = KitCell(optionalAmount(t.sl), KitTone::Loss);
    c[TpColumn] = KitCell(optionalAmount(t.tp), KitTone::Profit);
    c[OpenTimeColumn] = timeCell(t.openTime);
    c[DurationColumn] = KitCell(HistoryJournal::duration(t.openTime, t.closeTime), KitTone::Muted);
    c[ClosePriceColumn] = KitCell(amount(t.exitPrice));
    // A trade's brokerage belongs to the closing side and goes under "Comm."; an order's goes
    // under "Open C." in orderCells(). The other column of the pair shows "0.00".
    c[CommissionColumn] = commissionCell(t);
    c[OpenCommissionColumn] = KitCell(QStringLiteral("0.00"), KitTone::Muted);
    const double pnl = t.realizedPnl.value_or(0.0);
    // The amount is passed twice, as the text to show and as the number behind it; an absent
    // result counts as 0.
    c[PnlColumn] = KitCell::pnl(Format::signedInr(pnl, 2), pnl);
    c[PnlColumn].bold = true;
    c[TicketColumn] = KitCell(t.orderRef.isEmpty() ? dash() : t.orderRef, KitTone::Muted);
    c[CommentColumn] = KitCell(t.description.isEmpty() ? QStringLiteral("Position Closed") : t.description);
}

// Fills the cells of an order. Nothing has been closed yet at this stage, so duration, close price
// and PnL hold dashes.
void orderCells(const HistoryItem &o, QList<KitCell> &c)
{
    // Decides three things together: the "Entry" or "Open" word, whether there is an open time,
    // and the tone of the status in the comment column.
    const bool filled = o.isFilled();
    c[TimeColumn] = timeCell(o.createdAt);
    c[HistColumn] = KitCell(filled ? QStringLiteral("Entry") : QStringLiteral("Open"));
    c[TypeColumn] = KitCell(orderTypeText(o), sideTone(o.side));
    c[AmountColumn] = KitCell(Format::fixed(o.quantity.value_or(0.0), 2));
    c[PriceColumn] = KitCell(optionalAmount(HistoryJournal::orderOpenPrice(o)));
    c[SlColumn] = KitCell(optionalAmount(HistoryJournal::orderStopPrice(o)), KitTone::Loss);
    c[TpColumn] = KitCell(optionalAmount(HistoryJournal::orderTakePrice(o)), KitTone::Profit);
    // A filled order takes its creation time as open time; one that is not filled has none.
    c[OpenTimeColumn] = filled ? timeCell(o.createdAt) : KitCell(dash(), KitTone::Muted);
    c[DurationColumn] = KitCell(dash(), KitTone::Muted);
    c[ClosePriceColumn] = KitCell(dash(), KitTone::Muted);
    c[CommissionColumn] = KitCell(QStringLiteral("0.00"), KitTone::Muted);
    c[OpenCommissionColumn] = commissionCell(o);
    c[PnlColumn] = KitCell(dash(), KitTone::Muted);
    const QString ticket = ticketOf(o);
    c[TicketColumn] = KitCell(ticket.isEmpty() ? dash() : ticket, KitTone::Muted);
    c[CommentColumn] = KitCell(HistoryJournal::orderStatus(o), filled ? KitTone::Profit : KitTone::Loss);
    c[CommentColumn].bold = true;
}

// Fills the cells of an account booking. The weekly settlement is told apart from other bookings
// because it alone counts as profit or loss.
void ledgerCells(const HistoryItem &l, QList<KitCell> &c)
{
    const bool settlement = l.isWeeklySettlement();
    c[TimeColumn] = timeCell(l.createdAt);
    c[HistColumn] = KitCell(settlement ? QStringLiteral("Entry") : QStringLiteral("Close"));
    c[TypeColumn] = settlement ? KitCell(QStringLiteral("SETTLEMENT"), KitTone::Accent) : KitCell(l.type);
    // This column holds money for a booking, whereas trades and orders put their quantity in it.
    c[AmountColumn] = KitCell(amount(l.amount));
    // These columns have no meaning for a booking; setting them in one loop keeps them alike.
    for (int col : {PriceColumn, SlColumn, TpColumn, OpenTimeColumn, DurationColumn, ClosePriceColumn, TicketColumn})
        c[col] = KitCell(dash(), KitTone::Muted);
    c[CommissionColumn] = KitCell(QStringLiteral("0.00"), KitTone::Muted);
    c[OpenCommissionColumn] = KitCell(QStringLiteral("0.00"), KitTone::Muted);
    // A settlement's amount appears twice, unsigned in style under "Amount/Qty" and as a signed
    // result under "PnL". Other bookings, such as a plain account movement, leave the PnL at
    // "0.00".
    if (settlement) {
        const double v = l.amount.value_or(0.0);
        c[PnlColumn] = KitCell::pnl(Format::signedInr(v, 2), v);
        c[PnlColumn].bold = true;
    } else {
        c[PnlColumn] = KitCell(QStringLiteral("0.00"), KitTone::Muted);
    }
    c[CommentColumn] = KitCell(l.description.isEmpty() ? QStringLiteral("System Entry") : l.description);
}

} // namespace

// The position in this list is the column index, so the order must match the constants that the
// cell functions use as indexes; a new column needs its place in both. The first column has an
// empty title, and an export with headings through TableExport::csv() therefore leaves it out.
QList<KitColumn> columns()
{
    const auto right = Qt::AlignRight;
    const auto left = Qt::AlignLeft;
    return {
        {QStringLiteral("select"), QString(), Qt::AlignHCenter, 32},
        {QStringLiteral("time"), QStringLiteral("Time"), left, 150},
        {QStringLiteral("script"), QStringLiteral("Script"), left, 140},
        {QStringLiteral("id"), QStringLiteral("ID"), left, 80},
        {QStringLiteral("hist"), QStringLiteral("Hist."), left, 50},
        {QStringLiteral("type"), QStringLiteral("Type"), left, 110},
        {QStringLiteral("amount"), QStringLiteral("Amount/Qty"), right, 96},
        {QStringLiteral("price"), QStringLiteral("Price"), right, 90},
        {QStringLiteral("sl"), QStringLiteral("SL"), right, 90},
        {QStringLiteral("tp"), QStringLiteral("TP"), right, 90},
        {QStringLiteral("openTime"), QStringLiteral("Open Time"), left, 150},
        {QStringLiteral("duration"), QStringLiteral("Duration"), left, 80},
        {QStringLiteral("closePrice"), QStringLiteral("Close Price"), right, 90},
        {QStringLiteral("commission"), QStringLiteral("Comm."), right, 80},
        {QStringLiteral("openCommission"), QStringLiteral("Open C."), right, 60},
        {QStringLiteral("pnl"), QStringLiteral("PnL"), right, 90},
        {QStringLiteral("ticket"), QStringLiteral("Ticket"), left, 80},
        {QStringLiteral("comment"), QStringLiteral("Comment"), left, 180, true},
    };
}

QList<KitCell> cells(const HistoryItem &item)
{
    // Created at full length with default cells, because the functions below assign by index and
    // do not append. The select cell keeps its default.
    QList<KitCell> c(ColumnCount);
    c[ScriptColumn] = scriptCell(item);
    c[IdColumn] = KitCell(QLatin1Char('#') + QString::number(item.id), KitTone::Muted);
    switch (item.kind) {
    case Kind::Trade:
        tradeCells(item, c);
        break;
    case Kind::Order:
        orderCells(item, c);
        break;
    case Kind::Transaction:
        ledgerCells(item, c);
        break;
    }
    return c;
}

// Has 17 titles, one fewer than the screen because the select column is missing. Each return in
// exportRow() must supply 17 fields in this order, since nothing here checks the lengths.
QStringList exportHeader()
{
    return {QStringLiteral("Time"),        QStringLiteral("Script"),   QStringLiteral("ID"),
            QStringLiteral("History"),     QStringLiteral("Type"),     QStringLiteral("Amount/Qty"),
            QStringLiteral("Open Price"),  QStringLiteral("SL"),       QStringLiteral("TP"),
            QStringLiteral("Open Time"),   QStringLiteral("Duration"), QStringLiteral("Close Price"),
            QStringLiteral("Commissions"), QStringLiteral("Open C"),   QStringLiteral("PnL"),
            QStringLiteral("Open Tkt"),    QStringLiteral("Comment")};
}

// Builds the row separately from cells(), and the two differ on purpose of format: fields without
// a value are empty where the screen shows a dash, and times keep their stored form. A change to
// one of them does not reach the other.
QStringList exportRow(const HistoryItem &item)
{
    const QString id = QLatin1Char('#') + QString::number(item.id);
    switch (item.kind) {
    case Kind::Trade:
        // Stop loss and target go through plain() here, so a trade without them exports "0.00",
        // while the screen leaves those cells empty.
        return {item.closeTime.isEmpty() ? item.createdAt : item.closeTime,
                symbolDisplayName(item.symbol),
                id,
                QStringLiteral("Close"),
                QStringLiteral("Position"),
                plain(item.quantity),
                plain(item.entryPrice),
                plain(item.sl),
                plain(item.tp),
                item.openTime,
                HistoryJournal::duration(item.openTime, item.closeTime),
                plain(item.exitPrice),
                commissionPlain(item),
                QStringLiteral("0.00"),
                signedPlain(item.realizedPnl.value_or(0.0)),
                item.orderRef,
                item.description.isEmpty() ? QStringLiteral("Position Closed") : item.description};
    case Kind::Order: {
        const bool filled = item.isFilled();
        // Passes false as the second argument, where orderCells() relies on the default, so the
        // two calls need not give the same price. A result of 0 is exported as an empty field.
        const double open = HistoryJournal::orderOpenPrice(item, false);
        // The ticket field falls back from the order reference to the position only; unlike
        // ticketOf(), it does not go on to the parent order.
        return {item.createdAt,
                symbolDisplayName(item.symbol),
                id,
                filled ? QStringLiteral("Entry") : QStringLiteral("Open"),
                orderTypeText(item),
                plain(item.quantity),
                open != 0.0 ? Format::fixed(open, 2) : QString(),
                optionalPlain(HistoryJournal::orderStopPrice(item)),
                optionalPlain(HistoryJournal::orderTakePrice(item)),
                filled ? item.createdAt : QString(),
                QString(),
                QString(),
                QStringLiteral("0.00"),
                commissionPlain(item),
                QString(),
                item.orderRef.isEmpty() ? item.positionId : item.orderRef,
                item.status.trimmed().toUpper()};
    }
    // Leaves the switch for the shared return below, so the function has a result on each path.
    case Kind::Transaction:
        break;
    }
    const bool settlement = item.isWeeklySettlement();
    // The type is exported as stored, also for a settlement, which the screen shows under a fixed
    // word. The settlement's PnL goes through plain() and so has no plus sign, unlike a trade's.
    return {item.createdAt,
            settlement ? QStringLiteral("SETTLEMENT") : QStringLiteral("ACCOUNT"),
            id,
            settlement ? QStringLiteral("Entry") : QStringLiteral("Trans."),
            item.type,
            plain(item.amount),
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            QStringLiteral("0.00"),
            QStringLiteral("0.00"),
            settlement ? plain(item.amount) : QStringLiteral("0.00"),
            QString(),
            item.description.isEmpty() ? QStringLiteral("System Entry") : item.description};
}

} // namespace HistoryCells
