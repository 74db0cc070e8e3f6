#!/usr/bin/env bash
# Writes one small file of each container the reader meets into the given folder.
set -euo pipefail
out=${1:?usage: make-seeds.sh FOLDER}
mkdir -p "$out"
src=(-v error -y -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 8 -pix_fmt yuv420p)
ffmpeg "${src[@]}" -c:v libx264 -bf 2 "$out/seed.mp4"
ffmpeg "${src[@]}" -c:v libx264 "$out/seed.mkv"
ffmpeg "${src[@]}" -c:v mpeg4 -bf 1 "$out/seed.avi"
ffmpeg "${src[@]}" -c:v wmv2 "$out/seed.asf"
ffmpeg "${src[@]}" -c:v libx264 -f h264 "$out/seed.h264"
ffmpeg "${src[@]}" -c:v mpeg2video "$out/seed.mpg"
