#!/usr/bin/env bash
# Checks that the notices travelling with velmo.exe cover everything linked
# into it: each object and each library member the linker's map names
# (`-Wl,-Map`) must match a line of windows-licences.txt, and the section
# that line names must be a "== NAME" heading of THIRD-PARTY-NOTICES.txt.
# Prints the sections in use; fails naming each part no section covers.
#
#   scripts/check-windows-licences.sh MAP [NOTICES]
set -euo pipefail
map="$1"
here="$(dirname "$0")"
notices="${2:-$here/../THIRD-PARTY-NOTICES.txt}"
rules="$here/windows-licences.txt"
[ -s "$map" ] || { echo "$map: no link map" >&2; exit 1; }

# What went in: the members taken from archives ("lib.a(member)", at the
# start of a line of the map's first part) and the objects loaded whole.
parts() {
  awk '
    /^Archive member included/ { members = 1; next }
    /^(Discarded input sections|Memory Configuration|Allocating common symbols)/ { members = 0 }
    members && /^[^ \t].*\.a\(.*\)/ { sub(/\)[ \t].*$/, ")"); print; next }
    /^LOAD .*\.(o|obj)$/ { print substr($0, 6) }
  ' "$map" | sed 's|^.*/\([^/]*\.a(\)|\1|' | sort -u
}

# The section of a part: the first rule whose pattern (a shell pattern on
# "library.a(member)" or on an object's path) matches it.
mapfile -t patterns < <(grep -v -e '^#' -e '^[[:space:]]*$' "$rules" | awk '{ print $1 }')
mapfile -t sections < <(grep -v -e '^#' -e '^[[:space:]]*$' "$rules" | sed 's/^[^[:space:]]*[[:space:]]*//')
section_of() {
  local k
  for k in "${!patterns[@]}"; do
    # shellcheck disable=SC2053 # the pattern is a glob on purpose
    [[ "$1" == ${patterns[k]} ]] && { echo "${sections[k]}"; return 0; }
  done
  return 1
}

count=0
uncovered=()
declare -A used=()
while IFS= read -r part; do
  count=$((count + 1))
  if section=$(section_of "$part"); then
    used["$section"]=1
  else
    uncovered+=("$part")
  fi
done < <(parts)
[ "$count" -gt 0 ] || { echo "$map: no linked parts found" >&2; exit 1; }

status=0
if [ ${#uncovered[@]} -gt 0 ]; then
  echo "velmo.exe links parts whose licence $rules does not name; add their notices to $notices and a line there:" >&2
  printf '  %s\n' "${uncovered[@]}" >&2
  status=1
fi
for section in "${!used[@]}"; do
  [ "$section" = "LICENSE" ] && continue   # the program's own code
  grep -qxF "== $section" "$notices" || {
    echo "velmo.exe links parts of \"$section\", which has no \"== $section\" section in $notices" >&2
    status=1
  }
done
[ "$status" -eq 0 ] || exit 1
echo "velmo.exe: $count linked parts, covered by: $(printf '%s\n' "${!used[@]}" | sort | paste -sd, | sed 's/,/, /g')"
