#!/bin/bash
# Draws the text editor's format pictures (48x48) with ImageMagick; run by hand, the PNGs are kept.
# bold.png and colormodel.png also serve the tools page, which reaches them through this library.
set -euo pipefail
cd "$(dirname "$0")"
FONTS=/usr/share/fonts/truetype/dejavu

# Italic: a slanted capital on the tile of bold.png.
convert -size 48x48 xc:none -fill '#1ba288' -stroke '#117a65' -strokewidth 1 \
  -draw 'roundrectangle 1,1 46,46 8,8' -fill white -stroke none -font "$FONTS/DejaVuSerif-BoldItalic.ttf" \
  -pointsize 34 -gravity center -annotate +0+0 'I' italic.png
# Colour: three additive discs, red, green and blue, on a light tile.
convert -size 48x48 xc:none -fill '#f4f4f4' -stroke '#555555' -strokewidth 1 \
  -draw 'roundrectangle 1,1 46,46 8,8' \
  \( -size 48x48 xc:black -fill '#ff0000' -draw 'circle 24,17 24,30' \) \
  \( -size 48x48 xc:black -fill '#00ff00' -draw 'circle 16,30 16,43' \) \
  \( -size 48x48 xc:black -fill '#0000ff' -draw 'circle 32,30 32,43' \) \
  \( -clone 1 -clone 2 -compose plus -composite -clone 3 -compose plus -composite \) -delete 1-3 \
  \( -clone 1 -fill white -fuzz 1% -opaque '#000000' -fill black +opaque white -negate \) \
  \( -clone 1 -clone 2 -alpha off -compose copy_opacity -composite \) -delete 1,2 \
  -compose over -composite colormodel.png
for f in italic.png colormodel.png; do convert "$f" -depth 8 "PNG32:$f"; done
