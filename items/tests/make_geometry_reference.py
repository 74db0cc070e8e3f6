#!/usr/bin/python3
"""Writes geometry_reference.h: reference values computed with numpy, independently of our code.

Run by hand when the cases change:  /usr/bin/python3 items/tests/make_geometry_reference.py
The tests only read the header; they never produce it.
"""
import os

import numpy as np

rng = np.random.default_rng(20240611)
out = []


def num(v):
    return repr(float(v))


def pts(arr):
    return "{" + ", ".join("{%s, %s}" % (num(x), num(y)) for x, y in arr) + "}"


# ---------------------------------------------------------------- circles through three points
def circle3(p):
    (x1, y1), (x2, y2), (x3, y3) = p
    m = np.array([[2 * (x2 - x1), 2 * (y2 - y1)], [2 * (x3 - x1), 2 * (y3 - y1)]])
    v = np.array([x2**2 + y2**2 - x1**2 - y1**2, x3**2 + y3**2 - x1**2 - y1**2])
    c = np.linalg.solve(m, v)
    return c[0], c[1], np.hypot(x1 - c[0], y1 - c[1])


rows = []
for i in range(8):
    while True:
        p = rng.uniform(-500, 1500, size=(3, 2))
        a = p[1] - p[0]
        b = p[2] - p[0]
        if abs(a[0] * b[1] - a[1] * b[0]) > 1e3 and np.all(np.abs(p[:, 0][:, None] - p[:, 0][None, :]) + 2 * np.eye(3) > 1):
            break
    cx, cy, r = circle3(p)
    rows.append("    {%s, %s, %s, %s}" % (pts(p), num(cx), num(cy), num(r)))
out.append("struct Circle3Ref { double p[3][2]; double cx, cy, r; };")
out.append("static const Circle3Ref kCircle3Refs[] = {\n" + ",\n".join(rows) + "\n};")


# ---------------------------------------------------------------- least-squares circles on noisy arcs
def fit_circle(p):
    # Algebraic least squares about the mean point (the reduced normal equations).
    x, y = p[:, 0], p[:, 1]
    u, v = x - x.mean(), y - y.mean()
    suu, svv, suv = np.mean(u * u), np.mean(v * v), np.mean(u * v)
    su, sv = np.mean((u * u + v * v) * u), np.mean((u * u + v * v) * v)
    uc, vc = np.linalg.solve(np.array([[suu, suv], [suv, svv]]), 0.5 * np.array([su, sv]))
    return uc + x.mean(), vc + y.mean(), np.sqrt(uc * uc + vc * vc + suu + svv)


rows = []
N = 24
for i in range(6):
    c = rng.uniform(0, 2000, size=2)
    r = rng.uniform(5, 800)
    a0 = rng.uniform(0, 2 * np.pi)
    span = rng.uniform(0.5, 2 * np.pi)
    t = a0 + np.sort(rng.uniform(0, span, size=N))
    noise = rng.normal(0, r * 0.01, size=(N, 2))
    p = np.stack([c[0] + r * np.cos(t), c[1] + r * np.sin(t)], axis=1) + noise
    cx, cy, rr = fit_circle(p)
    rows.append("    {%s, %s, %s, %s}" % (pts(p), num(cx), num(cy), num(rr)))
out.append("constexpr int kArcPoints = %d;" % N)
out.append("struct ArcFitRef { double p[kArcPoints][2]; double cx, cy, r; };")
out.append("static const ArcFitRef kArcFitRefs[] = {\n" + ",\n".join(rows) + "\n};")

# ---------------------------------------------------------------- least-squares lines
rows = []
for i in range(6):
    n = int(rng.integers(2, 20)) if i else 2
    a = rng.uniform(-3, 3)
    b = rng.uniform(-1000, 1000)
    x = rng.uniform(-200, 1800, size=n)
    y = a * x + b + (rng.normal(0, 2, size=n) if n > 2 else 0)
    slope, icpt = np.polyfit(x, y, deg=1)
    xe = int(rng.integers(100, 4000))
    body = ", ".join("{%s, %s}" % (num(px), num(py)) for px, py in zip(x, y))
    rows.append("    {%d, {%s}, %d, %s, %s}" % (n, body, xe, num(slope), num(icpt)))
