#!/usr/bin/env bash
# Draws the comparison velmo_compare measured as a chart, an SVG on stdout:
# three panels (first frame on screen, peak memory, CPU per picture shown),
# one bar per viewer on a scale shared within the panel, each bar with its
# figure written on it (the median of the runs), and the day and machine of
# the measurement. bench/run draws docs/comparison.svg with it; the README
# shows that. Dark text on a light panel of its own, so it reads the same
# on a light page and on a dark one.
#
#   bench/draw-comparison.sh COMPARE.md.raw MACHINE.txt > chart.svg
#
# COMPARE.md.raw: velmo_compare's figures, one a line: viewer, run, name,
# value (tab-separated). MACHINE.txt: bench/run's note of the machine, whose
# "Machine:", "System:", "Date:" and "Load average before the run:" lines
# the chart quotes.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: bench/draw-comparison.sh COMPARE.md.raw MACHINE.txt > chart.svg" >&2
  exit 2
fi
raw=$1 machine=$2
note() { sed -n "s/^$1: *//p" "$machine" | head -1; }
load=$(note 'Load average before the run')
awk -F'\t' -v day="$(note Date)" -v machine="$(note Machine)${load:+; load average before the run $load}" \
  -v release="$(note System)" '
  function escape(text) {
    gsub(/&/, "\\&amp;", text); gsub(/</, "\\&lt;", text); gsub(/>/, "\\&gt;", text)
    return text
  }
  # The median of the values gathered for one viewer and figure.
  function median(key,   n, i, j, v, t) {
    n = count[key]
    if (n == 0) return ""
    for (i = 1; i <= n; i++) v[i] = value[key, i]
    for (i = 2; i <= n; i++)
      for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  # velmo first, then the floor it is held against, then the peers.
  function rank(viewer) {
    if (viewer == "velmo") return 1
    if (viewer == "velmo.exe (Wine)") return 2
    if (viewer == "floor") return 3
    return 4
  }
  function label(viewer) { return viewer == "floor" ? "floor: bare Xlib + TurboJPEG" : viewer }
  function colour(viewer) {
    if (viewer ~ /^velmo/) return "#0550ae"
    if (viewer == "floor") return "#57606a"
    return "#8a4600"
  }

  $4 ~ /^-?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?$/ {
    if (!($1 in seen)) { seen[$1] = 1; viewers[++nviewers] = $1 }
    key = $1 SUBSEP $3
    value[key, ++count[key]] = $4 + 0
    if ($1 == "velmo" && $2 + 0 > runs) runs = $2 + 0
  }

  END {
    # Viewers in their order; the same rank keeps the order they came in.
    for (i = 2; i <= nviewers; i++)
      for (j = i; j > 1 && rank(viewers[j - 1]) > rank(viewers[j]); j--) {
        t = viewers[j]; viewers[j] = viewers[j - 1]; viewers[j - 1] = t
      }
    npanels = split("first_ms vmhwm_mb cpu_frame_ms", figure, " ")
    title[1] = "First frame on screen (ms)"; decimals[1] = 0; unit[1] = " ms"
    title[2] = "Peak memory, VmHWM (MB)"; decimals[2] = 1; unit[2] = " MB"
    title[3] = "CPU per picture shown, viewer + X server (ms)"; decimals[3] = 2; unit[3] = " ms"

    width = 760; left = 230; bar_width = 440; row = 26; bar = 18
    panel_height = 34 + nviewers * row + 12
    height = 96 + npanels * (panel_height + 14)
    printf "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" ", width, height, width, height
    printf "font-family=\"-apple-system, Segoe UI, Helvetica, Arial, sans-serif\" font-size=\"13\">\n"
    printf "<title>velmo beside a bare Xlib program and other viewers</title>\n"
    printf "<rect x=\"0.5\" y=\"0.5\" width=\"%d\" height=\"%d\" rx=\"6\" fill=\"#ffffff\" stroke=\"#d0d7de\"/>\n", width - 1, height - 1
    printf "<text x=\"16\" y=\"28\" font-size=\"16\" font-weight=\"600\" fill=\"#1f2328\">velmo beside a bare Xlib program and other viewers</text>\n"
    printf "<text class=\"measured\" x=\"16\" y=\"48\" fill=\"#424a53\">Measured %s on %s</text>\n", escape(day), escape(release)
    printf "<text class=\"machine\" x=\"16\" y=\"66\" fill=\"#424a53\">%s</text>\n", escape(machine)
    printf "<text x=\"16\" y=\"84\" fill=\"#424a53\">Medians of %d runs on a private Xvfb, the same 24 frames; shorter is better.</text>\n", runs

    y = 96
    for (p = 1; p <= npanels; p++) {
      longest = 0
      for (i = 1; i <= nviewers; i++) {
        m[i] = median(viewers[i] SUBSEP figure[p])
        if (m[i] != "" && m[i] > longest) longest = m[i]
      }
      printf "<g class=\"panel\" id=\"%s\">\n", figure[p]
      printf "<rect x=\"8\" y=\"%d\" width=\"%d\" height=\"%d\" rx=\"4\" fill=\"#f6f8fa\"/>\n", y, width - 16, panel_height
      printf "<text x=\"16\" y=\"%d\" font-weight=\"600\" fill=\"#1f2328\">%s</text>\n", y + 22, title[p]
      for (i = 1; i <= nviewers; i++) {
        top = y + 34 + (i - 1) * row
        printf "<text x=\"%d\" y=\"%d\" text-anchor=\"end\" fill=\"#1f2328\">%s</text>\n", left - 10, top + 14, escape(label(viewers[i]))
        if (m[i] == "") {
          # The floor shows one picture and plays none; a peer may not have given the figure.
          printf "<text x=\"%d\" y=\"%d\" fill=\"#424a53\">%s</text>\n", left, top + 14, viewers[i] == "floor" ? "plays nothing" : "not measured"
          continue
        }
        w = longest > 0 ? m[i] / longest * bar_width : 0
        if (w < 1) w = 1
        text = sprintf("%." decimals[p] "f%s", m[i], unit[p])
        printf "<rect class=\"bar\" data-viewer=\"%s\" x=\"%d\" y=\"%d\" width=\"%.1f\" height=\"%d\" fill=\"%s\"/>\n", escape(viewers[i]), left, top, w, bar, colour(viewers[i])
        # The figure inside the bar where it fits, else just after its end.
        if (w >= 8 * length(text) + 12)
          printf "<text class=\"figure\" x=\"%.1f\" y=\"%d\" text-anchor=\"end\" fill=\"#ffffff\">%s</text>\n", left + w - 6, top + 14, text
        else
          printf "<text class=\"figure\" x=\"%.1f\" y=\"%d\" fill=\"#1f2328\">%s</text>\n", left + w + 6, top + 14, text
      }
      printf "</g>\n"
      y += panel_height + 14
    }
    printf "</svg>\n"
  }' "$raw"
