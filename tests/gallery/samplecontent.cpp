/*
 * Builds panels, forms, menus and a control sheet from the kit's blocks and fills them with fixed
 * figures. The three panel builders follow one path: they set up a frame, describe the columns in
 * a table model, turn plain string tables into rows, hand the model to a table and place that in
 * the frame above a footer. Cells carry no column key, so their order in a row has to match the
 * order of the columns. No state is kept between calls; each call makes new objects. The forms,
 * the control sheet and the header bar come back without a parent, so the caller has to place
 * them.
 */
#include "samplecontent.h"

#include "app/table/kittablemodel.h"
#include "ui/kit/choicecard.h"
#include "ui/kit/datatable.h"
#include "ui/kit/formrows.h"
#include "ui/kit/icons.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/searchfield.h"
#include "ui/kit/severitybadge.h"
#include "ui/kit/tabstrip.h"
#include "ui/kit/theme.h"
#include "ui/kit/toggleswitch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The text itself is upper-cased here, so callers pass ordinary spelling. The role is set at
// creation because a style sheet that selects on a dynamic property reads it when the widget is
// polished; a later change would need a new polish to show.
QLabel *fieldLabel(const QString &text)
{
    auto *l = new QLabel(text.toUpper());
    l->setProperty("kitRole", "fieldLabel");
    return l;
}

QLabel *footerText(const QString &text)
{
    return new QLabel(text);
}

// The stretch between the two lists pushes the first to the left edge and the second to the right.
// An empty list just leaves its side blank.
QWidget *footerRow(const QStringList &left, const QStringList &right)
{
    auto *w = new QWidget;
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(18);
    for (const QString &t : left)
        l->addWidget(footerText(t));
    l->addStretch(1);
    for (const QString &t : right)
        l->addWidget(footerText(t));
    return w;
}

/// The small LIVE / OFFLINE badge of the quote board.
class FeedBadge : public QWidget
{
public:
    explicit FeedBadge(bool live)
        : m_live(live)
    {
        // The painting below uses fixed offsets, so the size is fixed too: the text starts at x =
        // 17, which leaves 35 pixels for the longer word, OFFLINE. A longer text or a larger font
        // needs a wider badge.
        setFixedSize(52, 20);
    }

protected:
    // Draws in three layers, frame, dot and text, each with its own pen and brush. The painter
    // keeps its state from one step to the next, so the order of the setPen and setBrush calls
    // matters.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = m_live ? Theme::profit() : Theme::loss();
        p.setPen(QPen(m_live ? QColor(0xa8, 0xdc, 0xb9) : QColor(0xf0, 0xb0, 0xb0), 1));
        p.setBrush(m_live ? Theme::profitSoft() : Theme::lossSoft());
        // A one-pixel line is centred on its path. Moving the 52x20 rectangle in by half a pixel,
        // to 0.5 through 51.5 across, puts the line on whole pixels and keeps it from being cut
        // off at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        // Without this the dot would get the pale frame colour as an outline. The pen is set again
        // before the text, which would not be drawn with no pen.
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // With a radius of 3 around x = 10 the dot covers 7 to 13, four pixels short of the text.
        // Dividing by 2.0 keeps the centre exact for an odd height as well.
        p.drawEllipse(QPointF(10, height() / 2.0), 3, 3);
        p.setPen(c);
        p.setFont(Theme::font(Theme::smallFontPx, true));
        p.drawText(rect().adjusted(17, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   m_live ? QStringLiteral("LIVE") : QStringLiteral("OFFLINE"));
    }

private:
    bool m_live;
};

// One row of the quote table, with the figures already formatted as text. The table fills the
// members by position, so moving or adding one in the middle shifts the values of all rows. The
// strings must not be null, since the row builder looks at the first character of the expiry; an
// empty string stands for no expiry.
struct Quote
{
    const char *name, *raw, *expiry, *bid, *ask, *ltp, *chg, *open, *prev, *high, *low, *time, *spread;
    int flash;
};

} // namespace

