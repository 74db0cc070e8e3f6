#!/usr/bin/env python3
"""Writes DXF drawings with ezdxf and, beside them, what ezdxf reads back from them (fixtures.json):
per file its layers, its model-space entities, the exact extent of its expanded geometry and
points along that geometry, all in drawing units (1000 per millimetre)."""
import json
import math
import sys

import ezdxf
from ezdxf import bbox, path
from ezdxf.colors import aci2rgb
from ezdxf.math import Vec3

FACTOR = {0: 1000.0, 1: 25400.0, 4: 1000.0}


def build(doc, version):
    doc.layers.add("Lines", color=1)
    doc.layers.add("Curves", color=5)
    off = doc.layers.add("Hidden", color=3)
    off.off()
    doc.layers.add("Höhe_Ω", color=30)
    msp = doc.modelspace()
    msp.add_line((0, 0), (50, 0), dxfattribs={"layer": "Lines"})
    msp.add_line((50, 0), (50, 20), dxfattribs={"layer": "Lines"})
    msp.add_circle((10, 10), 4, dxfattribs={"layer": "Curves"})
    msp.add_arc((30, 10), 5, 200, 340, dxfattribs={"layer": "Curves"})
    msp.add_arc((40, 5), 3, 300, 60, dxfattribs={"layer": "Curves"})
    msp.add_point((5, 18), dxfattribs={"layer": "Lines"})
    msp.add_solid([(0, 22), (4, 22), (0, 25), (4, 25)], dxfattribs={"layer": "Hidden"})
    msp.add_trace([(6, 22), (9, 22), (6, 24), (9, 24)], dxfattribs={"layer": "Hidden"})
    msp.add_3dface([(11, 22), (14, 22), (14, 25), (11, 25)], dxfattribs={"layer": "Hidden"})
    msp.add_text("Maß Ω", dxfattribs={"layer": "Höhe_Ω", "height": 2.5, "insert": (2, 2)})
    if version == "R12":
        msp.add_polyline2d([(0, -5, 0, 0, 0.5), (10, -5, 0, 0, 0), (10, -10, 0, 0, -1), (0, -10)],
                           format="xyseb", close=True, dxfattribs={"layer": "Lines"})
    else:
        msp.add_lwpolyline([(0, -5, 0.5), (10, -5, 0), (10, -10, -1), (0, -10, 0)], format="xyb",
                           close=True, dxfattribs={"layer": "Lines"})
        msp.add_ellipse((60, 10), major_axis=(6, 2), ratio=0.5, start_param=0.3, end_param=4.0,
                        dxfattribs={"layer": "Curves"})
        msp.add_ellipse((70, -5), major_axis=(0, 3), ratio=0.4, dxfattribs={"layer": "Curves"})
        msp.add_spline(fit_points=None, degree=3, dxfattribs={"layer": "Curves"}).set_open_uniform(
            [(0, 30), (10, 40), (20, 28), (30, 35), (40, 30)])
        msp.add_mtext("Zeile eins\\PZeile zwei", dxfattribs={"layer": "Höhe_Ω", "char_height": 3,
                                                             "insert": (20, 50)})


def build_nested(doc):
    doc.layers.add("Outer", color=2)
    doc.layers.add("Inner", color=6)
    inner = doc.blocks.new("INNER", base_point=(1, 1))
    inner.add_circle((1, 1), 2)            # layer 0: takes the insert's layer
    inner.add_arc((4, 1), 1.5, 0, 120, dxfattribs={"layer": "Inner"})
    inner.add_line((0, 0), (3, 0), dxfattribs={"layer": "Inner"})
    outer = doc.blocks.new("OUTER")
    outer.add_blockref("INNER", (10, 0), dxfattribs={"rotation": 30, "layer": "0"})
    outer.add_blockref("INNER", (0, 10), dxfattribs={"xscale": 2, "yscale": 0.5})
    outer.add_line((0, 0), (5, 5))
    msp = doc.modelspace()
    msp.add_blockref("OUTER", (100, 100), dxfattribs={"layer": "Outer", "xscale": 1.5, "yscale": 1.5,
                                                      "rotation": 10})
    grid = msp.add_blockref("INNER", (0, 0), dxfattribs={"layer": "Outer", "rotation": 90})
    grid.grid(size=(2, 3), spacing=(8, 9))
    msp.add_blockref("OUTER", (-50, 20), dxfattribs={"xscale": -1})


MIRRORED = {"extrusion": (0, 0, -1), "layer": "Mirrored"}
TILTED = {"extrusion": (1, -2, 2), "layer": "Mirrored"}


