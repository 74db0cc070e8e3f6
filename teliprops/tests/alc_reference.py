#!/usr/bin/env python3
"""Expected rows for tst_automaticlevelcontrol, worked out apart from the C++ code.

Written from the control law's description (float32 rounding emulated with struct), run by hand
(python3 alc_reference.py) and pasted into the test's _data() table."""
import math, struct

def f32(v):
    return struct.unpack('f', struct.pack('f', v))[0]

KG, KX = 0.5, 100.0

def step_gain(st, d):
    g = f32(d * KG + st['g'])
    if not math.isfinite(g): g = st['gmin']
    if g > st['gmax']: g = st['gmax']
    if st['gmin'] > g: g = st['gmin']
    if g == st['g']: return False
    st['g'] = g; return True

def step_expo(st, d):
    x = st['x']
    base = math.log(x) / math.log(2.0) if x > 0 else 1.0
    if not base >= 1.0: base = 1.0
    n = f32(base * (d * KX) + x)
    if not math.isfinite(n): n = st['xmin']
    if n > st['xmax']: n = st['xmax']
    if st['xmin'] > n: n = st['xmin']
    if n == x: return False
    st['x'] = n; return True

def calc(t, sp, thr, level, st):
    s = 1.0 if sp < 1 else float(sp)
    e = (s - f32(level)) / s
    dark, bright = e > thr, e < -thr
    g, gmin, gmax, x, xmin, xmax = st['g'], st['gmin'], st['gmax'], st['x'], st['xmin'], st['xmax']
    if t == 0:
        if dark:
            if x < xmax and g > gmin:
                a = step_gain(st, -0.5 * e); b = step_expo(st, 2.0 * e); return a or b
            return step_gain(st, e) if x == xmax else step_expo(st, e)
        if bright: return step_gain(st, e) if g > gmin else step_expo(st, e)
        if g > gmin and x < xmax:
            return step_expo(st, 0.1) if step_gain(st, -0.1) else False
        return False
    if t == 1:
        if dark:
            if g < gmax and x > xmin:
                a = step_expo(st, -0.5 * e); b = step_gain(st, 2.0 * e); return a or b
            return step_expo(st, e) if g == gmax else step_gain(st, e)
        if bright: return step_expo(st, e) if x > xmin else step_gain(st, e)
        if x > xmin and g < gmax:
            return step_gain(st, 0.1) if step_expo(st, -0.1) else False
        return False
    if t == 2:
        if dark: return step_gain(st, e) if g < gmax else step_expo(st, e)
        if bright: return step_gain(st, e) if g > gmin else step_expo(st, e)
        return False
    if t == 3:
        if dark: return step_expo(st, e) if x < xmax else step_gain(st, e)
        if bright: return step_expo(st, e) if x > xmin else step_gain(st, e)
        return False
    if t == 4: return (dark or bright) and step_gain(st, e)
    if t == 5: return (dark or bright) and step_expo(st, e)
    return False

# name, type, set point, threshold, level, gmin, gmax, g, xmin, xmax, x
levels = {'dark': 64, 'bright': 192, 'band': 128}
limits = {
    'free': (1, 16, 4, 100, 50000, 5000),
    'gain at min': (1, 16, 1, 100, 50000, 5000),
    'gain at max': (1, 16, 16, 100, 50000, 5000),
    'expo at min': (1, 16, 4, 100, 50000, 100),
    'expo at max': (1, 16, 4, 100, 50000, 50000),
    'crossed': (8, 4, 6, 6000, 3000, 5000),
}
rows = []
for t in range(6):
    for ln, lv in levels.items():
        for cn, c in limits.items():
            rows.append((f'type {t} {ln} {cn}', t, 128, 0.1, lv) + c)
rows += [
    ('e = +T is in the band', 2, 100, 0.25, 75, 1, 16, 4, 100, 50000, 5000),
    ('e = -T is in the band', 3, 100, 0.25, 125, 1, 16, 4, 100, 50000, 5000),
    ('type 0 e = T trades', 0, 100, 0.25, 75, 1, 16, 4, 100, 50000, 5000),
    ('set point 0 counts as 1', 5, 0, 0.1, 0, 1, 16, 4, 100, 50000, 5000),
    ('exposure 0 steps from base 1', 5, 128, 0.1, 64, 1, 16, 4, 0, 50000, 0),
    ('exposure 1 moves', 5, 128, 0.1, 64, 1, 16, 4, 0, 50000, 1),
    ('exposure 0.5 brightens', 5, 128, 0.1, 64, 1, 16, 4, 0, 50000, 0.5),
    ('exposure -3 brightens', 5, 128, 0.1, 64, 1, 16, 4, -10, 50000, -3),
    ('unknown type', 6, 128, 0.1, 64, 1, 16, 4, 100, 50000, 5000),
]
for r in rows:
    name, t, sp, thr, lv, gmin, gmax, g, xmin, xmax, x = r
    st = dict(gmin=f32(gmin), gmax=f32(gmax), g=f32(g), xmin=f32(xmin), xmax=f32(xmax), x=f32(x))
    res = calc(t, sp, thr, lv, st)
    lit = lambda v: repr(float(v)) + 'f'
    print(f'  QTest::newRow("{name}") << {t} << {sp} << {thr} << {lit(lv)} << {lit(gmin)} << {lit(gmax)}'
          f' << {lit(g)} << {lit(xmin)} << {lit(xmax)} << {lit(x)} << {str(bool(res)).lower()}'
          f' << {lit(st["g"])} << {lit(st["x"])};')
