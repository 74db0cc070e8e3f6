#pragma once

#include <QString>

// One field of a delimited text that spreadsheets open. A spreadsheet takes a text starting with
// '=', '+', '-', '@', a tab or a carriage return as a formula (one that may send other cells out
// when clicked); such a text gets a leading apostrophe, which keeps it text, and is quoted.
// Numbers, negative ones included, stay as they are.
namespace CsvField {

// Whether a spreadsheet would read the text as a formula.
bool formulaLike(const QString &text);

// The field as written: a formula-like text as above; a text holding the separator, a quote or a
// line break quoted with its quotes doubled, so a reader keeps it whole; any other as it is.
QString field(const QString &text, const QString &separator);

} // namespace CsvField
