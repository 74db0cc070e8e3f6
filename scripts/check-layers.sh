#!/usr/bin/env bash
# Fails when a source file includes a header across a forbidden direction between layers:
#   items -> app; processing -> items, app, processingpanels; processingpanels -> items, app;
#   report, platform, common, outside -> app;
#   common -> items; report -> items; network -> app, items;
#   app/scene -> app/dockpages, app/shell.
# Also fails when a quoted include of a header of another folder does not name that folder from
# its top folder ("tools/lineitem.h", not "lineitem.h"; a header at the top folder's root, such as
# "calibration.h", has no folder to name), and when two headers outside the test folders share a
# name: each include then means one header, read from its text alone.
# Usage: check-layers.sh [--root DIR] [--allow FILE]
# The allow list holds known offences still to be removed, one "file:include" a line, or
# "header:NAME" for a header name still shared.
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
SOURCE = (".h", ".hpp", ".cpp", ".cc", ".c")
HEADER = (".h", ".hpp")
TEST_FOLDERS = {"tests", "testsupport", "fuzz"}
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

def test_support(path):
    parts = path.split("/")
    return parts[0] == "bench" or any(p in TEST_FOLDERS for p in parts[:-1])

files = []
tops = sorted(x for x in os.listdir(root) if os.path.isdir(os.path.join(root, x))
              and not x.startswith(".") and not x.startswith("build")
              and not os.path.exists(os.path.join(root, x, "CMakeCache.txt")))
for top in tops:
    for d, dirs, names in os.walk(os.path.join(root, top)):
        dirs[:] = [x for x in dirs if not x.startswith(".")]
        for n in names:
            files.append(os.path.relpath(os.path.join(d, n), root).replace(os.sep, "/"))
files.sort()
known = set(files)
headers = [f for f in files if f.endswith(HEADER) and not test_support(f)]
support_by_name = {}
for f in files:
    if f.endswith(HEADER) and test_support(f):
        support_by_name.setdefault(os.path.basename(f), []).append(f)
by_name = {}
for f in headers:
    by_name.setdefault(os.path.basename(f), []).append(f)

def resolve(src, inc, quoted=True):
    """The files a quoted include reaches, as the compiler finds them when every library publishes
    its top folder: beside (or relative to) the including file, else below a top folder, else a
    test folder's header by its name (the test support libraries publish their folders)."""
    here = os.path.normpath(os.path.join(os.path.dirname(src), inc)).replace(os.sep, "/")
    if quoted and here in known:
        return [here]
    below = [t + "/" + inc for t in tops if t + "/" + inc in known]
    if below:
        return below
    if quoted and "/" not in inc:
        return support_by_name.get(inc, [])
    return []

allowed = set()
if os.path.exists(allow_path):
    with open(allow_path, encoding="utf-8") as fh:
        for ln in fh:
            ln = ln.split("#", 1)[0].strip()
            if ln:
                allowed.add(ln)

# Quoted includes, and bracketed ones that name this tree's headers (our own outside libraries).
inc_re = re.compile(r'^\s*#\s*include\s*(["<])([^">]+)[">]')
offences, used = [], set()

def report(key, line):
    if key in allowed:
        used.add(key)
    else:
        offences.append(line)

for name, same in sorted(by_name.items()):
    if len(same) > 1:
        report(f"header:{name}", f'duplicate header name "{name}": ' + " ".join(same))

for src in files:
    if not src.endswith(SOURCE):
        continue
    frm = layer(src)
    with open(os.path.join(root, src), encoding="utf-8", errors="replace") as fh:
        for no, text in enumerate(fh, 1):
            m = inc_re.match(text)
            if not m:
                continue
            quoted, inc = m.group(1) == '"', m.group(2)
            key = f"{src}:{inc}"
            where = f'{src}:{no}: #include "{inc}"' if quoted else f"{src}:{no}: #include <{inc}>"
            cands = resolve(src, inc, quoted)
            if not cands:
                # A header of another folder written without the folder from its top folder.
                named = [h for h in by_name.get(os.path.basename(inc), [])
                         if h == inc or h.endswith("/" + inc)]
                if named:
                    write = " or ".join(f'"{h.split("/", 1)[1]}"' for h in named)
                    report(key, f"{where} names no folder from its top folder: write {write}")
                continue  # generated (ui_*.h, *.moc) or from outside the tree
            if len(cands) > 1:
                report(key, f"{where} is ambiguous: " + ", ".join(cands))
                continue
            to = layer(cands[0])
            if forbidden(frm, to):
                report(key, f"{where} (from {frm} to {to})")

for line in offences:
    print(line)
for key in sorted(allowed - used):
    print(f"note: {os.path.relpath(allow_path, root)}: '{key}' no longer needed")
if offences:
    print(f"check-layers: {len(offences)} offence(s)", file=sys.stderr)
    sys.exit(1)
PY
