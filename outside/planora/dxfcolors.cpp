/*
 * Converts between colour indexes and RGB through one table of 256 entries, built on first use.
 * Index to colour is a lookup; colour to index searches entries 1 to 255 for the smallest squared
 * RGB distance.
 */
#include "dxf.h"

#include <array>
#include <cmath>

namespace dxf {

namespace {

// The index colours: seven named ones, then 24 hues in steps of 15 degrees, each in five
// values with full and half saturation, then six greys.
std::array<QRgb, 256> makeTable()
{
    std::array<QRgb, 256> t{};
    t[0] = qRgb(0, 0, 0);
    const QRgb named[] = {qRgb(255, 0, 0),   qRgb(255, 255, 0), qRgb(0, 255, 0),     qRgb(0, 255, 255),
                          qRgb(0, 0, 255),   qRgb(255, 0, 255), qRgb(255, 255, 255), qRgb(128, 128, 128),
                          qRgb(192, 192, 192)};
    for (int i = 0; i < 9; ++i)
        t[i + 1] = named[i];
    const double values[] = {1.0, 0.65, 0.5, 0.3, 0.15};
    for (int i = 10; i < 250; ++i) {
        // Index 34 has hue (3 - 1) * 15 = 30 and value 0.5, so the ramp {1, 0.5, 0} gives (127,
        // 63, 0). The odd index 35 shares both, but its channels are first moved halfway to 1,
        // giving (127, 95, 63).
        const double hue = (i / 10 - 1) * 15.0;
        const double value = values[(i % 10) / 2];
        const bool half = i % 2 == 1;
        // full-saturation colour of the hue, channels 0..1
        double rgb[3];
        const double h6 = hue / 60.0;
        const int sector = int(h6) % 6;
        const double f = h6 - int(h6);
        const double ramps[6][3] = {{1, f, 0}, {1 - f, 1, 0}, {0, 1, f}, {0, 1 - f, 1}, {f, 0, 1}, {1, 0, 1 - f}};
        for (int c = 0; c < 3; ++c) {
            double x = ramps[sector][c];
            if (half)
                x = 0.5 + 0.5 * x;
            rgb[c] = x * value * 255.0;
        }
        t[i] = qRgb(int(rgb[0]), int(rgb[1]), int(rgb[2]));
    }
    const int greys[] = {0, 101, 102, 153, 204, 255};
    for (int i = 0; i < 6; ++i)
        t[250 + i] = qRgb(greys[i], greys[i], greys[i]);
    return t;
}

const std::array<QRgb, 256> &table()
{
    static const std::array<QRgb, 256> t = makeTable();
    return t;
}

} // namespace

QColor aciColor(int index)
{
    // The sign is dropped, so a layer that is off keeps its colour: -3 reads as 3.
    index = std::abs(index);
    if (index < 1 || index > 255)
        index = 7;
    return QColor(table()[index]);
}

int nearestAci(const QColor &color)
{
    int best = 7;
    long bestDistance = -1;
    for (int i = 1; i < 256; ++i) {
        const QRgb c = table()[i];
        const long dr = qRed(c) - color.red(), dg = qGreen(c) - color.green(), db = qBlue(c) - color.blue();
        const long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index among equals: pure red is both 1 and 10,
        // and gives 1.
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

} // namespace dxf