def build_mirrored(doc, only=None):
    """Entities in the plane seen from below, as CAD programs write mirrored geometry; each alone
    in a file of its own (`only`) or all together."""
    doc.layers.add("Mirrored", color=4)
    msp = doc.modelspace()
    add = {
        "arc": lambda: msp.add_arc((30, 10), 5, 20, 110, dxfattribs=MIRRORED),
        "circle": lambda: msp.add_circle((40, -12), 3, dxfattribs=MIRRORED),
        "ellipse": lambda: msp.add_ellipse((-20, 15), major_axis=(6, 2), ratio=0.5, start_param=0.3,
                                           end_param=2.5, dxfattribs=MIRRORED),
        "lwpolyline": lambda: msp.add_lwpolyline([(10, 5, 0.7), (25, 5, 0), (25, 15, -0.4), (12, 18, 0)],
                                                 format="xyb", close=True,
                                                 dxfattribs=dict(MIRRORED, elevation=3)),
        "tilted arc": lambda: msp.add_arc((8, -4, 2), 6, 300, 80, dxfattribs=TILTED),
    }
    for name, make in add.items():
        if only is None or name == only:
            make()


def expand(entities, inherited=None):
    """(entity, layer) for every entity of the expanded drawing: entities of a block on layer 0
    take the layer of the insert that places them."""
    for e in entities:
        layer = e.dxf.layer
        if inherited is not None and layer == "0":
            layer = inherited
        if e.dxftype() == "INSERT":
            inserts = e.multi_insert() if e.mcount > 1 else [e]
            for single in inserts:
                yield from expand(single.virtual_entities(), layer)
        else:
            yield e, layer


def p2(v, k):
    return [v[0] * k, v[1] * k]


def record(e, k):
    t = e.dxftype()
    r = {"type": t, "layer": e.dxf.layer}
    if t == "LINE":
        r["points"] = [p2(e.dxf.start, k), p2(e.dxf.end, k)]
    elif t == "POINT":
        r["points"] = [p2(e.dxf.location, k)]
    elif t == "CIRCLE":
        r["center"] = p2(e.dxf.center, k)
        r["radius"] = e.dxf.radius * k
    elif t == "ARC":
        r["center"] = p2(e.dxf.center, k)
        r["radius"] = e.dxf.radius * k
        r["angles"] = [e.dxf.start_angle, e.dxf.end_angle]
    elif t == "ELLIPSE":
        r["center"] = p2(e.dxf.center, k)
        r["major"] = p2(e.dxf.major_axis, k)
        r["ratio"] = e.dxf.ratio
        r["params"] = [e.dxf.start_param, e.dxf.end_param]
    elif t == "LWPOLYLINE":
        pts = list(e.get_points("xyb"))
        r["points"] = [[p[0] * k, p[1] * k] for p in pts]
        r["bulges"] = [p[2] for p in pts]
        r["closed"] = e.closed
    elif t == "POLYLINE":
        r["points"] = [p2(v.dxf.location, k) for v in e.vertices]
        r["bulges"] = [v.dxf.bulge for v in e.vertices]
        r["closed"] = e.is_closed
    elif t == "SPLINE":
        r["controls"] = [p2(c, k) for c in e.control_points]
        r["knots"] = list(e.knots)
        r["degree"] = e.dxf.degree
    elif t in ("SOLID", "TRACE"):
        v = [e.dxf.vtx0, e.dxf.vtx1, e.dxf.vtx3, e.dxf.vtx2]
        r["points"] = [p2(p, k) for p in v]
    elif t == "3DFACE":
        r["points"] = [p2(p, k) for p in (e.dxf.vtx0, e.dxf.vtx1, e.dxf.vtx2, e.dxf.vtx3)]
    elif t == "TEXT":
        r["points"] = [p2(e.dxf.insert, k)]
        r["text"] = e.dxf.text
        r["height"] = e.dxf.height * k
    elif t == "MTEXT":
        r["points"] = [p2(e.dxf.insert, k)]
        r["text"] = e.plain_text()
        r["height"] = e.dxf.char_height * k
    else:
        return None
    return r


