#include "csvfield.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace CsvField {

namespace {

bool isNumber(const QString &text)
{
    bool ok = false;
    double value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        value = QLocale().toDouble(text, &ok);
    return ok && std::isfinite(value);
}

bool startsFormula(QChar c)
{
    switch (c.unicode()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}

// Where a spreadsheet may cut a line into cells or rows, whichever separator it picked.
bool isSplitPoint(QChar c)
{
    switch (c.unicode()) {
    case ',':
    case ';':
    case '\t':
    case '\r':
    case '\n':
        return true;
    default:
        return false;
    }
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + QString(text).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
}

} // namespace

bool formulaLike(const QString &text)
{
    return !text.isEmpty() && startsFormula(text.front()) && !isNumber(text);
}

QString guarded(const QString &text)
{
    QString out = formulaLike(text) ? QStringLiteral("'") : QString();
    out.reserve(text.size() + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text.at(i);
        // A reader splitting the line here makes what follows a cell of its own, closing quote
        // and the rest of the line included: no number, whatever its digits.
        if (isSplitPoint(text.at(i)) && i + 1 < text.size() && startsFormula(text.at(i + 1)))
            out += QLatin1Char('\'');
    }
    return out;
}

QString field(const QString &text)
{
    if (text.isEmpty())
        return text;
    // A number holding a separator ("1,5" in a comma-decimal language) is quoted like a text.
    const bool plainNumber = isNumber(text) && std::none_of(text.cbegin(), text.cend(), [](QChar c) {
                                 return isSplitPoint(c) || c == QLatin1Char('"');
                             });
    return plainNumber ? text : quoted(guarded(text));
}

} // namespace CsvField
