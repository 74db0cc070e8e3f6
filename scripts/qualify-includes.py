#!/usr/bin/env python3
"""Rewrites quoted includes (and bracketed ones of this tree's headers) so that each names its header's folder from the root of the header's
top folder: "tools/lineitem.h" (items/tools/lineitem.h), "system/systeminfo.h"
(platform/system/systeminfo.h), "processingfactory.h" (processing/processingfactory.h). A header
beside the including file stays as it is written; headers of test folders (tests/, testsupport/,
fuzz/, bench/) are left as they are written too.

Each include is first resolved the way the compiler finds it while every source folder is an
include folder: beside the including file (or relative to it), else the one file of the tree whose
path ends with the written text, preferring the including file's own top folder when several do.
So run it on a tree that still builds with those include folders; it reads nothing of a build.
Running it again changes nothing. Includes it cannot resolve to one file are listed, left as they
are, and make the exit status 1.

Usage: qualify-includes.py [--root DIR] [--dry-run]
"""
import argparse
import os
import re
import sys

SOURCE = (".h", ".hpp", ".cpp", ".cc", ".c", ".h.in", ".cpp.in")
HEADER = (".h", ".hpp")
TEST_FOLDERS = {"tests", "testsupport", "fuzz"}
# Quoted includes, and bracketed ones of this tree's headers (our own outside libraries).
INCLUDE = re.compile(r'^(\s*#\s*include\s*(?P<open>["<]))([^">]+)([">].*)$', re.DOTALL)


def tree_files(root):
    files = []
    for d, dirs, names in os.walk(root):
        rel_dir = os.path.relpath(d, root)
        # Build folders hold generated headers of their own, whatever their name.
        dirs[:] = sorted(x for x in dirs if not x.startswith(".")
                         and not (rel_dir == "." and (x.startswith("build")
                                                      or os.path.exists(os.path.join(d, x, "CMakeCache.txt")))))
        for n in names:
            files.append(os.path.normpath(os.path.join(rel_dir, n)).replace(os.sep, "/"))
    return sorted(files)


def top(path):
    return path.split("/", 1)[0]


def is_test_support(path):
    parts = path.split("/")
    return parts[0] == "bench" or any(p in TEST_FOLDERS for p in parts[:-1])


def canonical(header):
    """The include text of a header seen from outside its folder: its path below its top folder."""
    return header.split("/", 1)[1] if "/" in header else header


class Resolver:
    def __init__(self, files):
        self.known = set(files)
        self.by_name = {}
        for f in files:
            self.by_name.setdefault(os.path.basename(f), []).append(f)

    def resolve(self, src, inc, quoted=True):
        """The tree files an include can mean today: one, none (generated or outside the tree),
        or several (ambiguous)."""
        here = os.path.normpath(os.path.join(os.path.dirname(src), inc)).replace(os.sep, "/")
        if quoted and here in self.known:
            return [here]
        cands = [f for f in self.by_name.get(os.path.basename(inc), []) if f.endswith("/" + inc)]
        if len(cands) > 1:
            own = [c for c in cands if top(c) == top(src)]
            if own:
                cands = own
        return cands


def rewrite(root, dry_run):
    files = tree_files(root)
    resolver = Resolver(files)
    changed_files, changed_includes, ambiguous = 0, 0, []
    for src in files:
        if not src.endswith(SOURCE):
            continue
        path = os.path.join(root, src)
        with open(path, encoding="utf-8", errors="surrogateescape", newline="") as fh:
            lines = fh.read().splitlines(keepends=True)
        changed = False
        for i, line in enumerate(lines):
            m = INCLUDE.match(line)
            inc = m.group(3) if m else ""
            if not m or "@" in inc:
                continue
            quoted = m.group("open") == '"'
            cands = resolver.resolve(src, inc, quoted)
            if len(cands) > 1:
                ambiguous.append(f'{src}:{i + 1}: "{inc}" could be ' + ", ".join(cands))
                continue
            if not cands:
                continue
            header = cands[0]
            if not header.endswith(HEADER) or is_test_support(header):
                continue
            if quoted and os.path.dirname(header) == os.path.dirname(src):
                continue  # beside the including file: as written
            wanted = canonical(header)
            if inc == wanted:
                continue
            lines[i] = m.group(1) + wanted + m.group(4)
            changed = True
            changed_includes += 1
        if changed:
            changed_files += 1
            if not dry_run:
                with open(path, "w", encoding="utf-8", errors="surrogateescape", newline="") as fh:
                    fh.write("".join(lines))
    for a in ambiguous:
        print(a)
    verb = "would rewrite" if dry_run else "rewrote"
    print(f"qualify-includes: {verb} {changed_includes} include(s) in {changed_files} file(s); "
          f"{len(ambiguous)} ambiguous left as written", file=sys.stderr)
    return 1 if ambiguous else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--dry-run", action="store_true", help="count, change nothing")
    args = parser.parse_args()
    return rewrite(os.path.abspath(args.root), args.dry_run)


if __name__ == "__main__":
    sys.exit(main())