out.append("struct LineFitRef { int n; double p[20][2]; int xEnd; double slope, intercept; };")
out.append("static const LineFitRef kLineFitRefs[] = {\n" + ",\n".join(rows) + "\n};")


# ---------------------------------------------------------------- conic crossings from the quartic
def conic_from_rect(x, y, w, h):
    cx, cy, rx, ry = x + w / 2, y + h / 2, w / 2, h / 2
    return np.array([1 / rx**2, 0, 1 / ry**2, -2 * cx / rx**2, -2 * cy / ry**2,
                     cx**2 / rx**2 + cy**2 / ry**2 - 1])


def shift(c, ox, oy):
    A, B, C, D, E, F = c
    return np.array([A, B, C, 2 * A * ox + B * oy + D, B * ox + 2 * C * oy + E,
                     A * ox * ox + B * ox * oy + C * oy * oy + D * ox + E * oy + F])


def crossings(c1, c2, ox, oy):
    """Real crossings of two conics, conic 1 an ellipse: conic 1 is parameterised by the tangent of
    the half angle u, and conic 2 taken along it is a quartic in u (numpy.roots). Distinct crossings
    are distinct roots, so only a true tangency gives a double root."""
    k1, k2 = shift(c1, ox, oy), shift(c2, ox, oy)
    A, B, C, D, E, F = k1
    M = np.array([[A, B / 2], [B / 2, C]])
    centre = np.linalg.solve(2 * M, -np.array([D, E]))
    f0 = A * centre[0]**2 + B * centre[0] * centre[1] + C * centre[1]**2 + D * centre[0] + E * centre[1] + F
    lam, V = np.linalg.eigh(M)
    axes = np.sqrt(-f0 / lam)
    # start the parameter a little off the axes so that no crossing sits at u = infinity
    rot = np.array([[np.cos(0.3), -np.sin(0.3)], [np.sin(0.3), np.cos(0.3)]])
    V = V @ np.diag(axes) @ rot

    def point(u):
        c, s = (1 - u * u) / (1 + u * u), 2 * u / (1 + u * u)
        return centre + V @ np.array([c, s])

    def value(k, p):
        x, y = p
        return k[0] * x * x + k[1] * x * y + k[2] * y * y + k[3] * x + k[4] * y + k[5]

    us = np.linspace(-3, 3, 41)
    g = [(1 + u * u)**2 * value(k2, point(u)) for u in us]
    quartic = np.polyfit(us, g, 4)
    found = []
    for z in np.roots(quartic):
        if abs(z.imag) > 1e-7 * max(1.0, abs(z)):
            continue
        p = point(z.real)
        found.append((p[0] + ox, p[1] + oy))
    return found


ellipse_cases = [
    ("two circles", (0, 0, 10, 10), (6, 0, 10, 10)),
    ("wide and tall", (0, 0, 20, 8), (6, -6, 8, 20)),
    ("offset pair", (0, 0, 40, 20), (25, 5, 30, 30)),
    ("near 1000", (1000, 1000, 60, 30), (1010, 990, 30, 60)),
    ("small far out", (3000, 2000, 8, 4), (3002, 1999, 4, 8)),
    ("large", (0, 0, 4000, 3000), (1000, 500, 4000, 1000)),
    ("tiny", (0, 0, 0.02, 0.01), (0.005, -0.002, 0.01, 0.02)),
    ("nested", (0, 0, 20, 20), (5, 5, 10, 10)),
    ("apart", (0, 0, 10, 10), (20, 0, 10, 10)),
    ("one above the other", (0, 0, 10, 10), (2, 20, 10, 10)),
]
for i in range(12):
    base = float(rng.choice([0, 1000, 3000]))
    r1 = tuple(float(v) for v in (base + rng.uniform(0, 50), base + rng.uniform(0, 50), rng.uniform(1, 100),
                                  rng.uniform(1, 100)))
    r2 = tuple(float(v) for v in (r1[0] + rng.uniform(-40, 60), r1[1] + rng.uniform(-40, 60), rng.uniform(1, 100),
                                  rng.uniform(1, 100)))
    ellipse_cases.append(("random %d" % (i + 1), r1, r2))

