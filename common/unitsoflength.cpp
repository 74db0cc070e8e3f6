/*
 * Looks up a unit's texts by checked index, and the unit by its short name.
 */
#include "unitsoflength.h"

#include <QCoreApplication>

namespace LengthUnits {

QString shortName(int index)
{
    return isUnit(index) ? QString::fromLatin1(table[index].shortName) : QString();
}

QString displayName(int index)
{
    // The context must equal the table's QT_TRANSLATE_NOOP context, or no translation is found.
    return isUnit(index) ? QCoreApplication::translate("LengthUnits", table[index].name) : QString();
}

Unit fromShortName(const QString &text)
{
    for (const Row &row : table)
        if (text == QLatin1String(row.shortName))
            return row.unit;
    return Micron;
}

} // namespace LengthUnits
