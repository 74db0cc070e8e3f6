/*
 * Stateless arithmetic helpers that share no data, except that both vRandom overloads draw from
 * the one std::rand sequence. The two point overloads of vHash add the coordinates and hand the
 * sum to the double overload, so points with equal sums share a hash.
 */
#include "numbers.h"
#include "geometrysupport.h"

#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace geo {

// ---------------------------------------------------------------- numbers

void computeScale(double &s, QRectF r1, QRectF r2)
{
    // The change is added to s, and the first differing side decides, width before height. Width
    // 200 to 100 adds -1, width 100 to 200 adds 1.
    if (r2.width() < r1.width())
        s += 1 - r1.width() / r2.width();
    else if (r2.height() < r1.height())
        s += 1 - r1.height() / r2.height();
    else if (r2.width() > r1.width())
        s -= 1 - r2.width() / r1.width();
    else if (r2.height() > r1.height())
        s -= 1 - r2.height() / r1.height();
}

double Vickers1(double F, double d)
{
    return F / (d * d) * 0.189;
}

double Vickers2(double F, double d)
{
    // 68 degrees, the half angle of the indenter's faces
    return std::sin(1.1868238913561442) * (F + F) / (d * d * 9.80665);
}

double roundDecimals(const double &x, int n)
{
    // Scaling one digit further lets the 5 round halves away from zero: 1.25 with n = 1 gives 125,
    // 130, 13, then 1.3.
    const double b = std::pow(10.0, n + 1);
    const double t = x < 0 ? (b * x - 5) / 10 : (b * x + 5) / 10;
    return std::trunc(t) / std::pow(10.0, n);
}

bool isNaN(double x)
{
    return std::isnan(x);
}

bool isInf(double x)
{
    // True for NaN as well as for both infinities.
    return !std::isfinite(x);
}

bool IsNumber(float x)
{
    if (std::isnan(x))
        return false;
    const double v = x;
    return !(v > DBL_MAX || v < -DBL_MAX);
}

double vRelativeEuclideanDistance(const double &a, const double &b)
{
    if (a == 0 || b == 0)
        return 0.5;
    return std::fabs(a - b) * 0.5 / (std::fabs(b) + std::fabs(a));
}

// ---------------------------------------------------------------- random numbers and hashes

double vRandom(double a, double b)
{
    // The remainder runs from 0 to 32766, so both ends can come up.
    return (std::rand() % 32767) * std::fabs(b - a) / 32766 + std::min(a, b);
}

int vRandom(int a, int b)
{
    // Widened so that b = a - 1 and the full int range neither divide by zero nor overflow.
    const long long span = static_cast<long long>(b) - a + 1;
    if (span == 0)
        return a;
    return static_cast<int>(a + std::rand() % span);
}

quint32 vHash(const double &x)
{
    unsigned char bytes[sizeof(double)];
    std::memcpy(bytes, &x, sizeof bytes);
    quint32 sum = 0;
    for (unsigned char c : bytes)
        sum += c;
    quint32 lo = 0, hi = 0;
    std::memcpy(&lo, bytes, 4);
    std::memcpy(&hi, bytes + 4, 4);
    return sum + lo + hi;
}

quint32 vHash(const QPointF &p)
{
    return vHash(p.x() + p.y());
}

quint32 vHash(const QPoint &p)
{
    // Summing in 64 bits keeps large int coordinates from overflowing.
    return vHash(static_cast<double>(static_cast<qint64>(p.x()) + p.y()));
}

// ---------------------------------------------------------------- text

QString Double2Str(double x)
{
    // From here down %.16g would switch to an exponent, so 0.00005 is printed in fixed form and
    // its trailing zeros are cut.
    if (x != 0 && std::fabs(x) <= 0.0001) {
        QString s = QString::asprintf("%.16f", x);
        while (s.size() > 1 && s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.size() > 1 && s.endsWith(QLatin1Char('.')))
            s.chop(1);
        return s;
    }
    return QString::asprintf("%.16g", x);
}

} // namespace geo
