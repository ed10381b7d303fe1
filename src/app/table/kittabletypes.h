#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

/// Colour roles of table text. Models report a tone; the delegate turns it into a colour (Theme::toneColor).
enum class KitTone { Default, Muted, Profit, Loss, Accent, Warning, Info };

/// Styles a row can take (chosen by the view's row style hook).
enum class KitRowStyle { Normal, Selected, Muted, Danger, Warning, Highlight };

/// One column of a data table.
struct KitColumn
{
    QString key;
    QString title;                       // shown upper case in the header
    Qt::Alignment align = Qt::AlignLeft; // Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter
    int width = 100;                     // starting width in pixels
    bool stretch = false;                // takes the remaining width
    KitTone tone = KitTone::Default;     // default colour of its cells
    bool bold = false;
};

/// One cell: the text as the view formatted it, an optional small second line, a colour role.
struct KitCell
{
    KitCell() = default;
    KitCell(const QString &t, KitTone tn = KitTone::Default)
        : text(t)
        , tone(tn)
    {
    }
    KitCell(const char *t, KitTone tn = KitTone::Default)
        : text(QString::fromUtf8(t))
        , tone(tn)
    {
    }

    QString text;
    KitTone tone = KitTone::Default;
    QString subText; // drawn small and muted under the text (needs a taller row height)
    bool bold = false;
    /// The number the text shows, for exports; none for text cells. Not compared: a change that leaves the text as
    /// it is needs no repaint, and an export writes the number with the decimals the text shows.
    std::optional<double> value;

    bool operator==(const KitCell &o) const
    {
        return text == o.text && tone == o.tone && subText == o.subText && bold == o.bold;
    }
    bool operator!=(const KitCell &o) const { return !(*this == o); }

    /// A signed profit or loss text: green for zero and gains, red for losses.
    static KitCell pnl(const QString &text, double value)
    {
        KitCell cell(text, value < 0 ? KitTone::Loss : KitTone::Profit);
        cell.value = value;
        return cell;
    }
    /// A figure: its text as the view formats it and the number behind it.
    static KitCell number(const QString &text, double value, KitTone tone = KitTone::Default)
    {
        KitCell cell(text, tone);
        cell.value = value;
        return cell;
    }
};

/// One row: its identity, its cells in column order, its look, and the detail rows drawn after it.
struct KitRow
{
    QString id;                              // identity; empty means "its index"
    QList<KitCell> cells;                    // one per column (missing ones are blank)
    KitRowStyle style = KitRowStyle::Normal; // e.g. Selected
    int flash = 0;                           // +1 flashing up (green), -1 flashing down (red)
    QString spanText;                        // when set, one text across all columns (a detail line)
    QVariant payload;                        // the view's own record or key
    QList<KitRow> subRows;                   // drawn right after this row (one level)
};