rows = []
for name, r1, r2 in ellipse_cases:
    c1, c2 = conic_from_rect(*r1), conic_from_rect(*r2)
    ox, oy = r1[0] + r1[2] / 2, r1[1] + r1[3] / 2
    ps = crossings(c1, c2, ox, oy)
    body = ", ".join("{%s, %s}" % (num(x), num(y)) for x, y in ps) or "{0, 0}"
    rows.append('    {"%s", {%s}, {%s}, %d, {%s}}' % (
        name, ", ".join(num(v) for v in r1), ", ".join(num(v) for v in r2), len(ps), body))
out.append("struct EllipsePairRef { const char *name; double r1[4]; double r2[4]; int count; double p[4][2]; };")
out.append("static const EllipsePairRef kEllipsePairRefs[] = {\n" + ",\n".join(rows) + "\n};")


# Rotated conics, coefficients rounded to single precision as the search takes them.
def rotated_conic(cx, cy, a, b, deg):
    t = np.radians(deg)
    c, s = np.cos(t), np.sin(t)
    A = c * c / a**2 + s * s / b**2
    C = s * s / a**2 + c * c / b**2
    B = 2 * c * s * (1 / a**2 - 1 / b**2)
    D = -2 * A * cx - B * cy
    E = -2 * C * cy - B * cx
    F = A * cx * cx + B * cx * cy + C * cy * cy - 1
    return np.array([A, B, C, D, E, F], dtype=np.float32).astype(np.float64)


conic_cases = [
    ("rotated cross", rotated_conic(50, 40, 30, 8, 20), rotated_conic(52, 38, 30, 8, -50), 10, 95),
    ("rotated small", rotated_conic(0, 0, 10, 4, 0), rotated_conic(4, 1, 9, 3, 35), -10, 10),
    ("rotated far", rotated_conic(900, 700, 40, 15, 10), rotated_conic(905, 702, 40, 12, 80), 855, 945),
]
for i in range(12):
    base = float(rng.choice([0, 500, 1500]))
    e1 = [base + rng.uniform(0, 50), base + rng.uniform(0, 50), rng.uniform(2, 60), rng.uniform(2, 60),
          rng.uniform(0, 180)]
    e2 = [e1[0] + rng.uniform(-40, 40), e1[1] + rng.uniform(-40, 40), rng.uniform(2, 60), rng.uniform(2, 60),
          rng.uniform(0, 180)]

    def x_range(e):
        t = np.radians(e[4])
        half = np.sqrt((e[2] * np.cos(t))**2 + (e[3] * np.sin(t))**2)
        return e[0] - half, e[0] + half

    (a0, a1), (b0, b1) = x_range(e1), x_range(e2)
    conic_cases.append(("random %d" % (i + 1), rotated_conic(*e1), rotated_conic(*e2), max(a0, b0), min(a1, b1)))

rows = []
for name, c1, c2, x0, x1 in conic_cases:
    ps = crossings(c1, c2, float(x0 + x1) / 2, float(-c1[4] / (2 * c1[2])))
    body = ", ".join("{%s, %s}" % (num(x), num(y)) for x, y in ps) or "{0, 0}"
    rows.append('    {"%s", {%s}, {%s}, %s, %s, %d, {%s}}' % (
        name, ", ".join(num(v) for v in c1), ", ".join(num(v) for v in c2), num(x0), num(x1), len(ps), body))
out.append("struct ConicPairRef { const char *name; double c1[6]; double c2[6]; double xFrom, xTo; int count; "
           "double p[4][2]; };")
out.append("static const ConicPairRef kConicPairRefs[] = {\n" + ",\n".join(rows) + "\n};")


