#!/usr/bin/env bash
# Fails when a source file includes a header across a forbidden direction between layers:
#   items -> app; processing -> items, app, processingpanels; processingpanels -> items, app;
#   report, platform, common, outside -> app;
#   common -> items; report -> items; network -> app, items;
#   app/scene -> app/dockpages, app/shell.
# Usage: check-layers.sh [--root DIR] [--allow FILE]
# The allow list holds known offences still to be removed, one "file:include" a line.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
allow=""
while [ $# -gt 0 ]; do
  case "$1" in
    --root) root="$2"; shift 2 ;;
    --allow) allow="$2"; shift 2 ;;
    *) echo "usage: $0 [--root DIR] [--allow FILE]" >&2; exit 2 ;;
  esac
done
[ -n "$allow" ] || allow="$root/scripts/layers-allow.txt"

exec python3 - "$root" "$allow" <<'PY'
import os, re, sys

root, allow_path = sys.argv[1], sys.argv[2]
TOPS = ("app", "items", "processing", "processingpanels", "report", "platform", "common", "outside",
        "network")
SOURCE = (".h", ".hpp", ".cpp", ".cc", ".c")
# app/ is split where a rule names a subfolder; the rest of app/ is one layer.
APP_SUB = ("scene", "dockpages", "shell")
FORBIDDEN = {
    "items": {"app"},
    # The processing core stays free of widgets: its panels build on it, never the reverse.
    "processing": {"items", "app", "processingpanels"},
    "processingpanels": {"items", "app"},
    "report": {"app", "items"},
    "platform": {"app"},
    "common": {"app", "items"},
    "outside": {"app"},
    "network": {"app", "items"},
    "app/scene": {"app/dockpages", "app/shell"},
}

def layer(rel):
    parts = rel.split("/")
    if parts[0] != "app":
        return parts[0]
    if len(parts) > 2 and parts[1] in APP_SUB:
        return "app/" + parts[1]
    return "app"

def broad(l):
    return l.split("/")[0]

def forbidden(frm, to):
    if frm == to:
        return False
    banned = FORBIDDEN.get(frm, set()) | FORBIDDEN.get(broad(frm), set())
    return to in banned or broad(to) in banned

files = []
for top in TOPS:
    for d, dirs, names in os.walk(os.path.join(root, top)):
        dirs[:] = [x for x in dirs if not x.startswith(".") and not x.startswith("build")]
        for n in names:
            files.append(os.path.relpath(os.path.join(d, n), root).replace(os.sep, "/"))
files.sort()
known = set(files)
by_name = {}
for f in files:
    by_name.setdefault(os.path.basename(f), []).append(f)

def resolve(src, inc):
    """Where a quoted include comes from: beside the including file first (as the compiler
    looks), else any project file whose path ends with the included path (the include
    directories the targets add). A name found in several layers resolves to the including
    file's own layer if one candidate lies there; otherwise, if any candidate lies across a
    forbidden direction, the include is reported as ambiguous (name the folder to settle it)."""
    here = os.path.normpath(os.path.join(os.path.dirname(src), inc)).replace(os.sep, "/")
    if here in known:
        return [here]
    cands = [f for f in by_name.get(os.path.basename(inc), [])
             if f == inc or f.endswith("/" + inc)]
    if len({layer(c) for c in cands}) > 1:
        own = [c for c in cands if layer(c) == layer(src)]
        if own:
            return own[:1]
    return cands

allowed = set()
if os.path.exists(allow_path):
    with open(allow_path, encoding="utf-8") as fh:
        for ln in fh:
            ln = ln.split("#", 1)[0].strip()
            if ln:
                allowed.add(ln)

inc_re = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
offences, used, ambiguous = [], set(), []
for src in files:
    if not src.endswith(SOURCE):
        continue
    frm = layer(src)
    with open(os.path.join(root, src), encoding="utf-8", errors="replace") as fh:
        for no, text in enumerate(fh, 1):
            m = inc_re.match(text)
            if not m:
                continue
            inc = m.group(1)
            cands = resolve(src, inc)  # none: generated (ui_*.h, *.moc) or from outside the tree
            if len({layer(c) for c in cands}) > 1:
                if not any(forbidden(frm, layer(c)) for c in cands):
                    continue
                ambiguous.append(f'{src}:{no}: #include "{inc}" is ambiguous: '
                                 + ", ".join(cands) + " (write the folder in the include)")
                continue
            if not cands:
                continue
            to = layer(cands[0])
            if not forbidden(frm, to):
                continue
            key = f"{src}:{inc}"
            if key in allowed:
                used.add(key)
                continue
            offences.append(f'{src}:{no}: #include "{inc}" (from {frm} to {to})')

for line in offences + ambiguous:
    print(line)
for key in sorted(allowed - used):
    print(f"note: {os.path.relpath(allow_path, root)}: '{key}' no longer needed")
if offences or ambiguous:
    print(f"check-layers: {len(offences) + len(ambiguous)} forbidden include(s)", file=sys.stderr)
    sys.exit(1)
PY
