/*
 * Splits CSV text into rows and joins cells into lines. parse() collects characters and calls
 * endCell() at each delimiter, line feed and the last character; endCell() decides whether the
 * cell is really over.
 */
#include "csvtext.h"

#include "csvfield.h"

namespace CsvText {

bool endCell(QString &cell, QChar ended, QChar delimiter, QStringList &row, QList<QStringList> &rows)
{
    // In "a;b" the cell holds one quote at the semicolon, so that is kept as text; at the end it
    // holds two and is complete.
    if (cell.count(QLatin1Char('"')) % 2 == 1) {
        cell += ended;
        return false;
    }
    // Outer quotes go before doubled ones are halved; otherwise an empty quoted cell would become
    // a single quote.
    if (cell.size() >= 2 && cell.startsWith(QLatin1Char('"')) && cell.endsWith(QLatin1Char('"')))
        cell = cell.mid(1, cell.size() - 2);
    cell.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    row.append(cell);
    if (ended != delimiter) {
        rows.append(row);
        row.clear();
    }
    cell.clear();
    return true;
}

QList<QStringList> parse(QString text, QChar delimiter, QStringList *unfinished)
{
    text.remove(QLatin1Char('\r'));
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    const QChar lineFeed(QLatin1Char('\n'));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == delimiter) {
            endCell(cell, delimiter, delimiter, row, rows);
        } else if (c == lineFeed) {
            endCell(cell, lineFeed, delimiter, row, rows);
        } else if (i == text.size() - 1) {
            cell += c;
            endCell(cell, QChar(0), delimiter, row, rows);
        } else {
            cell += c;
        }
    }
    if (unfinished)
        *unfinished = row;
    return rows;
}

QString line(const QStringList &cells, QChar delimiter)
{
    QStringList out;
    out.reserve(cells.size());
    for (const QString &cell : cells)
        out << CsvField::field(cell);
    return out.join(delimiter);
}

} // namespace CsvText
