#!/usr/bin/env python3
"""Reads a DXF file with ezdxf and prints what the export test checks, as JSON: the audit's
error count, $INSUNITS, $EXTMIN/$EXTMAX and every model-space entity."""
import json
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
out = {
    "errors": len(auditor.errors),
    "insunits": doc.header.get("$INSUNITS", None),
    "extmin": list(doc.header.get("$EXTMIN", (0, 0, 0)))[:2],
    "extmax": list(doc.header.get("$EXTMAX", (0, 0, 0)))[:2],
    "entities": [],
}
for e in doc.modelspace():
    t = e.dxftype()
    r = {"type": t}
    if t == "LINE":
        r["points"] = [list(e.dxf.start)[:2], list(e.dxf.end)[:2]]
    elif t == "CIRCLE":
        r["center"] = list(e.dxf.center)[:2]
        r["radius"] = e.dxf.radius
    elif t == "POLYLINE":
        r["points"] = [list(v.dxf.location)[:2] for v in e.vertices]
        r["closed"] = e.is_closed
    elif t == "TEXT":
        r["text"] = e.dxf.text
    out["entities"].append(r)
print(json.dumps(out))
