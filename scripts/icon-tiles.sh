# The 32x32 picture tiles of the programs' make-icons.sh scripts (sourced, not run): both draw with
# ImageMagick into the current folder.
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

# name, background colour, glyph (text)
glyph() {
  convert -size 32x32 xc:none -fill "$2" -stroke '#333333' -strokewidth 1 \
    -draw 'roundrectangle 1,1 30,30 6,6' \
    -fill white -stroke none -font "$FONT" -pointsize "${4:-18}" -gravity center -annotate +0+0 "$3" \
    "$1.png"
}
# name, drawing commands on a light tile
shape() {
  convert -size 32x32 xc:none -fill '#f4f4f4' -stroke '#555555' -strokewidth 1 \
    -draw 'roundrectangle 1,1 30,30 6,6' -fill none -stroke "$2" -strokewidth 2 -draw "$3" "$1.png"
}
