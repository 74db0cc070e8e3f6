#!/bin/bash
# Draws the stamps shipped in the picture folder (64 x 64, transparent corners) with ImageMagick.
# Run by hand when a stamp changes; the PNG files are committed beside this script.
set -euo pipefail
cd "$(dirname "$0")"
IM=/usr/bin/convert
canvas=(-size 64x64 xc:none)

# A yellow note with a folded corner and three lines of writing.
"$IM" "${canvas[@]}" -fill '#f7d84a' -stroke '#a08420' -strokewidth 2 \
    -draw 'polygon 6,6 58,6 58,44 44,58 6,58' \
    -fill '#e0b92c' -draw 'polygon 58,44 44,44 44,58' \
    -stroke '#6b5a1c' -strokewidth 3 -draw 'line 14,18 50,18' -draw 'line 14,28 50,28' -draw 'line 14,38 38,38' \
    nota.png
# Accepted: a white tick on a green disc.
"$IM" "${canvas[@]}" -fill '#2e9d44' -stroke '#1d6b2d' -strokewidth 2 -draw 'circle 32,32 32,4' \
    -fill none -stroke white -strokewidth 7 -draw 'stroke-linejoin round stroke-linecap round polyline 18,33 28,43 46,22' check.png
# Rejected: a white cross on a red disc.
"$IM" "${canvas[@]}" -fill '#d1342f' -stroke '#8e1f1b' -strokewidth 2 -draw 'circle 32,32 32,4' \
    -stroke white -strokewidth 7 -draw 'line 21,21 43,43' -draw 'line 43,21 21,43' cross.png
# Attention: an exclamation mark in an amber triangle.
"$IM" "${canvas[@]}" -fill '#f3a712' -stroke '#7a520a' -strokewidth 3 -draw 'polygon 32,5 60,57 4,57' \
    -stroke none -fill black -draw 'rectangle 29,22 35,42' -draw 'circle 32,49 32,52' warning.png
# Best sample: a five-pointed gold star.
"$IM" "${canvas[@]}" -fill '#f2c230' -stroke '#9a7412' -strokewidth 2 \
    -draw 'polygon 32,4 39,24 60,24 43,37 49,58 32,45 15,58 21,37 4,24 25,24' star.png
# Eight bits per channel: the files stay small.
for f in nota.png check.png cross.png warning.png star.png; do "$IM" "$f" -depth 8 "PNG32:$f"; done