# ---------------------------------------------------------------- circles through three points, any sides
# Triangles with vertical and horizontal sides, on the pixel grid and in decimals at several scales.
# The centre is solved in exact rational arithmetic from the doubles as stored, then rounded once.
from fractions import Fraction


def circle3_exact(p):
    (x1, y1), (x2, y2), (x3, y3) = [(Fraction(float(x)), Fraction(float(y))) for x, y in p]
    ux, uy, vx, vy = x2 - x1, y2 - y1, x3 - x1, y3 - y1
    cross = ux * vy - uy * vx
    u2, v2 = ux * ux + uy * uy, vx * vx + vy * vy
    dx, dy = (vy * u2 - uy * v2) / (2 * cross), (ux * v2 - vx * u2) / (2 * cross)
    return float(x1 + dx), float(y1 + dy), float(np.sqrt(float(dx * dx + dy * dy)))


grid_rng = np.random.default_rng(20250307)
tri = [
    [(0, 0), (0, 1), (1, 0)],
    [(0, 0), (10, 0), (0, 7)],
    [(3, 4), (3, 9), (8, 4)],
    [(5, 1), (5, 9), (12, 3)],
    [(1, 5), (9, 5), (4, 12)],
    [(0.1, 0.7), (0.1, 0.2), (0.35, 0.7)],
    [(1000.1, 2000.3), (1000.1, 2010.7), (1015.5, 2000.3)],
    [(0, 0), (1000, 0), (1000, 0.001)],
]
while len(tri) < 40:
    p = grid_rng.integers(0, 21, size=(3, 2)).astype(float)
    a, b = p[1] - p[0], p[2] - p[0]
    if a[0] * b[1] - a[1] * b[0] != 0:
        tri.append([tuple(v) for v in p])
for scale, offset in [(1.0, 0.0), (2000.0, 0.0), (100.0, 1e5)]:
    for i in range(10):
        p = np.round(offset + grid_rng.uniform(0, scale, size=(3, 2)), 2)
        k = int(grid_rng.integers(0, 2))
        p[1, k] = p[0, k]  # one side vertical (k = 0) or horizontal (k = 1)
        a, b = p[1] - p[0], p[2] - p[0]
        if abs(a[0] * b[1] - a[1] * b[0]) > 1e-3 * scale * scale:
            tri.append([tuple(v) for v in p])
rows = []
for p in tri:
    cx, cy, r = circle3_exact(p)
    rows.append("    {%s, %s, %s, %s}" % (pts(p), num(cx), num(cy), num(r)))
out.append("static const Circle3Ref kCircle3AnySideRefs[] = {\n" + ",\n".join(rows) + "\n};")

# ---------------------------------------------------------------- measure pairings (Intersection)
# Each case: pairing number (the measure's table), the two items' shapes, the expected crossings.
# Shapes: line (x0, y0, x1, y1), circle (cx, cy, r, 0), rectangle (x, y, w, h), upright ellipse
# (cx, cy, rx, ry). Lines and circles meet over whole lines and keep only points inside the scene
# W x H; segments (a rectangle's edges, the line with a rectangle) keep only crossings within.
W, H = 640.0, 480.0
pair_rng = np.random.default_rng(20261214)


def inside(p):
    return 0 <= p[0] <= W and 0 <= p[1] <= H


def line_circle(p0, p1, c, r):
    p0, p1, c = np.array(p0), np.array(p1), np.array(c)
    d = p1 - p0
    roots = np.roots([d @ d, 2 * d @ (p0 - c), (p0 - c) @ (p0 - c) - r * r])
    return [p0 + t * d for t in roots if abs(t.imag) < 1e-12]


def segment_cross(a0, a1, b0, b1):
    a0, a1, b0, b1 = map(np.array, (a0, a1, b0, b1))
    m = np.column_stack([a1 - a0, b0 - b1])
    if abs(np.linalg.det(m)) < 1e-12:
        return None
    t, u = np.linalg.solve(m, b0 - a0)
    return a0 + t * (a1 - a0) if 0 < t < 1 and 0 < u < 1 else None


