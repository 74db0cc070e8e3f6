#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

// The editor's CSV form, apart from any widget: a cell may be quoted, a quote inside it doubled;
// a cell holding an odd number of quotes goes on past the delimiter or the line feed.
namespace CsvText {

// Ends cell where ended was met (the delimiter, a line feed, or QChar(0) at the end of the text).
// False, with ended added to the cell, while its quotes are open; otherwise the unquoted cell
// joins row, row joins rows unless ended is the delimiter, and the cell is cleared.
bool endCell(QString &cell, QChar ended, QChar delimiter, QStringList &row, QList<QStringList> &rows);

// The rows of a whole text (CR dropped). Cells of a last line that ended inside quotes or on the
// delimiter go to unfinished when given.
QList<QStringList> parse(QString text, QChar delimiter, QStringList *unfinished = nullptr);

// One line as written, each cell as CsvField::field writes it: every text quoted with inner quotes
// doubled, a text a spreadsheet would take as a formula after a leading apostrophe; numbers and
// empty cells as they are.
QString line(const QStringList &cells, QChar delimiter);

} // namespace CsvText
