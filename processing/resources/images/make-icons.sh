#!/bin/bash
# Draws the processings' menu pictures (32x32) with ImageMagick; run by hand, the PNGs are kept.
set -euo pipefail
cd "$(dirname "$0")"
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

# name, drawing commands on a light tile
shape() {
  convert -size 32x32 xc:none -fill '#f4f4f4' -stroke '#555555' -strokewidth 1 \
    -draw 'roundrectangle 1,1 30,30 6,6' -fill none -stroke "$2" -strokewidth 2 -draw "$3" "$1.png"
}

# A circle through three marked points.
shape circleP '#c0392b' 'circle 16,16 16,6 point 16,6 point 7,20 point 25,20'
convert circleP.png -fill '#2f6db5' -stroke none -draw 'circle 16,6 16,8 circle 7,21 7,23 circle 25,21 25,23' circleP.png
# Areas: a filled disc and a filled square.
shape CircleArea '#2f6db5' 'fill #9cc3e6 circle 16,16 16,6'
shape SquareArea '#2f6db5' 'fill #9cc3e6 rectangle 7,7 24,24'
# Threshold: a grey ramp cut into black and white.
convert -size 32x32 xc:none -fill '#f4f4f4' -stroke '#555555' -strokewidth 1 -draw 'roundrectangle 1,1 30,30 6,6' \
  \( -size 22x10 gradient:black-white -rotate -90 -resize 22x10\! \) -geometry +5+5 -composite \
  -fill black -stroke none -draw 'rectangle 5,17 15,26' -fill white -stroke '#555555' -strokewidth 1 \
  -draw 'rectangle 16,17 26,26' treshold.png
# Edges: the outline of a shape in white on black.
convert -size 32x32 xc:none -fill '#202020' -stroke '#555555' -strokewidth 1 -draw 'roundrectangle 1,1 30,30 6,6' \
  -fill none -stroke white -strokewidth 1 -draw 'polygon 7,24 13,8 20,16 25,10 25,24' CannyEdge.png
# Equalisation: a histogram spread over the whole width.
shape equalize '#3f7f3f' 'line 6,25 26,25 line 8,25 8,12 line 12,25 12,15 line 16,25 16,9 line 20,25 20,14 line 24,25 24,11'
for f in circleP CircleArea SquareArea treshold CannyEdge equalize; do convert "$f.png" -depth 8 "PNG32:$f.png"; done
