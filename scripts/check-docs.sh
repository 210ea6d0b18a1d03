#!/usr/bin/env bash
# Checks that the docs name only what is there: every path, file name,
# option and VELMO_ variable they mention must exist in the tree, so a
# rename or a removal that leaves a page behind fails ./test instead of
# going unnoticed. Prints one line per stale mention, "FILE:LINE: what";
# quick and without a display; run by ./test.
#
#   scripts/check-docs.sh [FILE.md ...]     (default: README.md, CONTRIBUTING.md, docs/*.md)
#
# What counts, in `backticks` (inline or in a fenced block; a fenced line's
# `# comment` is left out):
#   - a word with a slash is a path, from the repository's root, or from
#     src/ or tests/ as includes are named ("viewer/x11/x_window.h",
#     "kit/x/x_client.h"); `*` and `<placeholder>` match any name, and a
#     source may be named without its extension (src/pictures/page_arena).
#     Not checked: what a build or a run makes (build*/, dist/, bench/out/),
#     system paths (/etc/apt), $VARIABLE or ~ paths, URLs and ../ paths.
#   - a single folder name with its slash (`x11/`) must be a folder
#     somewhere in the tree;
#   - a file name without a slash ending in a source's extension (.h, .cpp,
#     .c, .sh, .cmake, .mjs, .js, .css, .html, .pov, .in) must be the name
#     of a file somewhere in the tree;
#   - a word that begins with -- is an option: some source, script or build
#     file must hold it.
# Anywhere in the text: a VELMO_ name must be in some source, script or
# build file, and a Markdown link's target must exist beside the page.
# The docs themselves, this script and the stale page kept to test it
# (tests/docs/) count as no source; the options of other programs that the
# docs tell a reader to type, and that no file of the tree holds, are listed
# below (others_options). A span in backticks may not run over
# the end of a line, so that nothing escapes the check.
set -euo pipefail
cd "$(dirname "$0")/.."

# Options of other programs, for the reader's own commands: sha256sum -c --ignore-missing.
others_options=(--ignore-missing)

if [ $# -eq 0 ]; then
  set -- README.md CONTRIBUTING.md docs/*.md
fi

# The tree's files, tracked or not yet (what .gitignore leaves out is no source).
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t tree_files < <(git ls-files --cached --others --exclude-standard | sort -u)
else
  mapfile -t tree_files < <(find . -type f ! -path './.git/*' ! -path './build*' ! -path './dist/*' \
    ! -path './bench/out/*' ! -path '*/node_modules/*' -printf '%P\n' | sort)
fi
file_names=$(printf '%s\n' "${tree_files[@]}" | sed 's|.*/||' | sort -u)
folder_names=$(printf '%s\n' "${tree_files[@]}" | awk -F/ '{ for (i = 1; i < NF; i++) print $i }' | sort -u)
# The sources a name or an option must be found in: no doc, no fixture of this check.
sources=()
for f in "${tree_files[@]}"; do
  case "$f" in
    *.md | tests/docs/* | scripts/check-docs.sh) ;;
    *) [ -f "$f" ] && sources+=("$f") ;;
  esac
done

# The mentions, one a line: FILE, LINE, KIND (path, name, option, var, link, split), TEXT.
mentions() {
  awk '
    function emit(kind, text) { printf "%s\t%d\t%s\t%s\n", FILENAME, FNR, kind, text }
    function words(text,   n, w, i, word) {
      n = split(text, w, /[ \t]+/)
      for (i = 1; i <= n; i++) {
        word = w[i]
        gsub(/^["(\[]+|["),;:.\]]+$/, "", word)
        if (word ~ /^--[a-z]/) { sub(/[=,\[].*$/, "", word); emit("option", word) }
        else if (word ~ /\//) emit("path", word)
        else if (word ~ /\.(h|cpp|c|sh|cmake|mjs|js|css|html|pov|in)$/) emit("name", word)
      }
    }
    function vars(text) {
      while (match(text, /VELMO_[A-Z0-9_]+/)) {
        emit("var", substr(text, RSTART, RLENGTH)); text = substr(text, RSTART + RLENGTH)
      }
    }
    FNR == 1 { fence = 0 }
    /^[ \t]*```/ { fence = !fence; next }
    fence { line = $0; sub(/(^|[ \t])#.*$/, "", line); words(line); vars($0); next }
    {
      line = $0
      if (gsub(/`/, "`", line) % 2) emit("split", "")
      while (match(line, /`[^`]+`/)) {
        words(substr(line, RSTART + 1, RLENGTH - 2)); line = substr(line, RSTART + RLENGTH)
      }
      vars($0)
      line = $0
      while (match(line, /\]\([^)]+\)/)) {
        emit("link", substr(line, RSTART + 2, RLENGTH - 3)); line = substr(line, RSTART + RLENGTH)
      }
    }' "$@"
}

# Whether the pattern (a path with * for any name) matches something under the root.
matches() {
  local found
  found=$(compgen -G "$1" | head -1 || true)
  [ -n "$found" ]
}

path_exists() {
  local path="${1#./}" base
  path=$(sed -E 's/<[^>]*>/*/g' <<<"$path")
  for base in "" src/ tests/; do
    matches "$base$path" && return 0
    # A source named without its extension.
    [[ "$path" == */ ]] || ! matches "$base$path.*" || return 0
  done
  return 1
}

declare -A known_option=()
option_known() {
  if [ -z "${known_option[$1]+set}" ]; then
    known_option[$1]=no
    if [[ " ${others_options[*]} " == *" $1 "* ]] || grep -qE -e "$1([^a-z0-9-]|\$)" -- "${sources[@]}"; then known_option[$1]=yes; fi
  fi
  [ "${known_option[$1]}" = yes ]
}

stale=0
while IFS=$'\t' read -r file line kind text; do
  problem=""
  case "$kind" in
    split) problem="a span in backticks runs over the end of the line: keep it on one line" ;;
    path)
      case "$text" in
        /* | '$'* | '~'* | *://* | ../* | build* | ./build* | dist/* | ./dist/* | bench/out*) continue ;;
      esac
      if [[ "$text" =~ ^[^/]+/$ ]]; then
        grep -qxF -- "${text%/}" <<<"$folder_names" || problem="\`$text\`: no folder of that name"
      else
        path_exists "$text" || problem="\`$text\`: no such file or folder (from the root, src/ or tests/)"
      fi ;;
    name) grep -qxF -- "$text" <<<"$file_names" || problem="\`$text\`: no file of that name" ;;
    option) option_known "$text" || problem="\`$text\`: no source or script takes this option" ;;
    var)
      option_known "$text" || problem="$text: no source or script reads this variable" ;;
    link)
      case "$text" in
        http://* | https://* | mailto:* | '#'*) continue ;;
      esac
      [ -e "$(dirname "$file")/${text%%#*}" ] || problem="link to $text: no such file" ;;
  esac
  if [ -n "$problem" ]; then
    echo "$file:$line: $problem"
    stale=1
  fi
done < <(mentions "$@")
exit "$stale"
