/*
 * Collects finished text lines and joins them into the bytes of a CSV file. Escaping happens as
 * each line is added, so bytes() only encodes and joins.
 */
#include "app/export/csvwriter.h"

namespace {

// An optional sign, digits with an optional fraction (or a fraction alone), nothing else.
bool isPlainNumber(QStringView text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    // Counts digits on both sides of the point, so ".5" and "5." pass while "-" and "." do not.
    qsizetype digits = 0;
    // isDigit() also accepts digits of other scripts; the bound keeps to ASCII.
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
            ++i;
            ++digits;
        }
    }
    // The whole text must be used up: "-1+2" stops after "-1" and is not a number.
    return digits > 0 && i == text.size();
}

} // namespace

void CsvWriter::addRow(const QStringList &cells)
{
    QStringList quotedCells;
    quotedCells.reserve(cells.size());
    // The apostrophe has to go in before quoting, so that it becomes the first character inside
    // the quotes.
    for (const QString &cell : cells)
        quotedCells.append(quoted(safeCell(cell)));
    m_lines.append(quotedCells.join(u','));
}

void CsvWriter::addCells(const QList<Cell> &cells)
{
    QStringList out;
    out.reserve(cells.size());
    for (const Cell &cell : cells) {
        const QString safe = safeCell(cell.text);
        const bool needs = safe.contains(u',') || safe.contains(u'"') || safe.contains(u'\n') || safe.contains(u'\r');
        out.append(cell.quote || needs ? quoted(safe) : safe);
    }
    m_lines.append(out.join(u','));
}

void CsvWriter::addLine(const QString &text)
{
    // Skips safeCell(), which would put an apostrophe before a heading that starts with "=".
    m_lines.append(quoted(text));
}

void CsvWriter::addEmptyLine()
{
    m_lines.append(QString());
}

QByteArray CsvWriter::bytes() const
{
    QByteArray out("\xEF\xBB\xBF");
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        out.append(m_lines[i].toUtf8());
        if (m_finalLineFeed || i + 1 < m_lines.size())
            out.append('\n');
    }
    return out;
}

QString CsvWriter::safeCell(const QString &cell)
{
    // front() needs at least one character.
    if (cell.isEmpty())
        return cell;
    const QChar first = cell.front();
    const bool formulaStart = first == u'=' || first == u'+' || first == u'-' || first == u'@';
    if (!formulaStart || isPlainNumber(cell))
        return cell;
    return QChar(u'\'') + cell;
}

QString CsvWriter::quoted(const QString &cell)
{
    QString text = cell;
    // Turns a"b into "a""b" once the outer quotes are added.
    text.replace(u'"', QLatin1String("\"\""));
    return QChar(u'"') + text + QChar(u'"');
}
