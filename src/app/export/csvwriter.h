#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

/// Builds a CSV file: UTF-8 with BOM, lines separated by LF, every cell in double quotes with inner quotes doubled.
///
/// The cells of addRow() are data from outside and go through safeCell(); addLine() writes the program's own texts
/// (headings such as "=== TRADE HISTORY ===") exactly as given.
class CsvWriter
{
public:
    /// One cell of addCells(): `quote` false writes it bare unless it holds a comma, a quote or a line break (then it
    /// is quoted all the same, so it stays one cell).
    struct Cell
    {
        QString text;
        bool quote = true;
    };

    /// A line of quoted cells separated by commas; each cell passes through safeCell().
    void addRow(const QStringList &cells);
    /// A line of cells quoted or bare as each asks; each passes through safeCell().
    void addCells(const QList<Cell> &cells);
    /// A one-cell line (written quoted, like every cell), as given.
    void addLine(const QString &text);
    /// An empty line.
    void addEmptyLine();

    /// Whether the last line ends with a line feed too (the default); some files want none after the last line.
    void setFinalLineFeed(bool on) { m_finalLineFeed = on; }
    /// BOM + lines joined by "\n" (ending with "\n" unless switched off).
    QByteArray bytes() const;

    /// A text cell beginning with =, +, - or @ that is not a number gets a leading apostrophe so a spreadsheet
    /// never runs it as a formula; numbers ("-12.50", "+3.00") are written unchanged.
    static QString safeCell(const QString &cell);
    /// The cell in double quotes with inner quotes doubled.
    static QString quoted(const QString &cell);

private:
    QStringList m_lines;
    bool m_finalLineFeed = true;
};
