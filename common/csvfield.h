#pragma once

#include <QString>

// One field of a delimited text that spreadsheets open. A spreadsheet takes a text starting with
// '=', '+', '-', '@', a tab or a carriage return as a formula (one that may send other cells out
// when clicked); such a text gets a leading apostrophe, which keeps it text. Every text is quoted,
// so that a reader splitting at the separator it was written with keeps it one cell. A reader may
// pick another separator (comma, semicolon and tab are all common): it then honours no quotes and
// cuts the text at that separator or at a line break, so a formula start right after one of those
// gets an apostrophe too. Numbers, negative ones included, stay as they are.
namespace CsvField {

// Whether a spreadsheet would read the text as a formula.
bool formulaLike(const QString &text);

// The text with the apostrophes described above, as a spreadsheet shows it.
QString guarded(const QString &text);

// The field as written: empty for an empty text; a number holding no separator, quote or line
// break as it is; any other text guarded, then quoted with its quotes doubled.
QString field(const QString &text);

} // namespace CsvField
