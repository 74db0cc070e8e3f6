#!/usr/bin/env bash
# Installs, builds, checks the include directions between layers, then runs every test offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/check-layers.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
# The capture engine's and the codecs' threads, a camera host's frame thread beside the gain and
# exposure dialog, and the camera SDK's callers, once more under ThreadSanitizer, in a build
# folder of their own.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOPTRIX_TSAN=ON >/dev/null
cmake --build build-tsan --target tst_capturestress tst_grabdex tst_v4l2device tst_colorspaceconverter \
  tst_videoencoders tst_videodecoders tst_videofileplayer tst_threadedhost tst_vuvo
TSAN_OPTIONS="halt_on_error=1 die_after_fork=0 suppressions=$PWD/scripts/tsan.supp" \
  ctest --test-dir build-tsan --output-on-failure \
  -R '^tst_(capturestress|grabdex|v4l2device|colorspaceconverter|videoencoders|videodecoders|videofileplayer|threadedhost|vuvo)$'
# The codecs, the video-file player, the image filters and splines, the VISCA replies and the
# camera SDK with the properties window under AddressSanitizer, leaks included.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOPTRIX_SANITIZE=ON >/dev/null
cmake --build build-asan --target tst_videoencoders tst_videodecoders tst_videofileplayer \
  tst_imagefilters tst_imginterpolator tst_bspline tst_splines tst_curveedit tst_visca \
  tst_vuvo tst_aravis tst_aravislevels tst_camlinq tst_proplex tst_cpropertiesdlg
ASAN_OPTIONS="detect_leaks=1" LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" \
  ctest --test-dir build-asan --output-on-failure \
  -R '^tst_(videoencoders|videodecoders|videofileplayer|imagefilters|imginterpolator|bspline|splines|curveedit|visca|vuvo|aravis|aravislevels|camlinq|proplex|cpropertiesdlg)$'
