#pragma once

// Indexes of an item's measure values, shared by the items, the results table and the report.
namespace Mesure {

enum Index {
    Centroid = 0,
    Distance1 = 1,
    Distance2 = 2,
    Angle1 = 3,
    Angle2 = 4,
    Area = 5,
    Perimeter = 6,
    Radius1 = 7,
    Radius2 = 8,
    Diameter = 9,
    Custom = 10,
    // Half the first distance. Only the cross fills it (half its vertical bar); no label or
    // table column shows it, but documents keep it.
    HalfDistance1 = 11,
};

// What the rectangles (the box tools and the calibration rectangle) keep in the radius slots:
// their whole sides.
namespace Box {
constexpr Index Width = Radius1;
constexpr Index Height = Radius2;
} // namespace Box

// What a Vickers mark keeps beside its two diagonals (Distance1 and Distance2): the mark, the
// hardness page and the hardness CSV file read these.
namespace Vickers {
constexpr Index LoadNewtons = Angle1;
constexpr Index LoadKgf = Angle2;
constexpr Index Hardness = Custom;
} // namespace Vickers

// Lengths carry the unit after a '*' in their texts ("12.35*mm"); angles, the area and the custom
// value do not. Readers take the part before the first '*' as the number.
constexpr bool hasUnit(int index)
{
    switch (index) {
    case Distance1:
    case Distance2:
    case Perimeter:
    case Radius1:
    case Radius2:
    case Diameter:
        return true;
    default:
        return false;
    }
}

} // namespace Mesure

using MesureIndex = Mesure::Index;