def rect_edges(r):
    x, y, w, h = r
    k = [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]
    return [(k[0], k[1]), (k[1], k[2]), (k[3], k[2]), (k[0], k[3])]


def ellipse_line(e, p0, p1, segment):
    cx, cy, rx, ry = e
    p0, p1 = np.array(p0, float), np.array(p1, float)
    d = p1 - p0
    q = (p0 - (cx, cy)) / (rx, ry)
    v = d / (rx, ry)
    roots = np.roots([v @ v, 2 * v @ q, q @ q - 1])
    ts = sorted(t.real for t in roots if abs(t.imag) < 1e-12)
    return [p0 + t * d for t in ts if not segment or 0 <= t <= 1]


def ellipse_ellipse(a, b):
    # Walk round a, find where b's implicit function changes sign, and refine by bisection.
    def f(th):
        x = a[0] + a[2] * np.cos(th)
        y = a[1] + a[3] * np.sin(th)
        return ((x - b[0]) / b[2]) ** 2 + ((y - b[1]) / b[3]) ** 2 - 1

    th = np.linspace(0, 2 * np.pi, 200001)
    v = f(th)
    out = []
    for i in np.nonzero(np.sign(v[:-1]) != np.sign(v[1:]))[0]:
        lo, hi = th[i], th[i + 1]
        for _ in range(80):
            mid = (lo + hi) / 2
            if np.sign(f(mid)) == np.sign(f(lo)):
                lo = mid
            else:
                hi = mid
        t = (lo + hi) / 2
        out.append((a[0] + a[2] * np.cos(t), a[1] + a[3] * np.sin(t)))
    return out


def rnd(lo, hi):
    return float(np.round(pair_rng.uniform(lo, hi), 3))


def line_through_scene():
    return (rnd(20, 300), rnd(20, 460), rnd(340, 620), rnd(20, 460))


cases = []
# 1 line and circle: two crossings inside the scene
while sum(c[0] == 1 for c in cases) < 4:
    circ = (rnd(200, 440), rnd(160, 320), rnd(40, 140), 0.0)
    ln = line_through_scene()
    pts_ = line_circle(ln[:2], ln[2:], circ[:2], circ[2])
    if len(pts_) == 2 and all(inside(p) for p in pts_):
        cases.append((1, "LineItem", ln, "CircleItem", circ, pts_))
# 2 circle and circle
while sum(c[0] == 2 for c in cases) < 4:
    a = (rnd(150, 450), rnd(150, 330), rnd(30, 120), 0.0)
    b = (rnd(150, 450), rnd(150, 330), rnd(30, 120), 0.0)
    d = np.hypot(a[0] - b[0], a[1] - b[1])
    if abs(a[2] - b[2]) + 1 < d < a[2] + b[2] - 1:
        # On the radical line, then on a.
        ex = (np.array(b[:2]) - a[:2]) / d
        x = (d * d + a[2] ** 2 - b[2] ** 2) / (2 * d)
        y = np.sqrt(a[2] ** 2 - x * x)
        base = np.array(a[:2]) + x * ex
        n = np.array([-ex[1], ex[0]])
        cases.append((2, "CircleItem", a, "CircleItem", b, [base + y * n, base - y * n]))
# 3 rectangle and line segment
while sum(c[0] == 3 for c in cases) < 4:
    r = (rnd(100, 300), rnd(80, 200), rnd(80, 250), rnd(60, 200))
    ln = line_through_scene()
    pts_ = [x for e in rect_edges(r) for x in [segment_cross(ln[:2], ln[2:], *e)] if x is not None]
    if pts_:
        cases.append((3, "RectangleItem", r, "LineItem", ln, pts_))
