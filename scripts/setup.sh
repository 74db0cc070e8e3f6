#!/usr/bin/env bash
# Installs what the build and the tests need (only what is missing), then configures and builds.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-qpa-plugins qt6-declarative-dev qt6-speech-dev qt6-speech-flite-plugin
  qt6-speech-speechd-plugin qt6-serialport-dev qt6-multimedia-dev qt6-svg-dev qt6-tools-dev
  qt6-tools-dev-tools qt6-l10n-tools libqt6sql6-sqlite
  libopencv-dev libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  poppler-utils ffmpeg socat curl xvfb xauth x11-apps x11-utils imagemagick xdotool
  fonts-dejavu-core libxml2-utils python3-numpy python3-xlrd python3-olefile sqlite3
  python3-xlwt libbenchmark-dev
  libreoffice-calc-nogui gnumeric
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# OPTRIX_WERROR=ON in the environment makes warnings errors (CI); unset keeps what the build has.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" \
  ${OPTRIX_WERROR:+-DOPTRIX_WERROR="$OPTRIX_WERROR"} >/dev/null
cmake --build build
