#!/usr/bin/env bash
# Render the 24 built-in Velmo frames with POV-Ray and encode them as JPEG.
#
#   assets/frames/render.sh            render all 24 frames, write assets/frames/frame_NN.jpg
#                               and docs/contact_sheet.jpg, then check them
#   assets/frames/render.sh 0 11 12    re-render only these frames (the checks and
#                               the contact sheet still cover all 24 files)
#
# Output: 1024x768 baseline JPEG, JFIF 1.01, YCbCr 4:2:0, 96 dpi.  The scene
# is rendered at 1014x734 and placed in the top-left corner of a black
# 1024x768 canvas, because the viewer only shows that top-left region.
# Each frame gets the highest JPEG quality that keeps it within MAX_BYTES.

set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
SCENE="$HERE/scene/velmo.pov"
OUT_DIR="$HERE"
SHEET="$ROOT/docs/contact_sheet.jpg"

FRAME_COUNT=24
IMG_W=1024; IMG_H=768          # size of the stored pictures
VIEW_W=1014; VIEW_H=734        # part of the picture the viewer shows
MIN_BYTES=26624                # 26 KiB
MAX_BYTES=36000                # quality search limit (hard limit below)
HARD_MAX_BYTES=43008           # 42 KiB
MIN_QUALITY=40
EDGE_MARGIN=8                  # machine must stay this far from the view edge

log() { printf '%s\n' "$*" >&2; }
die() { log "render.sh: $*"; exit 1; }

# --- tools ------------------------------------------------------------------

source "$ROOT/scripts/packages.sh"
velmo_ensure_packages "${VELMO_RENDER_PACKAGES[@]}"
command -v od >/dev/null 2>&1 || die "od (coreutils) is missing"

# --- which frames -------------------------------------------------------------

