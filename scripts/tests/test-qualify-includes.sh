#!/usr/bin/env bash
# qualify-includes.py on a small fixture tree: includes of another folder's headers come out
# named from their top folder (bracketed ones of the tree's headers too), the rest stay as
# written, and a second run changes nothing.
set -u
script="$(cd "$(dirname "$0")/.." && pwd)/qualify-includes.py"
work=$(mktemp -d "${TMPDIR:-/tmp}/qualify-includes.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

t="$work/t"
mkdir -p "$t"/app/scene "$t"/items/framework "$t"/items/tools "$t"/items/tests "$t"/platform/system \
         "$t"/network "$t"/camera "$t"/camtool "$t"/camera/tests "$t"/build/items
: > "$t"/items/framework/abstractbaseitem.h
: > "$t"/items/tools/lineitem.h
: > "$t"/items/tests/nearness.h
: > "$t"/platform/system/systeminfo.h
: > "$t"/network/linkaro.h
: > "$t"/camera/selector.h
: > "$t"/camtool/selector.h
: > "$t"/build/items/abstractbaseitem.h
printf '#include "lineitem.h"\n#include "abstractbaseitem.h"\n#include "../framework/abstractbaseitem.h"\r\n' \
  > "$t"/items/tools/lineitem.cpp
printf '#include "scene.h"\n#include  "lineitem.h" // the tool\n#include "systeminfo.h"\n#include "linkaro.h"\n#include "ui_scene.h"\n#include <lineitem.h>\n' \
  > "$t"/app/scene/scene.cpp
: > "$t"/app/scene/scene.h
printf '#include "nearness.h"\n#include "tools/lineitem.h"\n' > "$t"/items/tests/tst_line.cpp
printf '#include "selector.h"\n' > "$t"/camera/tests/tst_selector.cpp
printf '#include "@BLOCKCAM_HEADER@"\n#include "abstractbaseitem.h"\n// Latin-1: caf\xe9\n' > "$t"/camera/dialog.h.in

expect() {  # file, whole expected text
  [ "$(cat "$t/$1")" = "$(printf "$2")" ] || fail "$1: got: $(cat "$t/$1")"
}

python3 "$script" --root "$t" 2>"$work/err" || fail "first run: exit $?: $(cat "$work/err")"
grep -q 'rewrote 6 include(s) in 3 file(s)' "$work/err" || fail "first run: $(cat "$work/err")"
expect items/tools/lineitem.cpp '#include "lineitem.h"\n#include "framework/abstractbaseitem.h"\n#include "framework/abstractbaseitem.h"\r'
expect app/scene/scene.cpp '#include "scene.h"\n#include  "tools/lineitem.h" // the tool\n#include "system/systeminfo.h"\n#include "linkaro.h"\n#include "ui_scene.h"\n#include <tools/lineitem.h>'
expect items/tests/tst_line.cpp '#include "nearness.h"\n#include "tools/lineitem.h"'
expect camera/tests/tst_selector.cpp '#include "selector.h"'
expect camera/dialog.h.in '#include "@BLOCKCAM_HEADER@"\n#include "framework/abstractbaseitem.h"\n// Latin-1: caf\xe9'

before=$(cd "$t" && find . -type f -exec md5sum {} + | sort)
python3 "$script" --root "$t" 2>"$work/err" || fail "second run: exit $?"
grep -q 'rewrote 0 include(s) in 0 file(s)' "$work/err" || fail "second run: $(cat "$work/err")"
[ "$before" = "$(cd "$t" && find . -type f -exec md5sum {} + | sort)" ] || fail "second run changed files"

# A name that two folders outside the including file's own top folder offer is left as written.
printf '#include "selector.h"\n' > "$t"/app/scene/pick.cpp
python3 "$script" --root "$t" >"$work/out" 2>&1 && fail "ambiguous include: exit 0"
grep -q 'app/scene/pick.cpp:1: "selector.h" could be camera/selector.h, camtool/selector.h' "$work/out" \
  || fail "ambiguous include not listed: $(cat "$work/out")"
expect app/scene/pick.cpp '#include "selector.h"'

[ "$failures" -eq 0 ] && echo "qualify-includes: all cases pass"
exit $((failures > 0))
