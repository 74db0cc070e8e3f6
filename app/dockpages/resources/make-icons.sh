#!/bin/bash
# Draws the segmentation page's two pictures (48x48) with ImageMagick; run by hand, the PNGs are kept.
set -euo pipefail
cd "$(dirname "$0")"

# Automatic segmentation: three regions of a picture, outlined, on the blue tile of the dock.
convert -size 48x48 xc:none -fill '#2980b9' -stroke '#1f618d' -strokewidth 1 \
  -draw 'roundrectangle 1,1 46,46 8,8' \
  -fill '#f5b041' -stroke white -strokewidth 2 -draw 'polygon 8,8 27,8 22,24 8,28' \
  -fill '#58d68d' -draw 'polygon 27,8 40,8 40,30 22,24' \
  -fill '#ec7063' -draw 'polygon 8,28 22,24 40,30 40,40 8,40' Auto_segmentation.png
# Remove the colour: a colour wedge turning grey under a white balance bar.
convert -size 48x48 xc:none -fill '#2980b9' -stroke '#1f618d' -strokewidth 1 \
  -draw 'roundrectangle 1,1 46,46 8,8' \
  \( -size 32x12 gradient:'#ff3030'-'#3050ff' \) -geometry +8+9 -composite \
  \( -size 32x12 gradient:'#ffffff'-'#202020' \) -geometry +8+27 -composite \
  -fill none -stroke white -strokewidth 1 -draw 'rectangle 8,9 39,20' -draw 'rectangle 8,27 39,38' \
  -fill white -stroke none -draw 'polygon 20,21 28,21 24,26' whitebalance.png
for f in Auto_segmentation.png whitebalance.png; do convert "$f" -depth 8 "PNG32:$f"; done
