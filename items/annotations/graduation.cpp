#include "graduation.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

Graduation planGraduation(double factor, double length, double visibleFrom, double visibleTo, double deviceScale)
{
    Graduation g;
    if (!(factor > 0) || !std::isfinite(factor) || !(length > 0) || !std::isfinite(length))
        return g;
    const double step = 10.0 / factor / 10.0;
    if (!(step > 0) || !std::isfinite(step))
        return g;
    g.step = step;

    // Beyond a million units per drawn tick the units are too small to show at all.
    constexpr qint64 maxStride = 1000000;
    const double scale = deviceScale > 0 && std::isfinite(deviceScale) ? deviceScale : 1.0;
    while (step * double(g.stride) * scale < 2.0) {
        if (g.stride >= maxStride)
            return g;
        g.stride *= 10;
    }

    const double spacing = step * double(g.stride);
    const double from = std::max(0.0, std::isfinite(visibleFrom) ? visibleFrom : 0.0);
    const double to = std::min(length, std::isfinite(visibleTo) ? visibleTo : length);
    if (to < from)
        return g;
    const double kFirst = std::ceil(from / spacing);
    // Ticks lie strictly before the end of the graduation.
    double kLast = std::floor(to / spacing);
    if (kLast * spacing >= length)
        kLast -= 1;
    if (kLast < kFirst)
        return g;
    // Unit indices stay exact doubles and fit a qint64 only below 2^53: farther along a (huge)
    // line the ticks cannot be told apart, so none are drawn there.
    constexpr double maxUnit = 9007199254740992.0;
    if (kFirst * double(g.stride) >= maxUnit)
        return g;
    g.first = qint64(kFirst) * g.stride;
    g.count = qint64(std::min(kLast - kFirst + 1, double(Graduation::maxTicks)));
    return g;
}

double painterScale(const QPainter* painter)
{
    if (!painter)
        return 1.0;
    const QTransform t = painter->worldTransform();
    const double s = std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
    return s > 0 && std::isfinite(s) ? s : 1.0;
}
