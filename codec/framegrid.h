#pragma once
// The time grid of a recording: a frame captured at some time on the camera's clock belongs to the
// tick of the file's rate it falls in, a quarter of a tick early at most, ticks counted from the
// clock's 0. The recorder places frames on their ticks and the rate limit in front of it keeps the
// first frame of each tick: both work on the same whole number of 100 ns units with the same
// integer arithmetic, so they never disagree on a frame close to the edge of a tick. The quarter
// keeps the edges away from a camera's own frame times (at whole rates they never meet an edge),
// so a camera at a multiple of the rate gives every n-th frame, steadily.
#include <QtGlobal>

#include <cmath>

namespace framegrid {

constexpr qint64 kUnitsPerSecond = 10000000; // 100 ns

inline qint64 unitsOf(double seconds)
{
    return std::llround(seconds * double(kUnitsPerSecond));
}

// The tick of a time given in 100 ns units at fps ticks a second (fps above 0).
inline qint64 tickOf(qint64 units, int fps)
{
    const qint64 scaled = 4 * units * fps + kUnitsPerSecond;
    const qint64 tick = scaled / (4 * kUnitsPerSecond);
    return scaled % (4 * kUnitsPerSecond) < 0 ? tick - 1 : tick;
}

} // namespace framegrid