namespace SampleContent {

PanelFrame *marketWatch(QWidget *parent)
{
    auto *panel = new PanelFrame(parent);
    panel->setObjectName(QStringLiteral("marketWatchPanel"));
    panel->setTitle(QStringLiteral("Market Watch"));
    panel->setSubtitle(QStringLiteral("Real-time Financial Instruments Monitor"));
    panel->setMaximizable(true);
    auto *search = new SearchField;
    search->setPlaceholderText(QStringLiteral("SEARCH SYMBOL..."));
    search->setFixedWidth(180);
    panel->addAction(search);
    panel->addAction(new FeedBadge(true));
    panel->addActionButton(QStringLiteral("Sync Watchlist"), Icons::Name::Refresh);

    // The model gets the panel as its parent and not the table, which is created only after the
    // rows are ready.
    auto *model = new KitTableModel(panel);
    // These twelve columns set the order for the cells built in the loop below. A column added,
    // removed or moved here needs the same change in that cell list, or values end up under the
    // wrong heading.
    model->setColumns({
        {QStringLiteral("symbol"), QStringLiteral("Script"), Qt::AlignLeft, 150},
        {QStringLiteral("expiry"), QStringLiteral("Expiry"), Qt::AlignLeft, 90},
        {QStringLiteral("bid"), QStringLiteral("Bid"), Qt::AlignRight, 84, false, KitTone::Profit},
        {QStringLiteral("ask"), QStringLiteral("Ask"), Qt::AlignRight, 84, false, KitTone::Loss},
        {QStringLiteral("ltp"), QStringLiteral("LTP"), Qt::AlignRight, 90, false, KitTone::Default, true},
        {QStringLiteral("chgCombined"), QStringLiteral("CHG (%)"), Qt::AlignRight, 128},
        {QStringLiteral("open"), QStringLiteral("Open"), Qt::AlignRight, 84},
        {QStringLiteral("prevClose"), QStringLiteral("Prev Close"), Qt::AlignRight, 88},
        {QStringLiteral("high"), QStringLiteral("High"), Qt::AlignRight, 84},
        {QStringLiteral("low"), QStringLiteral("Low"), Qt::AlignRight, 84},
        {QStringLiteral("time"), QStringLiteral("Time"), Qt::AlignRight, 76},
        {QStringLiteral("spread"), QStringLiteral("Spread"), Qt::AlignRight, 70, true},
    });
    // Together the rows cover a rise, a fall, no change, a missing expiry, missing bid and ask
    // prices, and a flash in both directions. The change text has its sign only at the front and
    // the percentage is unsigned: 25,113.55 against a previous close of 25,027.25 gives "+86.30
    // (0.34%)".
    const Quote quotes[] = {
        {"NIFTY SEP FUT", "NIFTY25SEPFUT", "30-Sep-2025", "25,112.40", "25,114.10", "25,113.55", "+86.30 (0.34%)",
         "25,041.00", "25,027.25", "25,139.90", "25,018.15", "14:32:07", "1.70", 1},
        {"BANKNIFTY SEP FUT", "BANKNIFTY25SEPFUT", "30-Sep-2025", "54,806.20", "54,811.00", "54,808.75",
         "-142.60 (0.26%)", "54,990.00", "54,951.35", "55,012.40", "54,712.80", "14:32:07", "4.80", -1},
        {"RELIANCE", "RELIANCE", "", "1,394.10", "1,394.30", "1,394.20", "+12.45 (0.90%)", "1,383.00", "1,381.75",
         "1,398.60", "1,379.10", "14:32:06", "0.20", 0},
        {"HDFCBANK", "HDFCBANK", "", "964.85", "965.00", "964.90", "-3.15 (0.33%)", "968.40", "968.05", "970.10",
         "962.30", "14:32:05", "0.15", 0},
        {"INFY", "INFY", "", "1,512.60", "1,512.90", "1,512.75", "+0.00 (0.00%)", "1,509.20", "1,512.75", "1,519.95",
         "1,503.40", "14:32:06", "0.30", 0},
        {"GOLD OCT FUT", "GOLD25OCTFUT", "03-Oct-2025", "1,09,842.00", "1,09,861.00", "1,09,850.00", "+612.00 (0.56%)",
         "1,09,301.00", "1,09,238.00", "1,09,990.00", "1,09,120.00", "14:32:04", "19.00", 0},
        {"CRUDEOIL SEP FUT", "CRUDEOIL25SEPFUT", "19-Sep-2025", "5,571.00", "5,573.00", "5,572.00", "-48.00 (0.85%)",
         "5,618.00", "5,620.00", "5,634.00", "5,560.00", "14:32:07", "2.00", 0},
        {"NIFTY 25000 CE", "NIFTY2591625000CE", "16-Sep-2025", "182.35", "182.90", "182.60", "+21.85 (13.59%)",
         "158.00", "160.75", "191.20", "149.05", "14:32:07", "0.55", 0},
        {"TATAMOTORS", "TATAMOTORS", "", "—", "—", "712.40", "+4.10 (0.58%)", "709.00", "708.30", "715.80", "706.25",
         "14:31:58", "—", 0},
        {"USDINR SEP FUT", "USDINR25SEPFUT", "26-Sep-2025", "88.1225", "88.1300", "88.1275", "+0.04 (0.05%)", "88.0900",
         "88.0850", "88.1525", "88.0700", "14:32:03", "0.01", 0},
        {"SBIN", "SBIN", "", "818.60", "818.75", "818.70", "-1.95 (0.24%)", "821.00", "820.65", "823.40", "816.10",
         "14:32:06", "0.15", 0},
        {"BANKNIFTY 54500 PE", "BANKNIFTY25SEP54500PE", "30-Sep-2025", "311.40", "312.60", "312.00", "-38.25 (10.92%)",
         "355.00", "350.25", "362.10", "298.70", "14:32:07", "1.20", 0},
    };
    QList<KitRow> rows;
    for (const Quote &q : quotes) {
        KitRow r;
        // The raw symbols are plain ASCII, so Latin-1 is enough for the id. Texts that can hold a
        // dash or a rupee sign have to go through UTF-8, because Latin-1 would turn each such sign
        // into three characters.
        r.id = QString::fromLatin1(q.raw);
        KitCell script(QString::fromUtf8(q.name));
        script.subText = QString::fromUtf8(q.raw);
        script.bold = true;
        const QString chg = QString::fromUtf8(q.chg);
        // The sign of flash picks the tone of the LTP cell: 1 gives Profit, -1 gives Loss and 0
        // leaves the default. The same number is also put on the row further down, so cell and row
        // agree on the direction.
        const KitTone ltpTone = q.flash > 0 ? KitTone::Profit : q.flash < 0 ? KitTone::Loss : KitTone::Default;
        // An empty expiry, as for RELIANCE, has the terminating zero as its first character, so
        // the cell shows a muted dash instead of a blank. The change cell goes by its leading
        // character: "-3.15 (0.33%)" becomes Loss, and what does not start with a minus, "+0.00"
        // included, becomes Profit.
        r.cells = {script,
                   KitCell(*q.expiry ? QString::fromUtf8(q.expiry) : QStringLiteral("—"),
                           *q.expiry ? KitTone::Default : KitTone::Muted),
                   KitCell(q.bid, KitTone::Default),
                   KitCell(q.ask),
                   KitCell(q.ltp, ltpTone),
                   KitCell(chg, chg.startsWith(QLatin1Char('-')) ? KitTone::Loss : KitTone::Profit),
                   KitCell(q.open),
                   KitCell(q.prev),
                   KitCell(q.high),
                   KitCell(q.low),
                   KitCell(q.time, KitTone::Muted),
                   KitCell(q.spread, KitTone::Muted)};
        r.flash = q.flash;
        rows.append(r);
    }
    model->setRows(rows);

    auto *table = new DataTable;
    table->setObjectName(QStringLiteral("marketWatchTable"));
    table->setUniformRowHeight(34);
    table->setModel(model);
    table->setEmptyMessage(QStringLiteral("Your Watchlist is Empty"));
    QObject::connect(table, &DataTable::rowClicked, table, [](const QString &) {});
    panel->setContent(table);
    // The count and the time are fixed texts that match the table above: twelve quotes, the latest
    // stamped 14:32:07. They do not follow the model, so a changed quote list needs a new footer
    // text.
    panel->setFooter(footerRow({QStringLiteral("Symbols: 12"), QStringLiteral("Last Sync: 14:32:07")},
                               {QStringLiteral("L: Click to Trade"), QStringLiteral("R: Context Menu")}));
    return panel;
}

// Shows a table with a selected row, a detail line under it and a row of totals. The sample
// figures hang together: the first position gains 25,113.55 - 25,031.20 = 82.35 on 75 units, which
// is the 6,176.25 shown. Change a price or a quantity and the P&L, the totals and the footer text
// have to follow.
PanelFrame *positions(QWidget *parent)
{
    auto *panel = new PanelFrame(parent);
    panel->setObjectName(QStringLiteral("positionsPanel"));
    panel->setTitle(QStringLiteral("Positions"));
    panel->setSubtitle(QStringLiteral("Open positions of RAHUL MEHTA (C10482) · live profit and loss"));
    panel->setMaximizable(true);
    // The number in the tab is part of its text and matches the five rows below; nothing computes
    // it.
    panel->setTabs({{QStringLiteral("open"), QStringLiteral("Open (5)")},
                    {QStringLiteral("closed"), QStringLiteral("Closed")},
                    {QStringLiteral("all"), QStringLiteral("All")}});
    panel->setActiveTab(QStringLiteral("open"));
    panel->setShowSearch(true);
    auto *closeAll = panel->addActionButton(QStringLiteral("Close All"), Icons::Name::Close);
    closeAll->setVariant(KitButton::Variant::Danger);
    closeAll->setIconName(Icons::Name::Close);
    panel->addActionButton(QStringLiteral("Export"), Icons::Name::Download);

    auto *model = new KitTableModel(panel);
    model->setColumns({
        {QStringLiteral("symbol"), QStringLiteral("Symbol"), Qt::AlignLeft, 170},
        {QStringLiteral("side"), QStringLiteral("Side"), Qt::AlignHCenter, 60},
        {QStringLiteral("qty"), QStringLiteral("Qty"), Qt::AlignRight, 70},
        {QStringLiteral("avg"), QStringLiteral("Avg Price"), Qt::AlignRight, 96},
        {QStringLiteral("ltp"), QStringLiteral("LTP"), Qt::AlignRight, 96},
        {QStringLiteral("pnl"), QStringLiteral("P&L"), Qt::AlignRight, 110},
        {QStringLiteral("margin"), QStringLiteral("Margin"), Qt::AlignRight, 110},
        {QStringLiteral("opened"), QStringLiteral("Opened"), Qt::AlignLeft, 140, true},
    });
    // Builds one position with its eight cells in column order. The P&L comes in twice, as the
    // text to show and as a number, and nothing here checks one against the other, so the caller
    // must keep them in step: "-₹1,706.25" goes with -1706.25. For a short position the gain is
    // average price minus LTP: (54,760.00 - 54,808.75) x 35 = -1,706.25.
    auto row = [](const char *id, const char *sym, bool buy, const char *qty, const char *avg, const char *ltp,
                  const char *pnl, double pnlValue, const char *margin, const char *opened) {
        KitRow r;
        r.id = QString::fromLatin1(id);
        r.cells = {KitCell(sym),    KitCell(buy ? "BUY" : "SELL", buy ? KitTone::Profit : KitTone::Loss),
                   KitCell(qty),    KitCell(avg),
                   KitCell(ltp),    KitCell::pnl(QString::fromUtf8(pnl), pnlValue),
                   KitCell(margin), KitCell(opened, KitTone::Muted)};
        // Indexes 1 and 5 are the Side and P&L cells. They have to move along if the column order
        // changes.
        r.cells[1].bold = true;
        r.cells[5].bold = true;
        return r;
    };
    QList<KitRow> rows = {
        row("p1", "NIFTY SEP FUT", true, "75", "25,031.20", "25,113.55", "+₹6,176.25", 6176.25, "₹1,42,310.00",
            "12-Sep-2025 09:21 am"),
        row("p2", "BANKNIFTY SEP FUT", false, "35", "54,760.00", "54,808.75", "-₹1,706.25", -1706.25, "₹1,18,920.00",
            "12-Sep-2025 10:02 am"),
        row("p3", "RELIANCE", true, "500", "1,381.90", "1,394.20", "+₹6,150.00", 6150.0, "₹1,38,190.00",
            "11-Sep-2025 02:47 pm"),
        row("p4", "NIFTY 25000 CE", true, "150", "171.40", "182.60", "+₹1,680.00", 1680.0, "₹25,710.00",
            "12-Sep-2025 11:15 am"),
        row("p5", "CRUDEOIL SEP FUT", false, "100", "5,572.00", "5,572.00", "+₹0.00", 0.0, "₹56,410.00",
            "12-Sep-2025 12:30 pm"),
    };
    rows[0].style = KitRowStyle::Selected;
    // A detail line has text that spans the row and no cells. It hangs on the first position as a
    // sub-row, so it is not a position of its own and the count of five stays right.
    KitRow detail;
    detail.spanText = QStringLiteral("Order #48213 · filled 75 @ 25,031.20 · stop loss 24,880.00 · target 25,400.00");
    rows[0].subRows = {detail};
    model->setRows(rows);
    KitRow total;
    // The empty braces hold the places of columns without a total, so that the later cells stay
    // under their headings. Quantity is 75 + 35 + 500 + 150 + 100 = 860, and the P&L is 6,176.25 -
    // 1,706.25 + 6,150.00 + 1,680.00 = 12,300.00.
    total.cells = {KitCell("TOTAL (5)"),    {}, KitCell("860"), {}, {}, KitCell::pnl(QStringLiteral("+₹12,300.00"), 1),
                   KitCell("₹3,81,540.00"), {}};
    model->setFooterRow(total);

    auto *table = new DataTable;
    table->setObjectName(QStringLiteral("positionsTable"));
    table->setModel(model);
    QObject::connect(table, &DataTable::rowDoubleClicked, table, [](const QString &) {});
    panel->setContent(table);
    panel->setFooter(footerRow({QStringLiteral("Positions: 5"), QStringLiteral("Net P&L: +₹12,300.00")},
                               {QStringLiteral("Double-click: Modify"), QStringLiteral("R: Close Position")}));
    return panel;
}

// The two flags are independent, so one builder gives all four states of a table: filled, empty,
// loading with nothing to show yet, and loading again over rows that are already there.
PanelFrame *orders(QWidget *parent, bool loading, bool empty)
{
    auto *panel = new PanelFrame(parent);
    panel->setTitle(QStringLiteral("Orders"));
    // The subtitle names the state on show. For example, loading true and empty false gives
    // "Loading again, rows stay shown".
    panel->setSubtitle(empty ? (loading ? QStringLiteral("Loading, no rows yet") : QStringLiteral("Empty"))
                             : (loading ? QStringLiteral("Loading again, rows stay shown") : QStringLiteral("Filled")));
    panel->setMaximizable(true);
    panel->setTabs({{QStringLiteral("pending"), QStringLiteral("Pending")},
                    {QStringLiteral("executed"), QStringLiteral("Executed")}});
    panel->setActiveTab(QStringLiteral("pending"));
    panel->setShowSearch(true);
    auto *model = new KitTableModel(panel);
    model->setColumns({
        {QStringLiteral("time"), QStringLiteral("Time"), Qt::AlignLeft, 62},
        {QStringLiteral("symbol"), QStringLiteral("Symbol"), Qt::AlignLeft, 118},
        {QStringLiteral("side"), QStringLiteral("Side"), Qt::AlignHCenter, 44},
        {QStringLiteral("qty"), QStringLiteral("Qty"), Qt::AlignRight, 42},
        {QStringLiteral("price"), QStringLiteral("Price"), Qt::AlignRight, 78},
        {QStringLiteral("status"), QStringLiteral("Status"), Qt::AlignLeft, 80, true},
    });
    // An empty table still has its columns; it merely gets no rows. That leaves the loading state
    // or the empty message below to fill the space.
    if (!empty) {
        struct O
        {
            const char *t, *s;
            bool buy;
            const char *q, *p, *st;
            KitTone tone;
        };
        // The tone stands beside each status text and is not worked out from it, so a new status
        // needs its tone chosen here. A sell order that was filled therefore has a Loss tone on
        // its side and a Profit tone on its status.
        const O os[] = {
            {"14:31:02", "RELIANCE", true, "500", "1,380.000", "FILLED", KitTone::Profit},
            {"14:22:47", "NIFTY SEP FUT", true, "75", "25,010.500", "PENDING", KitTone::Warning},
            {"13:58:10", "SBIN", false, "200", "822.450", "CANCELLED", KitTone::Muted},
            {"13:40:33", "INFY", true, "100", "1,505.000", "REJECTED", KitTone::Loss},
            {"12:30:18", "CRUDEOIL SEP FUT", false, "100", "5,572.000", "FILLED", KitTone::Profit},
            {"11:15:41", "NIFTY 25000 CE", true, "150", "171.400", "FILLED", KitTone::Profit},
            {"10:02:09", "BANKNIFTY SEP FUT", false, "35", "54,760.000", "FILLED", KitTone::Profit},
        };
        QList<KitRow> rows;
        for (const O &o : os) {
            KitRow r;
            r.cells = {KitCell(o.t, KitTone::Muted),
                       KitCell(o.s),
                       KitCell(o.buy ? "BUY" : "SELL", o.buy ? KitTone::Profit : KitTone::Loss),
                       KitCell(o.q),
                       KitCell(o.p),
                       KitCell(o.st, o.tone)};
            // Side and Status are at 2 and 5 here, since this table begins with the time; in the
            // positions table Side is at 1.
            r.cells[2].bold = true;
            r.cells[5].bold = true;
            rows.append(r);
        }
        model->setRows(rows);
    }
    auto *table = new DataTable;
    table->setModel(model);
    table->setLoading(loading);
    table->setEmptyMessage(QStringLiteral("No orders for this period"));
    panel->setContent(table);
    // The 7 repeats the length of the order list above and has to change with it.
    panel->setFooter(footerRow({QStringLiteral("Orders: %1").arg(empty ? 0 : 7)}, {QStringLiteral("Refresh: 5 s")}));
    return panel;
}

// Lays out pairs of a label row and a field row in two columns, with a spacer row after each pair:
// rows 0 and 1 for the first pair, 3 and 4 for the second, 6 and 7 for the third. A new pair in
// the middle means renumbering what follows.
QWidget *orderForm()
{
    auto *w = new QWidget;
    auto *g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(12);
    g->setVerticalSpacing(4);
    auto *symbol = new QLineEdit(QStringLiteral("NIFTY25SEPFUT"));
    symbol->setObjectName(QStringLiteral("symbolField"));
    auto *exchange = new QComboBox;
    exchange->addItems({QStringLiteral("NFO"), QStringLiteral("NSE"), QStringLiteral("MCX")});
    auto *qty = new QDoubleSpinBox;
    qty->setDecimals(0);
    // A QDoubleSpinBox starts with a maximum of 99.99, and setValue clamps to the current range.
    // The range therefore comes first: 75 would fit anyway, but a sample of 150 would be cut down.
    qty->setRange(0, 100000);
    qty->setValue(75);
    qty->setButtonSymbols(QAbstractSpinBox::NoButtons);
    auto *price = new QLineEdit(QStringLiteral("25,113.55"));
    auto *sl = new QLineEdit;
    sl->setPlaceholderText(QStringLiteral("Optional"));
    auto *target = new QLineEdit;
    target->setPlaceholderText(QStringLiteral("Optional"));
    g->addWidget(fieldLabel(QStringLiteral("Symbol")), 0, 0);
    g->addWidget(fieldLabel(QStringLiteral("Exchange")), 0, 1);
    g->addWidget(symbol, 1, 0);
    g->addWidget(exchange, 1, 1);
    // The general row spacing is just 4 pixels, to keep a label close to its field. The extra 8
    // pixels in a row of their own set one pair apart from the next.
    g->addItem(new QSpacerItem(0, 8), 2, 0);
    g->addWidget(fieldLabel(QStringLiteral("Quantity (lots of 75)")), 3, 0);
    g->addWidget(fieldLabel(QStringLiteral("Price")), 3, 1);
    g->addWidget(qty, 4, 0);
    g->addWidget(price, 4, 1);
    g->addItem(new QSpacerItem(0, 8), 5, 0);
    g->addWidget(fieldLabel(QStringLiteral("Stop Loss")), 6, 0);
    g->addWidget(fieldLabel(QStringLiteral("Target")), 6, 1);
    g->addWidget(sl, 7, 0);
    g->addWidget(target, 7, 1);
    g->addItem(new QSpacerItem(0, 10), 8, 0);
    // Radio buttons with the same parent exclude each other. Giving them a widget of their own
    // keeps Buy and Sell one group, apart from any other radio buttons the form may get. The check
    // box in the same row stays independent.
    auto *sides = new QWidget;
    auto *sl2 = new QHBoxLayout(sides);
    sl2->setContentsMargins(0, 0, 0, 0);
    auto *buy = new QRadioButton(QStringLiteral("Buy"));
    buy->setChecked(true);
    sl2->addWidget(buy);
    sl2->addWidget(new QRadioButton(QStringLiteral("Sell")));
    sl2->addSpacing(16);
    sl2->addWidget(new QCheckBox(QStringLiteral("Intraday")));
    sl2->addStretch(1);
    g->addWidget(sides, 9, 0, 1, 2);
    g->addItem(new QSpacerItem(0, 10), 10, 0);
    auto *hint = new QLabel(QStringLiteral("Required margin ₹1,42,310.00 · Available ₹4,18,702.55"));
    hint->setProperty("kitRole", "hint");
    g->addWidget(hint, 11, 0, 1, 2);
    return w;
}

// Places six fields in two bands of three columns, where a band takes three grid rows: label,
// field and spacer.
QWidget *clientForm()
{
    auto *w = new QWidget;
    auto *g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(12);
    g->setVerticalSpacing(4);
    const char *labels[] = {"Username", "Full Name", "Mobile", "Email", "Trading Policy", "Dealer"};
    const char *values[] = {"C10482", "Rahul Mehta", "98200 12345", "rahul.mehta@example.in", "", ""};
    // The integer division picks the band and the remainder picks the column. For i = 4 the label
    // goes to row 3, column 1, its field to row 4 and the spacer to row 5. The bound of 6 has to
    // match both arrays.
    for (int i = 0; i < 6; ++i) {
        const int r = (i / 3) * 3;
        const int c = i % 3;
        g->addWidget(fieldLabel(QString::fromLatin1(labels[i])), r, c);
        QWidget *field;
        // The last two fields are combo boxes that get their entry here, so their strings in the
        // values array are not used and serve to keep the two arrays the same length.
        if (i >= 4) {
            auto *cb = new QComboBox;
            cb->addItem(i == 4 ? QStringLiteral("Standard Intraday 5x") : QStringLiteral("D-104 · Priya Nair"));
            field = cb;
        } else {
            field = new QLineEdit(QString::fromUtf8(values[i]));
        }
        g->addWidget(field, r + 1, c);
        // This runs for each field, so a band's spacer cell receives three spacers. Items in one
        // grid cell share its space and do not add up, so the gap stays at 8 pixels.
        g->addItem(new QSpacerItem(0, 8), r + 2, 0);
    }
    return w;
}

// The list starts with a line and has two hidden entries in the middle, so it holds more than the
// two items a user should see. Whoever shows it must look at the visible flag and cannot go by the
// length of the list.
QList<ContextMenuEntry> marketWatchMenu()
{
    QList<ContextMenuEntry> m;
    m << ContextMenuEntry::line();
    m << ContextMenuEntry::item(QStringLiteral("New Order"), Icons::Name::Order, [] {});
    ContextMenuEntry chart = ContextMenuEntry::item(QStringLiteral("Chart"), Icons::Name::Chart, [] {});
    // The flag is set before the entry is appended, because the list stores a copy; a change to
    // the local entry afterwards would not reach the menu.
    chart.visible = false;
    m << chart;
    ContextMenuEntry props = ContextMenuEntry::item(QStringLiteral("Properties"), Icons::Name::Properties, [] {});
    props.visible = false;
    m << props;
    m << ContextMenuEntry::item(
        QStringLiteral("Remove Script"), Icons::Name::Trash, [] {}, true);
    return m;
}

// The handlers do nothing. As in the menu above, the extra true at the end is given just to the
// entry that takes something away, here Close Position, and a line sets that entry apart from the
// others.
QList<ContextMenuEntry> positionMenu()
{
    return {
        ContextMenuEntry::item(QStringLiteral("Modify Position"), Icons::Name::Edit, [] {}),
        ContextMenuEntry::item(QStringLiteral("Add Quantity"), Icons::Name::Plus, [] {}),
        ContextMenuEntry::item(QStringLiteral("View Orders"), Icons::Name::Eye, [] {}),
        ContextMenuEntry::item(QStringLiteral("Copy Symbol"), Icons::Name::Copy, [] {}),
        ContextMenuEntry::line(),
        ContextMenuEntry::item(
            QStringLiteral("Close Position"), Icons::Name::Close, [] {}, true),
    };
}

// Stacks titled sections from top to bottom. The two lambdas append to the same vertical layout,
// so the order of their calls is the order on screen, and a section's title has to be added before
// its row.
QWidget *controls()
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(10);

