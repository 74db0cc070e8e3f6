#!/bin/bash
# Draws the main window's 32x32 command pictures with ImageMagick; run by hand, the PNGs are kept.
set -euo pipefail
cd "$(dirname "$0")"
# glyph and shape, and $FONT
source ../../../../scripts/icon-tiles.sh

glyph exit '#b03030' 'X'
glyph info '#2f6db5' 'i' 22
glyph fileopen '#d9a322' 'O'
glyph doc '#3f7f3f' 'D'
glyph image_save '#3f7f9f' 'S'
glyph pdf '#c0392b' 'PDF' 10
glyph fileprint '#555555' 'P'
glyph spreadsheet '#2e8b57' 'T'
glyph vcard '#6a5acd' 'V2'  13
glyph vworkshop '#8b5a2b' 'W'
glyph settings '#607080' '*' 24
glyph shortcuts '#607080' 'K'
glyph calibration '#b8860b' 'C'
glyph bug '#8b0000' '@'
glyph en '#1f3f8f' 'EN' 13
glyph cancel '#b03030' '-' 24
glyph Stop '#b03030' 'S'
glyph cam2 '#404040' 'Cam' 10
shape visible '#2f6db5' 'ellipse 16,16 12,7 0,360 circle 16,16 16,19'
shape fullscale '#333333' 'rectangle 6,6 25,25 line 16,9 16,22 line 9,16 22,16'
shape fitscale '#333333' 'rectangle 6,6 25,25 rectangle 10,10 21,21'
shape fitin '#333333' 'rectangle 5,5 26,26 line 8,8 13,13 line 23,8 18,13 line 8,23 13,18 line 23,23 18,18'
shape zoomminus '#333333' 'circle 13,13 13,21 line 19,19 27,27 line 9,13 17,13'
shape attach '#555555' 'line 10,22 22,10 circle 22,10 22,13'
shape cursor '#333333' 'line 16,4 16,28 line 4,16 28,16'
shape mouse '#333333' 'roundrectangle 9,5 23,27 6,6 line 16,5 16,13'
shape videodisplay '#333333' 'rectangle 4,7 27,22 line 12,26 20,26 line 16,22 16,26'
shape left '#333333' 'line 22,16 8,16 line 8,16 14,10 line 8,16 14,22'
shape right '#333333' 'line 8,16 22,16 line 22,16 16,10 line 22,16 16,22'
convert -size 32x32 xc:none -fill '#e02020' -stroke '#600000' -strokewidth 2 -draw 'circle 16,16 16,5' ledred.png
shape filesave '#2f6db5' 'rectangle 6,6 25,25 rectangle 10,6 21,13 rectangle 10,18 21,25'
