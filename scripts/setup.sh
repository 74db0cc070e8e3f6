#!/usr/bin/env bash
# Installs what the build and the tests need (only what is missing), then configures and builds.
# Usage: setup.sh [packages [program|checks]|configure|build [TARGET...]]   (no argument: all three,
# every target). "packages program" installs only what the program needs, not what the tests use;
# "packages checks" also what scripts/test.sh needs before its tests.
set -euo pipefail
cd "$(dirname "$0")/.."
step=${1:-all}
[ $# -gt 0 ] && shift

# What the program's build (its configuration included) and the program itself need.
program_packages=(
  g++ cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-qpa-plugins qt6-declarative-dev qt6-speech-dev qt6-speech-flite-plugin
  qt6-speech-speechd-plugin qt6-serialport-dev qt6-multimedia-dev qt6-svg-dev qt6-tools-dev
  qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n libqt6sql6-sqlite qt6-image-formats-plugins
  libopencv-dev libturbojpeg0-dev libdeflate-dev zlib1g-dev libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  fonts-dejavu-core libgsl-dev libglib2.0-dev libdxflib-dev
  libudev-dev libaravis-dev libusb-1.0-0-dev
)
# What scripts/test.sh needs before its tests: the catalogue, layer and precompiled-header checks'
# tools, and the benchmark library, without which the configuration leaves the benchmarks out.
check_packages=(git python3 libbenchmark-dev)
# What only the tests and the benchmarks use: the programs that read our files back, the X server
# and its tools, the fake devices.
test_packages=(
  poppler-utils ffmpeg socat curl wrk xvfb xauth x11-apps x11-utils imagemagick xdotool
  libxml2-utils python3-numpy python3-xlrd python3-olefile sqlite3
  python3-xlwt xclip python3-ezdxf
  libreoffice-calc-nogui gnumeric
  v4l-utils iproute2 util-linux
  umockdev gir1.2-umockdev-1.0 python3-gi python3-dbusmock dbus-daemon aravis-tools-cli
)
packages=("${program_packages[@]}")
# "packages program": only what the program needs; "packages checks": and the checks' tools.
case "$step:${1:-}" in
  packages:program) ;;
  packages:checks) packages+=("${check_packages[@]}") ;;
  packages:?*) echo "usage: $0 packages [program|checks]" >&2; exit 2 ;;
  *) packages+=("${check_packages[@]}" "${test_packages[@]}") ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# Another package manager may be at work (an unattended upgrade, a second setup): wait for it
# instead of failing. apt waits for the dpkg lock itself when given a timeout; the package lists'
# lock, which a concurrent update holds, it does not wait for, so the update is retried.
lock_wait=600
apt_get() {
  # env after sudo, which drops such variables; messages in English, as the lock test reads them.
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 \
    apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@"
}
update_lists() {
  local deadline=$((SECONDS + lock_wait)) out
  until out=$(apt_get update -qq 2>&1); do
    if ! grep -q 'Could not get lock' <<<"$out" || [ "$SECONDS" -ge "$deadline" ]; then
      printf '%s\n' "$out" >&2
      return 1
    fi
    echo "Waiting for the package lists' lock..."
    sleep 5
  done
  [ -z "$out" ] || printf '%s\n' "$out"
}

install_packages() {
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  update_lists
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi

}

# OPTRIX_WERROR=ON in the environment makes warnings errors, OPTRIX_DEBUG_INFO=OFF leaves debug
# information out (both CI); unset keeps what the build has.
configure() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" \
    ${OPTRIX_WERROR:+-DOPTRIX_WERROR="$OPTRIX_WERROR"} \
    ${OPTRIX_DEBUG_INFO:+-DOPTRIX_DEBUG_INFO="$OPTRIX_DEBUG_INFO"} >/dev/null
}

build() {
  if [ $# -gt 0 ]; then
    cmake --build build --target "$@"
  else
    cmake --build build
  fi
}

case "$step" in
  packages) install_packages ;;
  configure) configure ;;
  build) build "$@" ;;
  all) install_packages; configure; build ;;
  *) echo "usage: $0 [packages [program|checks]|configure|build [TARGET...]]" >&2; exit 2 ;;
esac