if [ $# -gt 0 ]; then
  FRAMES=()
  for f in "$@"; do
    [[ "$f" =~ ^[0-9]+$ ]] && [ "$f" -lt "$FRAME_COUNT" ] || die "bad frame number: $f"
    FRAMES+=("$((10#$f))")
  done
else
  FRAMES=($(seq 0 $((FRAME_COUNT - 1))))
fi

TMP=$(mktemp -d "${TMPDIR:-/tmp}/velmo-frames.XXXXXX")
trap 'rm -rf "$TMP"' EXIT

THREADS=$(nproc 2>/dev/null || echo 2)
name() { printf 'frame_%02d' "$1"; }

# --- render -------------------------------------------------------------------

render_frame() {               # render_frame N -> $TMP/frame_NN.png (1024x768)
  local n=$1 base
  base=$(name "$n")
  # Run from the temp dir so no stray povray.ini in the caller's cwd is read.
  if ! (cd "$TMP" && nice -n 10 povray -D +I"$SCENE" +O"$TMP/$base.view.png" \
          +FN +W$VIEW_W +H$VIEW_H +A0.3 +AM2 +R3 -J +WT"$THREADS" \
          Declare=Frame="$n" >"$TMP/$base.log" 2>&1); then
    cat "$TMP/$base.log" >&2
    die "povray failed on frame $n"
  fi
  if grep -q 'Warning:' "$TMP/$base.log"; then
    grep -A2 'Warning:' "$TMP/$base.log" >&2
    die "povray warned on frame $n"
  fi
  # The machine has to keep clear of the edges of the visible region.
  local bbox
  bbox=$(convert "$TMP/$base.view.png" -fuzz 1% -format '%@' info:)
  if [[ "$bbox" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]; then
    local w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
    if [ "$x" -lt $EDGE_MARGIN ] || [ "$y" -lt $EDGE_MARGIN ] ||
       [ $((x + w)) -gt $((VIEW_W - EDGE_MARGIN)) ] ||
       [ $((y + h)) -gt $((VIEW_H - EDGE_MARGIN)) ]; then
      die "frame $n: machine ($bbox) too close to the edge of the ${VIEW_W}x${VIEW_H} view"
    fi
  else
    die "frame $n: could not find the machine in the picture (bbox '$bbox')"
  fi
  convert "$TMP/$base.view.png" -background black -gravity NorthWest \
          -extent ${IMG_W}x${IMG_H} "$TMP/$base.png"
  log "rendered $base (machine at $bbox)"
}

# --- encode -------------------------------------------------------------------

encode() {                     # encode PNG QUALITY JPG
  convert "$1" -strip -colorspace sRGB -type TrueColor -interlace none \
          -sampling-factor 4:2:0 -density 96 -units PixelsPerInch \
          -quality "$2" "jpg:$3"
}

encode_frame() {               # highest quality (MIN_QUALITY..100) within MAX_BYTES
  local n=$1 base png lo=$MIN_QUALITY hi=100 mid best=""
  base=$(name "$n"); png="$TMP/$base.png"
  while [ $lo -le $hi ]; do
    mid=$(((lo + hi) / 2))
    encode "$png" $mid "$TMP/try.jpg"
    if [ "$(stat -c %s "$TMP/try.jpg")" -le $MAX_BYTES ]; then
      best=$mid; lo=$((mid + 1))
    else
      hi=$((mid - 1))
    fi
  done
  [ -n "$best" ] || die "frame $n does not fit in $MAX_BYTES bytes even at quality $MIN_QUALITY"
  encode "$png" "$best" "$OUT_DIR/$base.jpg"
  log "encoded $base.jpg: quality $best, $(stat -c %s "$OUT_DIR/$base.jpg") bytes"
}

# --- checks -------------------------------------------------------------------

# check_jpeg FILE: baseline JFIF 1.01, 96x96 dpi, 3 components, 1024x768, size
check_jpeg() {
  local f=$1 size
  local -a b
  size=$(stat -c %s "$f")
  [ "$size" -ge $MIN_BYTES ] && [ "$size" -le $HARD_MAX_BYTES ] ||
    die "$f: $size bytes, outside $MIN_BYTES..$HARD_MAX_BYTES"
  b=($(od -An -v -tu1 -N 4096 "$f"))
  # SOI, then APP0 "JFIF\0" version 1.01, units 1 (dpi), density 96 x 96
  [ "${b[0]} ${b[1]}" = "255 216" ] || die "$f: not a JPEG"
  [ "${b[2]} ${b[3]}" = "255 224" ] || die "$f: first segment is not APP0/JFIF"
  [ "${b[6]} ${b[7]} ${b[8]} ${b[9]} ${b[10]}" = "74 70 73 70 0" ] || die "$f: no JFIF identifier"
  [ "${b[11]}.${b[12]}" = "1.1" ] || die "$f: JFIF version ${b[11]}.${b[12]}, want 1.01"
  [ "${b[13]}" = 1 ] || die "$f: density units ${b[13]}, want 1 (dots per inch)"
  [ $((b[14] * 256 + b[15])) -eq 96 ] && [ $((b[16] * 256 + b[17])) -eq 96 ] ||
    die "$f: density is not 96x96 dpi"
  # walk the marker segments up to the frame header
  local i=2 m len
  while :; do
    [ $((i + 3)) -lt ${#b[@]} ] || die "$f: no frame header in the first 4096 bytes"
    [ "${b[i]}" = 255 ] || die "$f: broken marker structure at byte $i"
    m=${b[i+1]}; len=$((b[i+2] * 256 + b[i+3]))
    case $m in
      192) break ;;                                  # SOF0: baseline DCT
      193|194|195|197|198|199|201|202|203|205|206|207)
        die "$f: not a baseline JPEG (SOF marker 0xff$(printf %02x "$m"))" ;;
    esac
    i=$((i + 2 + len))
  done
  local prec=${b[i+4]} h=$((b[i+5] * 256 + b[i+6])) w=$((b[i+7] * 256 + b[i+8])) nc=${b[i+9]}
  [ "$prec" = 8 ] || die "$f: sample precision $prec, want 8"
  [ "$w" -eq $IMG_W ] && [ "$h" -eq $IMG_H ] || die "$f: ${w}x${h}, want ${IMG_W}x${IMG_H}"
  [ "$nc" = 3 ] || die "$f: $nc colour components, want 3"
  # component ids 1,2,3 (Y, Cb, Cr) with Y sampled 2x2 and chroma 1x1
  [ "${b[i+10]} ${b[i+11]} ${b[i+13]} ${b[i+14]} ${b[i+16]} ${b[i+17]}" = "1 34 2 17 3 17" ] ||
    die "$f: components are not YCbCr 4:2:0"
}

# The viewer only shows the top-left VIEW_W x VIEW_H: the rest must be black.
check_outside_black() {
  local f=$1 max
  max=$(convert "$f" -fill black -draw "rectangle 0,0 $((VIEW_W - 1)),$((VIEW_H - 1))" \
        -colorspace Gray -format '%[fx:round(255*maxima)]' info:)
  [ "$max" -le 8 ] || die "$f: something bright (level $max) outside the viewer's region"
}

# Every frame must differ visibly from every other frame.
check_all_distinct() {
  local i j diff
  for i in $(seq 0 $((FRAME_COUNT - 1))); do
    convert "$OUT_DIR/$(name "$i").jpg" -resize 25% "$TMP/small_$i.png"
  done
  for i in $(seq 0 $((FRAME_COUNT - 2))); do
    for j in $(seq $((i + 1)) $((FRAME_COUNT - 1))); do
      diff=$(compare -metric AE -fuzz 10% "$TMP/small_$i.png" "$TMP/small_$j.png" null: 2>&1 || true)
      diff=${diff%%.*}
      [[ "$diff" =~ ^[0-9]+$ ]] || die "compare failed on frames $i and $j: $diff"
      [ "$diff" -ge 40 ] || die "frames $i and $j are nearly identical ($diff changed pixels at 1/4 size)"
    done
  done
}

# --- main ---------------------------------------------------------------------

start=$(date +%s)
for n in "${FRAMES[@]}"; do
  render_frame "$n"
  encode_frame "$n"
done

total=0; smallest=""; largest=0
for n in $(seq 0 $((FRAME_COUNT - 1))); do
  f="$OUT_DIR/$(name "$n").jpg"
  [ -f "$f" ] || die "$f is missing"
  check_jpeg "$f"
  check_outside_black "$f"
  s=$(stat -c %s "$f"); total=$((total + s))
  if [ -z "$smallest" ] || [ "$s" -lt "$smallest" ]; then smallest=$s; fi
  if [ "$s" -gt "$largest" ]; then largest=$s; fi
done
check_all_distinct

mkdir -p "$(dirname "$SHEET")"
labels=()
for n in $(seq 0 $((FRAME_COUNT - 1))); do
  labels+=(-label "$(printf 'frame %02d' "$n")" "$OUT_DIR/$(name "$n").jpg")
done
montage "${labels[@]}" -tile 6x4 -geometry 240x180+4+4 -background '#202020' \
        -fill '#d0d0d0' -pointsize 14 -strip -interlace none -quality 85 "$SHEET"

log "checked $FRAME_COUNT frames: smallest $smallest, largest $largest, total $total bytes"
log "contact sheet: $SHEET"
log "done in $(( $(date +%s) - start )) s"
