/*
 * Converts lengths and paper sizes by way of millimetres: a factor of millimetres per unit
 * multiplies on the way in and divides on the way out. The factors come from the LengthUnits
 * table, and Millimeter mostly skips the lookup, so such values pass through unrounded. The size
 * overloads apply the scalar conversions to width and height separately.
 */
#include "types.h"

const QHash<Types::UnitsOfLength, QPair<QString, double>> &Types::unitsOfLength()
{
    // Filled once, by the first call; later calls get a reference to the same hash, which stays
    // valid until the program ends.
    static const QHash<UnitsOfLength, QPair<QString, double>> units = [] {
        QHash<UnitsOfLength, QPair<QString, double>> h;
        for (const LengthUnits::Row &row : LengthUnits::table)
            h.insert(UnitsOfLength(row.unit), {QString::fromLatin1(row.shortName), row.mmPerUnit});
        return h;
    }();
    return units;
}

double Types::unitOfLenth(UnitsOfLength u)
{
    return LengthUnits::mmPerUnit(u);
}

QString Types::unitNameOfLength(UnitsOfLength u)
{
    return LengthUnits::shortName(u);
}

Types::UnitsOfLength Types::unitOfLenthFromString(const QString &text)
{
    return UnitsOfLength(LengthUnits::fromShortName(text));
}

double Types::convertAbsToUnitsOfLength(double x, UnitsOfLength u)
{
    // The factor multiplies here too, as on the way to millimetres: 2 with a factor of 10 gives
    // 20.
    return x * unitOfLenth(u);
}

double Types::convertDistanceToMM(double x, UnitsOfLength u)
{
    return u == Millimeter ? x : x * unitOfLenth(u);
}

// An unknown unit has factor 0; dividing by it would give infinities, so the value comes back as 0.
static double divideByFactor(double x, double factor)
{
    return factor == 0.0 ? 0.0 : x / factor;
}

double Types::convertMMToDistance(double x, UnitsOfLength u)
{
    return u == Millimeter ? x : divideByFactor(x, unitOfLenth(u));
}

QSizeF Types::convertSizeToMM(const QSizeF &size, UnitsOfLength u)
{
    return QSizeF(convertDistanceToMM(size.width(), u), convertDistanceToMM(size.height(), u));
}

double Types::convertBetweenUnitsOfLength(double x, UnitsOfLength from, UnitsOfLength to)
{
    // Equal units return x untouched, even for a unit the table does not know. Otherwise x passes
    // through millimetres: 5.08 with factor 10 becomes 50.8, and dividing by 25.4 gives 2.
    if (from == to)
        return x;
    if (from != Millimeter)
        x *= unitOfLenth(from);
    if (to == Millimeter)
        return x;
    return divideByFactor(x, unitOfLenth(to));
}

QSizeF Types::convertBetweenUnitsOfLength(const QSizeF &size, UnitsOfLength from, UnitsOfLength to)
{
    return QSizeF(convertBetweenUnitsOfLength(size.width(), from, to),
                  convertBetweenUnitsOfLength(size.height(), from, to));
}

const QHash<QString, QSizeF> &Types::paperFormats()
{
    static const QHash<QString, QSizeF> formats = {
        {QStringLiteral("DIN A4"), QSizeF(210, 297)},
        {QStringLiteral("DIN A3"), QSizeF(297, 420)},
        {QStringLiteral("Legal"), QSizeF(216, 356)},
        {QStringLiteral("Letter"), QSizeF(216, 279)},
        {QStringLiteral("Tabloid"), QSizeF(279, 432)},
    };
    return formats;
}

QSizeF Types::paperSize(const QString &name, QPageLayout::Orientation orientation, UnitsOfLength u)
{
    // An unknown name starts as (-1, -1) and is scaled like a real size, so with a factor of 10 it
    // comes back as (-0.1, -0.1). A4 in landscape becomes 297 x 210, then 29.7 x 21.
    QSizeF size = paperFormats().value(name, QSizeF(-1, -1));
    if (orientation == QPageLayout::Landscape)
        size.transpose();
    if (u != Millimeter) {
        const double factor = unitOfLenth(u);
        size = QSizeF(divideByFactor(size.width(), factor), divideByFactor(size.height(), factor));
    }
    return size;
}
