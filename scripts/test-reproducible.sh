#!/usr/bin/env bash
# Builds the Debian package, velmo.exe and the page twice, in two folders
# and with two umasks, and checks that both builds are the same, byte for
# byte: the first here (umask 022; ./windows and ./web build on what they
# built before), the second in a fresh copy of the project's files
# elsewhere, under another name (umask 002). On a difference diffoscope
# says where the files part.
#
#   scripts/test-reproducible.sh [--reuse-package]
#
# --reuse-package: build/package/ holds this run's package already (./test
# passes it after the package checks), which then is the first build.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
reuse_package=false
[ "${1:-}" != --reuse-package ] || reuse_package=true
source scripts/packages.sh
velmo_use_llvm
velmo_ensure_packages git "${VELMO_BUILD_PACKAGES[@]}" "${VELMO_PACKAGE_PACKAGES[@]}" \
  "${VELMO_WINDOWS_PACKAGES[@]}" "${VELMO_WEB_PACKAGES[@]}"

builds() {                     # builds: the three artifacts, in the folder at hand
  if [ "$reuse_package" = true ] && [ "$PWD" = "$repo" ] && compgen -G 'build/package/velmo_*.deb' >/dev/null; then
    echo "(the package of this run: $(ls build/package/velmo_*.deb))"
  else
    ./package
  fi
  ./windows
  ./web
}

echo "== The first build, here (umask 022)"
(umask 022 && builds)

work=$(mktemp -d "${TMPDIR:-/var/tmp}/velmo-rebuild.XXXXXX")
trap 'rm -rf "$work"' EXIT
second=$work/elsewhere/another-name
echo "== The second build, in $second (umask 002)"
(
  umask 002
  mkdir -p "$second"
  # The project's files as ./package takes them, edits included, made anew
  # under this umask (not the modes of the files here).
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null --files-from=- -cf - | tar --no-same-permissions -xf - -C "$second"
  cd "$second"
  reuse_package=false
  builds
)

# Pairs of files the two builds must have made alike.
pairs=()
deb=$(cd build/package && ls velmo_*.deb)
pairs+=("build/package/$deb")
pairs+=(build-windows/velmo.exe)
while IFS= read -r file; do pairs+=("build-web/site/${file#./}"); done < <(cd build-web/site && find . -type f | sort)
status=0
differing=()
for file in "${pairs[@]}"; do
  if [ ! -f "$second/$file" ]; then
    echo "FAILED: $file: the second build has no such file" >&2
    status=1
  elif cmp -s "$file" "$second/$file"; then
    printf 'same  %s  %s\n' "$(sha256sum <"$file" | cut -c1-16)" "$file"
  else
    printf 'DIFFERENT  %s  %s  %s\n' "$(sha256sum <"$file" | cut -c1-16)" "$(sha256sum <"$second/$file" | cut -c1-16)" "$file" >&2
    differing+=("$file")
    status=1
  fi
done
# Files only the second build made.
extra=$(cd "$second/build-web/site" && find . -type f | sort | while read -r file; do [ -f "$repo/build-web/site/$file" ] || echo "$file"; done)
[ -z "$extra" ] || { echo "FAILED: only the second build's page has: $extra" >&2; status=1; }

if [ ${#differing[@]} -gt 0 ]; then
  # Only needed when something differs, so it is installed only then.
  velmo_ensure_packages diffoscope-minimal
  for file in "${differing[@]}"; do
    echo "== diffoscope $file" >&2
    # The first few hundred lines say where; the rest would drown the log.
    { diffoscope --text - "$file" "$second/$file" || true; } | head -n 300 >&2
  done
fi
[ "$status" -eq 0 ] || { echo "The two builds differ" >&2; exit 1; }
echo "The two builds are the same, byte for byte: ${#pairs[@]} files"