def exact_extent(primitives, k):
    """Arcs and ellipses by their exact extremes, the rest by ezdxf's bounding box."""
    lo = [math.inf, math.inf]
    hi = [-math.inf, -math.inf]

    def add(x, y):
        lo[0], lo[1] = min(lo[0], x), min(lo[1], y)
        hi[0], hi[1] = max(hi[0], x), max(hi[1], y)

    for e in primitives:
        t = e.dxftype()
        if t in ("TEXT", "MTEXT"):
            add(e.dxf.insert[0], e.dxf.insert[1])
            continue
        if t in ("CIRCLE", "ARC", "ELLIPSE"):
            if t == "ELLIPSE":
                # in world coordinates; the extrusion turns the minor axis
                c, m, ratio = e.dxf.center, e.dxf.major_axis, e.dxf.ratio
                n = e.dxf.extrusion.cross(m).normalize(m.magnitude * ratio)
                a0, a1 = e.dxf.start_param, e.dxf.end_param
            else:
                # in object coordinates
                ocs = e.ocs()
                r = e.dxf.radius
                c = ocs.to_wcs(e.dxf.center)
                o = ocs.to_wcs(Vec3(0, 0, 0))
                m, n = ocs.to_wcs(Vec3(r, 0, 0)) - o, ocs.to_wcs(Vec3(0, r, 0)) - o
                c = Vec3(c)
                a0, a1 = (0, 2 * math.pi) if t == "CIRCLE" else (math.radians(e.dxf.start_angle),
                                                                  math.radians(e.dxf.end_angle))
            while a1 <= a0:
                a1 += 2 * math.pi
            cand = [a0, a1]
            for axis in (0, 1):
                base = math.atan2(n[axis], m[axis])
                for t0 in (base, base + math.pi):
                    t0 += math.ceil((a0 - t0) / (2 * math.pi)) * 2 * math.pi
                    if t0 <= a1:
                        cand.append(t0)
            for a in cand:
                add(c[0] + m[0] * math.cos(a) + n[0] * math.sin(a), c[1] + m[1] * math.cos(a) + n[1] * math.sin(a))
            continue
        if t in ("LWPOLYLINE", "POLYLINE") and any(abs(b) > 0 for b in bulges_of(e)):
            for seg in path.make_path(e).flattening(1e-7):
                add(seg[0], seg[1])
            continue
        box = bbox.extents([e], flatten=0)
        if box.has_data:
            add(box.extmin[0], box.extmin[1])
            add(box.extmax[0], box.extmax[1])
    return [lo[0] * k, lo[1] * k, hi[0] * k, hi[1] * k]


def bulges_of(e):
    if e.dxftype() == "LWPOLYLINE":
        return [p[2] for p in e.get_points("xyb")]
    return [v.dxf.bulge for v in e.vertices]


def flattening(primitives, k):
    """Points along each layer's geometry."""
    pts = {}
    for e, layer in primitives:
        if e.dxftype() in ("TEXT", "MTEXT", "POINT"):
            continue
        try:
            p = path.make_path(e)
        except TypeError:
            continue
        pts.setdefault(layer, []).extend([v[0] * k, v[1] * k] for v in p.flattening(0.01))
    return pts


def main(folder):
    out = []
    files = [("r12.dxf", "R12", None, lambda d: build(d, "R12")),
             ("r2000_inch.dxf", "R2000", 1, lambda d: build(d, "R2000")),
             ("r2018_mm.dxf", "R2018", 4, lambda d: build(d, "R2018")),
             ("nested.dxf", "R2000", 4, build_nested),
             ("unitless.dxf", "R2000", 0, lambda d: build(d, "R2000")),
             ("mirrored.dxf", "R2000", 4, build_mirrored)]
    for only in ("arc", "circle", "ellipse", "lwpolyline", "tilted arc"):
        files.append((f"mirrored {only}.dxf", "R2000", 4, lambda d, only=only: build_mirrored(d, only)))
    for name, version, units, builder in files:
        doc = ezdxf.new(version)
        if units is not None:
            doc.header["$INSUNITS"] = units
        builder(doc)
        doc.saveas(f"{folder}/{name}")
        doc = ezdxf.readfile(f"{folder}/{name}")
        units = doc.header.get("$INSUNITS", 0) if version != "R12" else 0
        k = FACTOR[units]
        msp = doc.modelspace()
        primitives = list(expand(msp))
        layers = [{"name": l.dxf.name, "aci": abs(l.dxf.color), "on": l.is_on(),
                   "rgb": list(aci2rgb(abs(l.dxf.color)))} for l in doc.layers]
        counts = {}
        for e, layer in primitives:
            key = e.dxftype() + "/" + layer
            counts[key] = counts.get(key, 0) + 1
        box = bbox.extents(msp)
        out.append({
            "file": name,
            "bbox": [box.extmin[0] * k, box.extmin[1] * k, box.extmax[0] * k, box.extmax[1] * k],
            "factor": k,
            "layers": layers,
            "entities": [r for r in (record(e, k) for e in msp) if r],
            "counts": counts,
            "extent": exact_extent([e for e, _ in primitives], k),
            "flattening": flattening(primitives, k),
        })
    with open(f"{folder}/fixtures.json", "w", encoding="utf-8") as f:
        json.dump(out, f, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
