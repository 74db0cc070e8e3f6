#!/usr/bin/env bash
# Writes starting inputs for fuzz_frameconverter into the folder given: small JPEG frames in
# 4:2:0, 4:2:2 and 4:4:4, even and odd sizes, each behind the six bytes that choose MJPEG, the
# target and the size. Usage: make_seeds.sh <folder>
set -euo pipefail
out=${1:?folder}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for size in 32x24 33x25; do
  w=${size%x*} h=${size#*x}
  for pf in yuvj420p yuvj422p yuvj444p; do
    ffmpeg -v error -y -f lavfi -i "testsrc=size=$size:rate=1" -frames:v 1 -pix_fmt "$pf" -f mjpeg "$tmp/f.jpg"
    for target in 0 1 2; do
      printf "\\x09\\x$(printf %02x $target)\\x$(printf %02x $((w - 1)))\\x$(printf %02x $((h - 1)))\\x00\\x01" \
        | cat - "$tmp/f.jpg" >"$out/${pf}_${size}_t$target"
    done
  done
done
