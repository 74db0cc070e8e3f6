#!/bin/bash
# Draws the camera program's pictures with ImageMagick; run by hand, the PNGs are kept.
set -euo pipefail
cd "$(dirname "$0")"
# glyph and shape, and $FONT
source ../../../scripts/icon-tiles.sh

glyph exit '#b03030' 'X'
glyph speed '#2f6db5' 'S'
shape close '#b03030' 'line 10,10 22,22 line 22,10 10,22 rectangle 5,5 26,26'
shape zoomtele '#333333' 'circle 13,13 13,21 line 19,19 27,27 line 9,13 17,13 line 13,9 13,17'
shape zoomwide '#333333' 'circle 13,13 13,21 line 19,19 27,27 line 9,13 17,13'
shape visible '#2f6db5' 'ellipse 16,16 12,7 0,360 circle 16,16 16,19'
shape crosshair '#c03030' 'line 16,4 16,28 line 4,16 28,16 circle 16,16 16,22'
shape light '#d9a322' 'circle 16,13 16,21 line 13,22 13,27 line 19,22 19,27 line 13,27 19,27'
shape image '#3f7f3f' 'rectangle 5,7 26,24 line 5,24 13,14 line 13,14 19,21 line 17,18 21,14 line 21,14 26,20'
shape videodisplay '#333333' 'rectangle 4,7 27,22 line 12,26 20,26 line 16,22 16,26'
convert -size 400x220 gradient:'#2c4a6e'-'#0f1c2b' -fill white -font "$FONT" -pointsize 40 \
  -gravity north -annotate +0+50 'Zentracom' -pointsize 16 -annotate +0+110 'serial camera control' \
  splash.png
