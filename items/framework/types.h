#pragma once

#include <QHash>
#include <QPageLayout>
#include <QPair>
#include <QSizeF>
#include <QString>

#include "unitsoflength.h"

// Units of length and paper formats as the item library offers them; the units are those of the
// common table (unitsoflength.h). Static members only; the tables are built on first use.
class Types
{
public:
    // The value is the row of the units table and is what calibrations store.
    enum UnitsOfLength {
        Micron = LengthUnits::Micron,
        Millimeter = LengthUnits::Millimeter,
        Centimeter = LengthUnits::Centimeter,
        Inch = LengthUnits::Inch,
        Feet = LengthUnits::Feet,
        Points = LengthUnits::Points
    };

    // Unit -> (short name, millimetres per unit).
    static const QHash<UnitsOfLength, QPair<QString, double>> &unitsOfLength();
    static double unitOfLenth(UnitsOfLength u);
    static QString unitNameOfLength(UnitsOfLength u);
    static UnitsOfLength unitOfLenthFromString(const QString &text);

    static double convertAbsToUnitsOfLength(double x, UnitsOfLength u);
    static double convertDistanceToMM(double x, UnitsOfLength u);
    static double convertMMToDistance(double x, UnitsOfLength u);
    static QSizeF convertSizeToMM(const QSizeF &size, UnitsOfLength u);
    static double convertBetweenUnitsOfLength(double x, UnitsOfLength from, UnitsOfLength to);
    static QSizeF convertBetweenUnitsOfLength(const QSizeF &size, UnitsOfLength from, UnitsOfLength to);

    // Paper name -> portrait size in millimetres.
    static const QHash<QString, QSizeF> &paperFormats();
    static QSizeF paperSize(const QString &name, QPageLayout::Orientation orientation, UnitsOfLength u);

private:
    Types() = delete;
};
