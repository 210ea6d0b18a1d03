#!/usr/bin/env bash
# Holds the comparison chart (bench/draw-comparison.sh) to the figures it is
# drawn from: a small set of runs (tests/bench/) whose medians differ from
# their means, with an even number of runs for one viewer and no CPU figure
# for the floor. Each panel must show its viewers in order (velmo, the
# floor, the peers), each bar as long as its median against the panel's
# longest, with that median written on it, and the chart must name the day
# and machine. Quick and without a display; run by ./test.
set -euo pipefail
cd "$(dirname "$0")/.."
fixture=tests/bench
svg=$(bench/draw-comparison.sh "$fixture/compare.md.raw" "$fixture/machine.txt")

# panel | viewer | bar length | figure, for every bar, in the chart's order.
bars=$(awk '
  /<g class="panel"/ { match($0, /id="[^"]*"/); panel = substr($0, RSTART + 4, RLENGTH - 5) }
  /class="bar"/ {
    match($0, /data-viewer="[^"]*"/); viewer = substr($0, RSTART + 13, RLENGTH - 14)
    match($0, /width="[^"]*"/); width = substr($0, RSTART + 7, RLENGTH - 8)
  }
  /class="figure"/ { sub(/<\/text>.*/, ""); sub(/.*>/, ""); print panel " | " viewer " | " width " | " $0 }
  /plays nothing|not measured/ { sub(/<\/text>.*/, ""); sub(/.*>/, ""); print panel " | floor | - | " $0 }
' <<<"$svg")
expected="first_ms | velmo | 75.1 | 70 ms
first_ms | floor | 64.4 | 60 ms
first_ms | feh | 246.8 | 230 ms
first_ms | mpv | 440.0 | 410 ms
vmhwm_mb | velmo | 64.7 | 12.5 MB
vmhwm_mb | floor | 49.2 | 9.5 MB
vmhwm_mb | feh | 108.9 | 21.0 MB
vmhwm_mb | mpv | 440.0 | 85.0 MB
cpu_frame_ms | velmo | 36.2 | 0.70 ms
cpu_frame_ms | floor | - | plays nothing
cpu_frame_ms | feh | 232.9 | 4.50 ms
cpu_frame_ms | mpv | 440.0 | 8.50 ms"
if [ "$bars" != "$expected" ]; then
  echo "bench/draw-comparison.sh drew other bars than the figures give:" >&2
  diff <(echo "$expected") <(echo "$bars") >&2 || true
  exit 1
fi
for text in 'Measured 2026-12-01 10:00 UTC on Debian GNU/Linux 13 (trixie)' \
            '2 cores, Example CPU &lt;Model&gt; @ 2.0GHz &amp; more; load average before the run 0.1 0.2 0.3' \
            'Medians of 3 runs' '>floor: bare Xlib + TurboJPEG<' '<rect x="0.5" y="0.5"'; do
  grep -qF -- "$text" <<<"$svg" || { echo "the chart lacks: $text" >&2; exit 1; }
done
# Wrong use is refused, not drawn.
if bench/draw-comparison.sh "$fixture/compare.md.raw" 2>/dev/null; then
  echo "bench/draw-comparison.sh drew a chart without the machine's note" >&2
  exit 1
fi
echo "bench/draw-comparison.sh draws the $(wc -l <<<"$bars") bars of the fixture"
