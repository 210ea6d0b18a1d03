#!/usr/bin/env bash
# Render the application icon from the frame scene, at every size it ships in.
#
#   assets/frames/render-icon.sh      write assets/icons/velmo-<N>.png for N in 16 24 32 48
#                              64 128 256 512, and assets/icons/window/velmo-<N>.rgba
#                              for the sizes the program sets on its window
#
# The scene's square icon view of frame 0 (Declare=Icon=1) is rendered once at
# 1024 px on a transparent background, trimmed, and set on a dark rounded tile:
# the machine is lit for black, and the tile keeps it legible on light and dark
# panels alike.  Every size is scaled down from that one picture; the small
# ones (32 px and less) are sharpened a little and fill the whole tile, where a
# margin would only cost pixels.  PNG, 8-bit RGBA, no time stamps, so the same
# scene gives the same files.

set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
SCENE="$HERE/scene/velmo.pov"
OUT_DIR="$ROOT/assets/icons"
SIZES=(16 24 32 48 64 128 256 512)
# The program carries these inside itself, as plain R, G, B, A bytes row by
# row: the windows on X and Wayland take no PNG, and need them before any
# file could be found. Task bars draw 16 to 48 px, window switchers up to 128 px.
WINDOW_SIZES=(16 24 32 48 64 128)
BIG=1024                       # render and compose at this size

log() { printf '%s\n' "$*" >&2; }
die() { log "render-icon.sh: $*"; exit 1; }

source "$ROOT/scripts/packages.sh"
velmo_ensure_packages "${VELMO_RENDER_PACKAGES[@]}"

TMP=$(mktemp -d "${TMPDIR:-/tmp}/velmo-icon.XXXXXX")
trap 'rm -rf "$TMP"' EXIT

start=$(date +%s)
# Run from the temp dir so no stray povray.ini in the caller's cwd is read.
if ! (cd "$TMP" && nice -n 10 povray -D +I"$SCENE" +O"$TMP/machine.png" +FN +UA \
        +W$BIG +H$BIG +A0.3 +AM2 +R3 -J +WT"$(nproc)" \
        Declare=Frame=0 Declare=Icon=1 >"$TMP/povray.log" 2>&1); then
  cat "$TMP/povray.log" >&2
  die "povray failed"
fi
if grep -q 'Warning:' "$TMP/povray.log"; then
  grep -A2 'Warning:' "$TMP/povray.log" >&2
  die "povray warned"
fi
convert "$TMP/machine.png" -trim +repage "$TMP/machine-trimmed.png"

# tile SIDE MARGIN OUT: the rounded tile with the machine on it, SIDE px square
# with MARGIN px left clear around the tile.
tile() {
  local side=$1 margin=$2 out=$3 t r
  t=$((side - 2 * margin)); r=$((t * 22 / 100))
  convert -size ${t}x${t} gradient:'#3b4252'-'#0f1115' \
    \( -size ${t}x${t} xc:black -fill white -draw "roundrectangle 0,0 $((t - 1)),$((t - 1)) $r,$r" \) \
    -alpha off -compose CopyOpacity -composite \
    \( "$TMP/machine-trimmed.png" -resize $((t * 88 / 100))x$((t * 88 / 100)) \) \
    -gravity center -compose over -composite \
    -background none -extent ${side}x${side} "$out"
}
tile $BIG 0 "$TMP/full-bleed.png"
tile $BIG $((BIG / 16)) "$TMP/with-margin.png"

mkdir -p "$OUT_DIR"
for size in "${SIZES[@]}"; do
  if [ "$size" -le 32 ]; then
    src="$TMP/full-bleed.png"; sharpen=(-unsharp 0x0.6+0.8+0)
  else
    src="$TMP/with-margin.png"; sharpen=()
  fi
  convert "$src" -filter Lanczos -resize ${size}x${size} "${sharpen[@]}" \
    -strip -define png:exclude-chunks=date,time "PNG32:$OUT_DIR/velmo-$size.png"
  [ "$(identify -format '%wx%h' "$OUT_DIR/velmo-$size.png")" = "${size}x${size}" ] ||
    die "velmo-$size.png is not ${size}x${size}"
  log "wrote assets/icons/velmo-$size.png ($(stat -c %s "$OUT_DIR/velmo-$size.png") bytes)"
done
mkdir -p "$OUT_DIR/window"
for size in "${WINDOW_SIZES[@]}"; do
  convert "$OUT_DIR/velmo-$size.png" -depth 8 "RGBA:$OUT_DIR/window/velmo-$size.rgba"
  log "wrote assets/icons/window/velmo-$size.rgba"
done
log "done in $(( $(date +%s) - start )) s"