    auto section = [&](const QString &title) {
        auto *l = fieldLabel(title);
        v->addSpacing(4);
        v->addWidget(l);
    };
    // The new row joins the outer layout before it is returned. Widgets added to it later thus
    // become children of the page, which then owns them.
    auto row = [&] {
        auto *r = new QHBoxLayout;
        r->setSpacing(8);
        v->addLayout(r);
        return r;
    };

    section(QStringLiteral("Buttons"));
    auto *b = row();
    b->addWidget(new KitButton(QStringLiteral("Place Order"), KitButton::Variant::Primary));
    b->addWidget(new KitButton(QStringLiteral("Cancel")));
    b->addWidget(new KitButton(QStringLiteral("Force Close"), KitButton::Variant::Danger));
    auto *flat = new KitButton(QStringLiteral("Help"), KitButton::Variant::Flat);
    flat->setIconName(Icons::Name::Help);
    b->addWidget(flat);
    auto *busy = new KitButton(QStringLiteral("Saving"), KitButton::Variant::Primary);
    busy->setBusy(true);
    busy->setEnabled(false);
    b->addWidget(busy);
    auto *disabled = new KitButton(QStringLiteral("Disabled"));
    disabled->setEnabled(false);
    b->addWidget(disabled);
    auto *withIcon = new KitButton(QStringLiteral("Export CSV"));
    withIcon->setIconName(Icons::Name::Download);
    b->addWidget(withIcon);
    b->addStretch(1);