# 4 rectangle and rectangle
while sum(c[0] == 4 for c in cases) < 4:
    a = (rnd(100, 300), rnd(80, 200), rnd(80, 250), rnd(60, 200))
    b = (rnd(100, 300), rnd(80, 200), rnd(80, 250), rnd(60, 200))
    pts_ = [x for e in rect_edges(a) for f in rect_edges(b) for x in [segment_cross(*e, *f)] if x is not None]
    if pts_:
        cases.append((4, "RectangleItem", a, "RectangleItem", b, pts_))
# 5 rectangle and circle: the whole line through each edge, both points of an edge inside or none
while sum(c[0] == 5 for c in cases) < 4:
    r = (rnd(150, 300), rnd(120, 220), rnd(80, 200), rnd(60, 160))
    circ = (rnd(200, 440), rnd(160, 320), rnd(40, 120), 0.0)
    pts_ = []
    for e in rect_edges(r):
        q = line_circle(e[0], e[1], circ[:2], circ[2])
        if len(q) == 2 and all(inside(p) for p in q):
            pts_ += q
    if pts_:
        cases.append((5, "RectangleItem", r, "CircleItem", circ, pts_))
# 6 line and line, whole lines
while sum(c[0] == 6 for c in cases) < 4:
    a, b = line_through_scene(), line_through_scene()
    m = np.column_stack([np.subtract(a[2:], a[:2]), np.subtract(b[:2], b[2:])])
    if abs(np.linalg.det(m)) > 1e3:
        t, _ = np.linalg.solve(m, np.subtract(b[:2], a[:2]))
        cases.append((6, "LineItem", a, "LineItem", b, [np.array(a[:2]) + t * np.subtract(a[2:], a[:2])]))
# 7 ellipse and ellipse
while sum(c[0] == 7 for c in cases) < 4:
    a = (rnd(250, 390), rnd(180, 300), rnd(60, 150), rnd(40, 120))
    b = (rnd(250, 390), rnd(180, 300), rnd(60, 150), rnd(40, 120))
    pts_ = ellipse_ellipse(a, b)
    if len(pts_) in (2, 4):
        cases.append((7, "EllipseItem", a, "EllipseItem", b, pts_))
# 8 ellipse and line, whole line
while sum(c[0] == 8 for c in cases) < 4:
    e = (rnd(250, 390), rnd(180, 300), rnd(60, 150), rnd(40, 120))
    ln = line_through_scene()
    pts_ = ellipse_line(e, ln[:2], ln[2:], False)
    if len(pts_) == 2 and np.hypot(*(pts_[0] - pts_[1])) > 1:
        cases.append((8, "EllipseItem", e, "LineItem", ln, pts_))
# 9 ellipse and rectangle, within the edges
while sum(c[0] == 9 for c in cases) < 4:
    e = (rnd(250, 390), rnd(180, 300), rnd(60, 150), rnd(40, 120))
    r = (rnd(150, 300), rnd(120, 220), rnd(80, 200), rnd(60, 160))
    pts_ = [p for ed in rect_edges(r) for p in ellipse_line(e, ed[0], ed[1], True)]
    if len(pts_) >= 2:
        cases.append((9, "EllipseItem", e, "RectangleItem", r, pts_))

rows = []
for k, ta, a, tb, b, pts_ in cases:
    rows.append('    {%d, "%s", {%s}, "%s", {%s}, %d, %s}' % (
        k, ta, ", ".join(num(v) for v in a), tb, ", ".join(num(v) for v in b), len(pts_),
        pts([tuple(p) for p in pts_] + [(0, 0)] * (16 - len(pts_)))))
out.append("struct PairingRef { int pairing; const char* typeA; double a[4]; const char* typeB; double b[4]; "
           "int count; double p[16][2]; };")
out.append("constexpr double kPairingSceneWidth = %s, kPairingSceneHeight = %s;" % (num(W), num(H)))
out.append("static const PairingRef kPairingRefs[] = {\n" + ",\n".join(rows) + "\n};")

path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "geometry_reference.h")
with open(path, "w") as f:
    f.write("// Generated by make_geometry_reference.py (numpy); do not edit by hand.\n#pragma once\n\n")
    f.write("\n\n".join(out) + "\n")
print("wrote", path)
