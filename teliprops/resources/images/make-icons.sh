#!/bin/bash
# Draws the camera properties windows' pictures (32x32) with ImageMagick; run by hand, the PNGs are kept.
set -euo pipefail
cd "$(dirname "$0")"
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

# Automatic gain and exposure: a sun with an "A".
convert -size 32x32 xc:none -fill '#d9a322' -stroke '#7a520a' -strokewidth 1 -draw 'roundrectangle 1,1 30,30 6,6' \
  -fill white -stroke none -font "$FONT" -pointsize 18 -gravity center -annotate +0+0 'A' AutoExposure.png
# Repeat: a circular arrow.
convert -size 32x32 xc:none -fill '#f4f4f4' -stroke '#555555' -strokewidth 1 -draw 'roundrectangle 1,1 30,30 6,6' \
  -fill none -stroke '#2f6db5' -strokewidth 2 -draw 'arc 7,7 25,25 -60,230' \
  -fill '#2f6db5' -stroke none -draw 'polygon 20,4 27,10 19,13' Repeat.png
for f in AutoExposure Repeat; do convert "$f.png" -depth 8 "PNG32:$f.png"; done