    section(QStringLiteral("Fields"));
    auto *f = row();
    auto *le = new QLineEdit(QStringLiteral("₹1,23,456.75"));
    f->addWidget(le);
    auto *ph = new QLineEdit;
    ph->setPlaceholderText(QStringLiteral("Placeholder"));
    f->addWidget(ph);
    auto *cb = new QComboBox;
    cb->addItems({QStringLiteral("NSE"), QStringLiteral("BSE")});
    f->addWidget(cb);
    auto *dis = new QLineEdit(QStringLiteral("Read only"));
    dis->setEnabled(false);
    f->addWidget(dis);
    f->addWidget(new SearchField);
    f->addWidget(new QCheckBox(QStringLiteral("Remember me")));
    f->addStretch(1);

    section(QStringLiteral("Switches, presets, tags and choice cards"));
    auto *sw = row();
    auto *on = new ToggleSwitch;
    on->setChecked(true);
    sw->addWidget(on);
    sw->addWidget(new ToggleSwitch);
    // Nothing groups these buttons, and a checkable push button does not exclude its neighbours by
    // itself, so each one toggles alone. The comparison leaves "1m" as the one that starts
    // checked.
    for (const QString &label : {QStringLiteral("Off"), QStringLiteral("30s"), QStringLiteral("1m")}) {
        auto *preset = new QPushButton(label);
        preset->setProperty("kitRole", "preset");
        preset->setCheckable(true);
        preset->setChecked(label == QLatin1String("1m"));
        sw->addWidget(preset);
    }
    auto *tag = new QLabel(QStringLiteral("1m 30s"));
    tag->setProperty("kitRole", "tag");
    sw->addWidget(tag, 0, Qt::AlignVCenter);
    auto *unit = new QLineEdit(QStringLiteral("25"));
    FormRows::setUnit(unit, QStringLiteral("%"));
    unit->setFixedWidth(120);
    sw->addWidget(unit);
    auto *chosen = new ChoiceCard(QStringLiteral("Equity Based"), QStringLiteral("Wallet first, then credit."));
    chosen->setChecked(true);
    sw->addWidget(chosen);
    sw->addWidget(new ChoiceCard(QStringLiteral("Balance Based"), QStringLiteral("Wallet only; may go negative.")));
    sw->addStretch(1);

