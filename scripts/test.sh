#!/usr/bin/env bash
# Installs (on CI, what only the tests use while the program builds), checks that the translation
# catalogues are what the sources make, builds, checks the include directions between layers,
# builds the sources with options of their own in a Debug build, runs every test offscreen, runs
# the threaded and the memory-sensitive tests again under the sanitizers, then builds the
# benchmarks. Prints the seconds each phase took at the end, also
# when one fails.
set -euo pipefail
cd "$(dirname "$0")/.."

phase_times=()
current_phase=""
phase_began=0
# The background install of the tests' own packages, when there is one (install_packages below).
test_packages_pid=""
test_packages_log=""
phase() { # phase <name> <command...>
  current_phase=$1
  phase_began=$SECONDS
  "${@:2}"
  phase_times+=("$(printf '%-16s %5d s' "$1" $((SECONDS - phase_began)))")
  current_phase=""
}
report_phases() {
  local rc=$?
  # A package install left running is let finish: a stopped dpkg leaves the machine half set up.
  [ -n "$test_packages_pid" ] && wait "$test_packages_pid" 2>/dev/null
  [ -n "$test_packages_log" ] && rm -f "$test_packages_log"
  [ -n "$current_phase" ] &&
    phase_times+=("$(printf '%-16s %5d s  (failed)' "$current_phase" $((SECONDS - phase_began)))")
  echo "== phase times =="
  printf '%s\n' "${phase_times[@]}"
  printf '%-16s %5d s\n' total "$SECONDS"
  exit "$rc"
}
trap report_phases EXIT

jobs=$(nproc)

# On a CI machine (CI=true) that installs without a password, what only the tests use (the office
# programs, ImageMagick, the X server...) installs in the background while the program builds, and
# the tests wait for it; a failed install stops the run there with apt's own words. Elsewhere
# everything installs first.
install_packages() {
  if [ "${CI:-}" != true ] || { [ "$(id -u)" -ne 0 ] && ! sudo -n true 2>/dev/null; }; then
    bash scripts/setup.sh packages
    return
  fi
  bash scripts/setup.sh packages checks
  test_packages_log=$(mktemp)
  bash scripts/setup.sh packages >"$test_packages_log" 2>&1 &
  test_packages_pid=$!
}
test_packages() {
  [ -n "$test_packages_pid" ] || return 0
  local rc=0
  wait "$test_packages_pid" || rc=$?
  test_packages_pid=""
  if [ "$rc" -ne 0 ]; then
    tail -n 40 "$test_packages_log" >&2
    echo "The tests' packages could not be installed (status $rc, above): the tests are not run." >&2
    return 1
  fi
  grep '^Installing: ' "$test_packages_log" || true
}

tests() {
  QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$jobs" "$@"
}

# The capture engine's and the codecs' threads, a camera host's frame thread beside the gain and
# exposure dialog, and the camera SDK's callers, once more under ThreadSanitizer, in a build
# folder of their own.
tsan_tests=(capturestress grabdex v4l2device colorspaceconverter videoencoders videodecoders
            videofileplayer threadedhost vuvo)
# The codecs, the video-file player, the image filters and splines, the VISCA replies and the
# camera SDK with the properties window, the workbook stream read and written back, under
# AddressSanitizer, leaks included, and the
# undefined-behaviour checks.
asan_tests=(videoencoders videodecoders videofileplayer imagefilters imginterpolator bspline splines xlsdocument
            curveedit visca vuvo aravis aravislevels camlinq proplex cpropertiesdlg)

sanitizer_build() { # sanitizer_build <folder> <build type> <cmake options> <tests...>
  local dir=$1 type=$2 options=$3
  shift 3
  # shellcheck disable=SC2086
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" $options >/dev/null
  cmake --build "$dir" --target "${@/#/tst_}"
}
sanitizer_tests() { # sanitizer_tests <folder> <tests...>
  local dir=$1
  shift
  local pattern
  pattern="^tst_($(IFS='|'; echo "$*"))\$"
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure -j "$jobs" -R "$pattern"
}
# A Debug build's precompiled header is made without optimisation; a source compiled with options
# of its own (an optimisation level among them) may then be refused the header. Only such sources,
# in a build folder of their own configured as the main build is.
debug_sources() {
  cmake -S . -B build-debug -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    ${OPTRIX_WERROR:+-DOPTRIX_WERROR="$OPTRIX_WERROR"} \
    ${OPTRIX_DEBUG_INFO:+-DOPTRIX_DEBUG_INFO="$OPTRIX_DEBUG_INFO"} >/dev/null
  python3 scripts/own-option-sources.py build-debug
}
tsan_run() {
  TSAN_OPTIONS="halt_on_error=1 die_after_fork=0 suppressions=$PWD/scripts/tsan.supp" \
    sanitizer_tests build-tsan "${tsan_tests[@]}"
}
asan_run() {
  ASAN_OPTIONS="detect_leaks=1" LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" \
    sanitizer_tests build-asan "${asan_tests[@]}"
}

phase install install_packages
phase catalogues bash scripts/update-translations.sh --check
phase configure bash scripts/setup.sh configure
phase build bash scripts/setup.sh build
phase layer-check bash scripts/check-layers.sh
phase debug-sources debug_sources
phase test-packages test_packages
phase tests tests "$@"
# Its reports name functions, files and lines, all the debug information it keeps.
phase tsan-build sanitizer_build build-tsan RelWithDebInfo "-DOPTRIX_TSAN=ON -DOPTRIX_DEBUG_INFO=LINES" \
  "${tsan_tests[@]}"
phase tsan-tests tsan_run
# Without precompiled headers or batches, so that a source that compiles only thanks to either
# fails here. Like the ThreadSanitizer build's, its reports name functions, files and lines, all
# the debug information it keeps (the types and variables a debugger shows cost an eighth of its
# build).
phase asan-build sanitizer_build build-asan Debug \
  "-DOPTRIX_SANITIZE=ON -DOPTRIX_PCH=OFF -DOPTRIX_UNITY=OFF -DOPTRIX_DEBUG_INFO=LINES" "${asan_tests[@]}"
phase asan-tests asan_run
phase benchmarks cmake --build build --target benchmarks
