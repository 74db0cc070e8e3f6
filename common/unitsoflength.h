#pragma once

#include <QString>
#include <QtGlobal>

// The units of length of the whole program: one row per unit, indexed by the value that
// calibrations store and items show after their values.
namespace LengthUnits {

enum Unit { Micron = 0, Millimeter = 1, Centimeter = 2, Inch = 3, Feet = 4, Points = 5 };
inline constexpr int count = 6;

// Conversions and paper sizes take a point as 1/72 inch and a foot as 12 inches. Calibrations
// have always stored the rounded factors: their points are 0.352 mm and their feet 304.8 mm, and
// the stored files rely on them.
inline constexpr double pointInMM = 25.4 / 72;
inline constexpr double calibrationPointInMM = 0.352;
inline constexpr double footInMM = 25.4 * 12;
inline constexpr double calibrationFootInMM = 304.8;

struct Row
{
    Unit unit;
    const char *shortName;       // shown after item values ("mm")
    const char *name;            // stored in calibrations as it is; displayName() translates it
    double mmPerUnit;            // for conversions
    double calibrationMMPerUnit; // what a calibration stores
};

inline constexpr Row table[count] = {
    {Micron, "mi", QT_TRANSLATE_NOOP("LengthUnits", "Micron"), 0.001, 0.001},
    {Millimeter, "mm", QT_TRANSLATE_NOOP("LengthUnits", "Millimeter"), 1.0, 1.0},
    {Centimeter, "cm", QT_TRANSLATE_NOOP("LengthUnits", "Centimeter"), 10.0, 10.0},
    {Inch, "in", QT_TRANSLATE_NOOP("LengthUnits", "Inch"), 25.4, 25.4},
    {Feet, "ft", QT_TRANSLATE_NOOP("LengthUnits", "Feet"), footInMM, calibrationFootInMM},
    {Points, "pt", QT_TRANSLATE_NOOP("LengthUnits", "Points"), pointInMM, calibrationPointInMM},
};

constexpr bool isUnit(int index)
{
    return index >= 0 && index < count;
}

// Millimetres per unit for conversions; 0 for an index that is no unit.
constexpr double mmPerUnit(int index)
{
    return isUnit(index) ? table[index].mmPerUnit : 0.0;
}

// Millimetres per unit as calibrations store them; 1 for an index that is no unit.
constexpr double calibrationMMPerUnit(int index)
{
    return isUnit(index) ? table[index].calibrationMMPerUnit : 1.0;
}

// The short name ("mm"); empty for an index that is no unit.
QString shortName(int index);
// The unit's name in the operator's language, for lists; calibrations store the untranslated name.
QString displayName(int index);
// The unit whose short name is text, letter case included; Micron for any other text.
Unit fromShortName(const QString &text);

} // namespace LengthUnits