    section(QStringLiteral("Tabs"));
    auto *tabs = new TabStrip;
    tabs->setTabs({{QStringLiteral("a"), QStringLiteral("Open")},
                   {QStringLiteral("b"), QStringLiteral("Closed")},
                   {QStringLiteral("c"), QStringLiteral("Ledger")}});
    // Tabs are addressed by key and not by label: "b" is the tab that reads Closed.
    tabs->setActiveTab(QStringLiteral("b"));
    v->addWidget(tabs);

    section(QStringLiteral("Severity badges and amounts"));
    auto *s = row();
    s->addWidget(new SeverityBadge(Icons::Name::Alert, Theme::danger(), Theme::dangerSoft()));
    s->addWidget(new SeverityBadge(Icons::Name::Warning, Theme::warning(), Theme::warningSoft()));
    s->addWidget(new SeverityBadge(Icons::Name::Question, Theme::info(), Theme::infoSoft()));
    s->addSpacing(20);
    // Appends to the current badge row, so it has to come after that row is made. The colour goes
    // into the style sheet as #rrggbb, which drops any transparency.
    auto amount = [&](const QString &t, const QColor &c) {
        auto *l = new QLabel(t);
        l->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; font-size: 12px;").arg(c.name()));
        s->addWidget(l);
    };
    amount(QStringLiteral("+₹12,300.00"), Theme::profit());
    amount(QStringLiteral("-₹1,706.25"), Theme::loss());
    amount(QStringLiteral("₹1,23,45,678.90"), Theme::text());
    amount(QStringLiteral("—"), Theme::textMuted());
    s->addStretch(1);

