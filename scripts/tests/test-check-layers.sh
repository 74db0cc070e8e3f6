#!/usr/bin/env bash
# check-layers.sh on small fixture trees: a clean tree passes, each planted include across a
# forbidden direction fails and is named, so does an include that does not name its header's
# folder and a header name used twice; the allow list silences exactly its lines.
set -u
check="$(cd "$(dirname "$0")/.." && pwd)/check-layers.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/check-layers.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A clean tree: every include points down or sideways within a layer.
clean() {
  rm -rf "$work/t"; mkdir -p "$work/t"; cd "$work/t"
  mkdir -p app/scene app/dockpages app/shell app/config items/framework items/tools processing \
           processingpanels report common outside/widgora platform/storage
  echo '#include "framework/abstractscene.h"' > app/scene/scene.h
  printf '#include "scene.h"\n#include "config/userconfig.h"\n#include "ui_scene.h"\n' > app/scene/scene.cpp
  printf '#include "scene/scene.h"\n#include "toolbar.h"\n' > app/dockpages/toolbar.cpp
  echo '' > app/dockpages/toolbar.h
  printf '#include "scene/scene.h"\n#include "dockpages/toolbar.h"\n' > app/shell/window.cpp
  echo '#include "calibration.h"' > app/config/userconfig.h
  printf '#include "pixelor.h"\n#include "calibration.h"\n' > items/framework/abstractscene.h
  echo '#include "framework/abstractscene.h"' > items/tools/lineitem.cpp
  echo '#include "calibration.h"' > processing/pixelor.h
  echo '#include "pixelor.h"' > processingpanels/commongui.h
  printf '#include "calibration.h"\n#include "storage/compoundfile.h"\n' > report/sheet.cpp
  echo '' > common/calibration.h
  echo '' > outside/widgora/panwidget.h
  echo '' > platform/storage/compoundfile.h
  : > allow.txt
}

run() { out=$("$check" --root "$work/t" --allow "$work/t/allow.txt" 2>&1); rc=$?; }

expect_clean() {
  run
  [ "$rc" -eq 0 ] || fail "$1: exit $rc on a clean tree: $out"
}

expect_offence() {  # name, the line the script must print
  run
  [ "$rc" -eq 1 ] || fail "$1: exit $rc, expected 1"
  grep -qxF "$2" <<<"$out" || fail "$1: expected '$2' in: $out"
}

clean; expect_clean "clean tree"

plant() {  # file, include, expected layers; the include goes in as line 2
  clean
  sed -i "1a #include \"$2\"" "$1"
  expect_offence "$1 -> $2" "$1:2: #include \"$2\" ($3)"
}

plant items/tools/lineitem.cpp scene/scene.h "from items to app/scene"
plant items/framework/abstractscene.h config/userconfig.h "from items to app"
plant processing/pixelor.h framework/abstractscene.h "from processing to items"
plant processing/pixelor.h dockpages/toolbar.h "from processing to app/dockpages"
plant processing/pixelor.h commongui.h "from processing to processingpanels"
plant processingpanels/commongui.h framework/abstractscene.h "from processingpanels to items"
plant processingpanels/commongui.h scene/scene.h "from processingpanels to app/scene"
plant report/sheet.cpp tools/lineitem.cpp "from report to items"
plant report/sheet.cpp scene/scene.h "from report to app/scene"
plant common/calibration.h framework/abstractscene.h "from common to items"
plant common/calibration.h config/userconfig.h "from common to app"
plant outside/widgora/panwidget.h shell/window.cpp "from outside to app/shell"
plant platform/storage/compoundfile.h scene/scene.h "from platform to app/scene"
plant app/scene/scene.cpp dockpages/toolbar.h "from app/scene to app/dockpages"
plant app/scene/scene.h shell/window.cpp "from app/scene to app/shell"

# Allowed directions stay quiet: app to libraries, items to processing, report to platform.
clean
sed -i '1a #include "widgora/panwidget.h"' app/scene/scene.cpp
sed -i '1a #include "commongui.h"' app/dockpages/toolbar.cpp
sed -i '1a #include "pixelor.h"' items/tools/lineitem.cpp
expect_clean "allowed directions"

# The allow list silences its own line only; a stale entry is a note, not a failure.
clean
sed -i '1a #include "dockpages/toolbar.h"' app/scene/scene.cpp
sed -i '1a #include "framework/abstractscene.h"' processing/pixelor.h
echo 'app/scene/scene.cpp:dockpages/toolbar.h' > allow.txt
expect_offence "allow list" 'processing/pixelor.h:2: #include "framework/abstractscene.h" (from processing to items)'
grep -q 'app/scene/scene.cpp' <<<"$out" && fail "allow list: allowed line still reported: $out"
clean
echo 'app/scene/scene.cpp:dockpages/gone.h' > allow.txt
expect_clean "stale allow entry"
grep -q 'no longer needed' <<<"$out" || fail "stale allow entry not noted: $out"

# A header of another folder is named by its folder below the top folder, whatever the layers;
# beside its file or at a top folder's root it has no folder to name.
named() {  # file, include, what the script must tell to write
  clean
  sed -i "1a #include \"$2\"" "$1"
  expect_offence "$1 -> $2" "$1:2: #include \"$2\" names no folder from its top folder: write \"$3\""
}
named items/tools/lineitem.cpp abstractscene.h framework/abstractscene.h
named app/scene/scene.cpp toolbar.h dockpages/toolbar.h
named report/sheet.cpp compoundfile.h storage/compoundfile.h
named items/tools/lineitem.cpp platform/storage/compoundfile.h storage/compoundfile.h
clean
sed -i '1a #include <panwidget.h>' outside/widgora/panwidget.h
sed -i '1a #include <vector>\n#include <widgora/panwidget.h>' app/scene/scene.cpp
expect_offence "bracketed" 'outside/widgora/panwidget.h:2: #include <panwidget.h> names no folder from its top folder: write "widgora/panwidget.h"'
clean
sed -i '1a #include "../framework/abstractscene.h"' items/tools/lineitem.cpp
sed -i '1a #include "toolbar.h"' app/dockpages/toolbar.cpp
expect_clean "relative to the file, or beside it"

# Two headers of one name, outside the test folders: each is reported once, whatever includes
# them; the test folders' own headers may share names.
clean
echo '' > app/scene/types.h
mkdir -p items/geometry && echo '' > items/geometry/types.h
sed -i '1a #include "geometry/types.h"' items/tools/lineitem.cpp
expect_offence "header name twice" 'duplicate header name "types.h": app/scene/types.h items/geometry/types.h'
echo 'header:types.h' > allow.txt
expect_clean "header name twice, allowed"
clean
mkdir -p app/tests items/tests && echo '' > app/tests/fixture.h && echo '' > items/tests/fixture.h
expect_clean "test folders' headers of one name"

# The real tree with its allow list passes (what scripts/test.sh runs).
"$check" >/dev/null || fail "the source tree fails the check"

[ "$failures" -eq 0 ] && echo "check-layers: all cases pass"
exit $((failures > 0))
