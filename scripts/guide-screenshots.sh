#!/usr/bin/env bash
# Takes the operator's guide's screenshots again from the real main window on a virtual display and
# writes them into doc/guide/images/ (commit them: the build makes the guide's PDF from them).
# Usage: guide-screenshots.sh [display number]   (default 99; pick one no other X server uses)
set -euo pipefail
cd "$(dirname "$0")/.."
display=":${1:-99}"
cmake --build build --target guidetour Camvex >/dev/null

home=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$home"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1440x960x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
deadline=$((SECONDS + 30))
until xdpyinfo -display "$display" >/dev/null 2>&1; do
  [ "$SECONDS" -lt "$deadline" ] || { echo "Xvfb did not start on $display" >&2; exit 1; }
  sleep 0.2
done
# A window manager, when one is installed, gives the dialogs their frames.
if command -v openbox >/dev/null; then
  DISPLAY="$display" openbox >/dev/null 2>&1 &
  pids+=($!)
fi

mkdir -p doc/guide/images
DISPLAY="$display" QT_QPA_PLATFORM=xcb OPTRIX_HOME="$home" OPTRIX_CAPTURE=simulated \
  OPTRIX_INSTANCE_LOCK="guidetour-$$" LC_ALL=C.UTF-8 LANGUAGE=en \
  build/bin/guidetour doc/guide/images
