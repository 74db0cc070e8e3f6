#!/bin/bash
# Draws the picture shown while the block camera settles after a zoom jump (the window writes
# its message at the bottom); run by hand, the PNG is kept.
set -euo pipefail
cd "$(dirname "$0")"
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
convert -size 400x220 gradient:'#2c4a6e'-'#0f1c2b' \
  -fill none -stroke '#9cc3e6' -strokewidth 3 -draw 'roundrectangle 150,40 250,110 10,10' -draw 'circle 200,75 200,95' \
  -fill white -stroke none -font "$FONT" -pointsize 22 -gravity north -annotate +0+125 'Camera' \
  -depth 8 splash.png
