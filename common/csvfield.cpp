#include "csvfield.h"

#include <QLocale>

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

QString quoted(const QString &text)
{
    return QLatin1Char('"') + QString(text).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
}

} // namespace

bool formulaLike(const QString &text)
{
    if (text.isEmpty())
        return false;
    switch (text.front().unicode()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return !isNumber(text);
    default:
        return false;
    }
}

QString field(const QString &text, const QString &separator)
{
    if (formulaLike(text))
        return quoted(QLatin1Char('\'') + text);
    if (text.contains(separator) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\r'))
        || text.contains(QLatin1Char('\n')))
        return quoted(text);
    return text;
}

} // namespace CsvField
