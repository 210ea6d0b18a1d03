#!/usr/bin/env bash
# The package checks, run by ./test: builds the Debian package with ./package
# and holds it to what Debian and a desktop expect of it. Debian's checker
# (lintian) finds no error and no warning; the desktop entry, the AppStream
# data and the manual page pass their own validators; the package holds
# exactly the files listed in tests/package/files.txt; the names and the
# version agree everywhere they are written; and the executable taken out of
# the package passes the window tests on a private X server.
#
# Run alone, it builds what it needs; ./test runs it last.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
velmo_ensure_packages "${VELMO_PACKAGE_TEST_PACKAGES[@]}"

failures=0
check() {                      # check DESCRIPTION COMMAND...: runs it, counts a failure
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; failures=$((failures + 1)); fi
}

./package
deb=$(ls build/package/velmo_*.deb)
root=build/package/root
rm -rf "$root"
dpkg-deb -x "$deb" "$root"
app_id=org.velmo.Velmo
desktop=$root/usr/share/applications/$app_id.desktop
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
manpage=$root/usr/share/man/man1/velmo.1.gz
version=$(dpkg-deb -f "$deb" Version)
upstream=${version%%~*}   # without the release it was built for

lintian_clean() {
  # Root is how CI runs; lintian only says it would rather not.
  local tags
  tags=$(lintian --display-info --display-level '>=pedantic' "$deb" 2>&1 | grep -v 'running with root privileges') || true
  [ -z "$tags" ] || printf '%s\n' "$tags"
  ! grep -q '^[EW]: ' <<<"$tags"
}
check "lintian: no error, no warning" lintian_clean

check "desktop-file-validate" desktop-file-validate "$desktop"
# AppStream 1.0 (Debian 13) asks every component for a home page, which the
# project does not have yet (below): that one report counts as information;
# any other warning or error fails.
appstream_valid() {
  local report
  report=$(appstreamcli validate --no-net "$1" 2>&1) && return 0
  printf '%s\n' "$report"
  ! grep -E '^[EW]: ' <<<"$report" | grep -vq ': url-homepage-missing$'
}
check "appstreamcli validate --no-net (no home page aside)" appstream_valid "$metainfo"

# The project has no web site of its own yet: no home page, no screenshot
# address, that could be a stranger's. Named at build time, they appear and
# still validate.
names_no_address() {
  ! dpkg-deb -f "$deb" Homepage | grep -q . && ! grep -qE '<url|<screenshot' "$metainfo"
}
check "no home page or screenshot address by default" names_no_address
website_fills_them_in() {
  local web=build/package/website
  cmake -S . -B "$web" -DVELMO_TESTS=OFF -DVELMO_WEBSITE=https://velmo.example >/dev/null &&
    grep -q '<url type="homepage">https://velmo.example</url>' "$web/assets/desktop/$app_id.metainfo.xml" &&
    grep -q '<image>https://velmo.example/screenshot.png</image>' "$web/assets/desktop/$app_id.metainfo.xml" &&
    appstreamcli validate --no-net "$web/assets/desktop/$app_id.metainfo.xml" >/dev/null
}
check "VELMO_WEBSITE names the home page and screenshot, still valid" website_fills_them_in

man_clean() {                  # both checkers, and neither may say a word
  local said
  said=$( { mandoc -T lint -W style "$manpage"; zcat "$manpage" | groff -man -ww -z; } 2>&1) || return 1
  [ -z "$said" ] || { printf '%s\n' "$said"; return 1; }
}
check "manual page: mandoc -T lint and groff -man -ww -z" man_clean

# Where the release's AppStream is 1.0 or newer, also lintian's override for
# the home page the project does not have yet (./package).
file_list() {
  local expected
  expected=$(cat tests/package/files.txt)
  if velmo_appstream_asks_homepage; then
    expected+=$'\n'"drwxr-xr-x root/root ./usr/share/lintian/"
    expected+=$'\n'"drwxr-xr-x root/root ./usr/share/lintian/overrides/"
    expected+=$'\n'"-rw-r--r-- root/root ./usr/share/lintian/overrides/velmo"
  fi
  diff -u <(sort <<<"$expected") <(dpkg-deb -c "$deb" | awk '{print $1, $2, $6}' | sort)
}
check "the package holds exactly tests/package/files.txt" file_list

field() { sed -n "s/^$1=//p" "$desktop"; }
names_agree() {
  [ "$(field Icon)" = "$app_id" ] && [ "$(field StartupWMClass)" = "$app_id" ] &&
    [ "$(field Exec)" = velmo ] &&
    grep -q "<id>$app_id</id>" "$metainfo" &&
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" &&
    grep -q '<binary>velmo</binary>' "$metainfo"
}
check "desktop entry, icon, window class and AppStream data name $app_id" names_agree

# debian/changelog holds the version and its day; everything else is made
# from it (cmake/ReleaseVersion.cmake).
version_agrees() {
  local day
  day=$(date -u -d "@$(dpkg-parsechangelog -STimestamp)" +%F)
  [ "$(dpkg-parsechangelog -SVersion)" = "$upstream" ] &&
    grep -q "<release version=\"$upstream\" date=\"$day\"" "$metainfo" &&
    zcat "$manpage" | grep -q "^\.TH VELMO 1 $day \"Velmo $upstream\"" &&
    [ "$("$root/usr/bin/velmo" --version)" = "velmo $upstream" ]
}
check "changelog, package, AppStream release, manual page and the program are version $upstream of one day" version_agrees
names_its_release() {
  local expected
  expected=$(. /etc/os-release; [ "$ID" != debian ] || echo "~deb${VERSION_ID}u1")
  [ "$version" = "$upstream$expected" ]
}
check "the package version $version names the release it was built for" names_its_release

# The window carries the icon as raw pixels (assets/icons/window/); they must be the
# same pictures as the PNGs the desktop shows.
window_icons_match() {
  local raw size
  for raw in assets/icons/window/velmo-*.rgba; do
    size=${raw##*/velmo-}; size=${size%.rgba}
    convert "assets/icons/velmo-$size.png" -depth 8 RGBA:- | cmp -s - "$raw" ||
      { echo "$raw differs from assets/icons/velmo-$size.png" >&2; return 1; }
  done
}
check "window icons are the pixels of assets/icons/velmo-<size>.png" window_icons_match

# The program as the package installs it, in the window tests on a private
# Xvfb: it opens with its caption and size, shows its frames in order, obeys
# keys and pointer, quits on Escape, a double-click or the window closing;
# its X class is the packaged desktop entry's StartupWMClass, and it carries
# its icon.
packaged_program_in_window_tests() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVELMO_TESTS=ON >/dev/null
  cmake --build build -j"$(nproc)" --target velmo_window_tests >/dev/null
  VELMO_PROGRAM="$PWD/$root/usr/bin/velmo" VELMO_DESKTOP_ENTRY="$PWD/$desktop" \
    ctest --test-dir build --output-on-failure --no-tests=error -j"$(nproc)" \
      -R '^(XWindowTest|SteeringTest|ViewerWithoutDisplay)\.'
}
check "the packaged program passes the window tests" packaged_program_in_window_tests

if [ "$failures" -ne 0 ]; then
  echo "$failures package check(s) failed" >&2
  exit 1
fi
echo "$deb: $(stat -c %s "$deb") bytes, installed size $(dpkg-deb -f "$deb" Installed-Size) KiB: all package checks passed"