    section(QStringLiteral("Icons"));
    auto *ic = row();
    // The loop turns numbers into enum values, so it relies on the icon names counting up from 0
    // without gaps and on Power being the last. An icon added after Power would not appear until
    // this bound is changed.
    for (int i = 0; i <= int(Icons::Name::Power); ++i) {
        auto *l = new QLabel;
        // The size is in logical pixels and the ratio adds the detail for dense screens: at a
        // ratio of 2 the pixmap has 32x32 device pixels but still takes up 16x16 in the 22-pixel
        // label.
        l->setPixmap(Icons::icon(Icons::Name(i), Theme::text()).pixmap(QSize(16, 16), w->devicePixelRatioF()));
        l->setFixedSize(22, 22);
        l->setAlignment(Qt::AlignCenter);
        ic->addWidget(l);
    }
    ic->addStretch(1);
    // Takes up the spare height, so the sections stay together at the top of a tall page.
    v->addStretch(1);
    return w;
}

QWidget *headerBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("galleryHeader"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    // The rules are tied to the object name, so the white background and the bottom border stay on
    // the bar itself and are not repeated on its children. Renaming the object without changing
    // the selectors would lose the styling.
    bar->setStyleSheet(QStringLiteral("#galleryHeader { background: white; border-bottom: 1px solid %1; }"
                                      "#galleryHeader QLabel { color: %2; font-size: 11px; font-weight: bold; }")
                           .arg(Theme::border().name(), Theme::textMuted().name()));
    bar->setFixedHeight(30);
    auto *l = new QHBoxLayout(bar);
    l->setContentsMargins(12, 0, 12, 0);
    l->setSpacing(18);
    auto *brand = new QLabel(QStringLiteral("QUORVEX"));
    // A widget's own style sheet wins over that of its parent, so colour and size differ from the
    // other labels here. The bold weight is not mentioned and still comes from the bar's sheet.
    brand->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px; letter-spacing: 1px;").arg(Theme::accent().name()));
    l->addWidget(brand);
    for (const char *g : {"Home", "View", "Administration", "Help"})
        l->addWidget(new QLabel(QString::fromLatin1(g)));
    l->addStretch(1);
    l->addWidget(new QLabel(QStringLiteral("dealer01 / ADMIN")));
    return bar;
}

} // namespace SampleContent
