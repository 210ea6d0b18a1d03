#!/usr/bin/env bash
# Holds the licence check of velmo.exe (scripts/check-windows-licences.sh)
# to its word on the link map ./windows made: it passes on the map as it
# is, and fails, naming the part or the section, where the map gains a
# library or an object no notice covers, or the notices lose a section
# something linked needs. Run by scripts/test-windows.sh after ./windows.
set -euo pipefail
cd "$(dirname "$0")/.."
map=build-windows/velmo.map
notices=THIRD-PARTY-NOTICES.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

with_member() {                # a member of another library, as the linker lists it
  sed "/^Archive member included/a /usr/lib/x86_64-w64-mingw32/libz.a(inflate.o)\n                              libturbojpeg.a(turbojpeg.c.obj) (inflate)" "$map"
}
with_object() {                # an object loaded whole
  sed '0,/^LOAD /s||LOAD /opt/vendor/lib/extra.o\nLOAD |' "$map"
}
without_section() {            # the notices without one section's heading
  grep -vxF "== $*" "$notices"
}

# name | map | notices | expected status | what the report must name
cases=(
  "the map as ./windows made it|$map|$notices|0|"
  "a library member no rule names|with_member|$notices|1|libz.a(inflate.o)"
  "an object loaded whole no rule names|with_object|$notices|1|/opt/vendor/lib/extra.o"
  "no winpthreads section|$map|without_section winpthreads|1|\"winpthreads\""
  "no section for GCC's runtime|$map|without_section GCC runtime libraries|1|\"GCC runtime libraries\""
  "no libjpeg-turbo section|$map|without_section libjpeg-turbo|1|\"libjpeg-turbo\""
)
failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name map_source notices_source expected named <<<"$entry"
  if [ -f "$map_source" ]; then cp "$map_source" "$work/map"; else $map_source >"$work/map"; fi
  if [ -f "$notices_source" ]; then cp "$notices_source" "$work/notices"; else $notices_source >"$work/notices"; fi
  status=0
  report=$(scripts/check-windows-licences.sh "$work/map" "$work/notices" 2>&1) || status=$?
  if [ "$status" -ne "$expected" ] || ! grep -qF -- "$named" <<<"$report"; then
    echo "FAILED: $name: status $status (expected $expected), report:" >&2
    printf '%s\n' "$report" >&2
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
done
[ "$failures" -eq 0 ] || { echo "$failures licence check case(s) failed" >&2; exit 1; }
