#!/usr/bin/env bash
# Writes 24 stand-in frames (frame_00.jpg .. frame_23.jpg): 1024 x 768 baseline
# JPEGs, each a different colour with its frame number large in the middle.
set -euo pipefail
cd "$(dirname "$0")"
command -v convert >/dev/null || { echo "needs ImageMagick: apt-get install imagemagick" >&2; exit 1; }
for i in $(seq 0 23); do
  name=$(printf 'frame_%02d.jpg' "$i")
  hue=$(( i * 360 / 24 ))
  convert -size 1024x768 "xc:hsl($hue,70%,35%)" \
    -fill white -font DejaVu-Sans-Bold -pointsize 360 -gravity center -annotate +0-20 "$i" \
    -fill black -draw "rectangle $((i * 40)),40 $((i * 40 + 38)),120" \
    -interlace none -sampling-factor 4:2:0 -colorspace sRGB -type TrueColor \
    -density 96 -units PixelsPerInch -quality 80 -strip "$name"
done
