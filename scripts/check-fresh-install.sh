#!/usr/bin/env bash
# Installs the Debian package on a pristine Debian system and takes it off
# again, as a new user would: not part of ./test or CI, because it downloads
# a base system (about 100 MB; a few minutes), kept for a week in the cache
# scripts/test-pristine.sh uses.
#
#   scripts/check-fresh-install.sh [--release CODENAME] [velmo_<version>_<arch>.deb]
#
# CODENAME: the release to install on, trixie (Debian 13, the default) or
# bookworm (Debian 12); a package built on one may be tried on the other.
# Without a package it builds one with ./package first. Needs root
# (debootstrap, chroot). In a fresh minimal Debian root made by debootstrap
# from the same archive this machine's apt uses:
#   1. `apt-get install --no-install-recommends ./velmo_*.deb` must succeed
#      from the package's own Depends, and the packages it pulls in are listed;
#   2. velmo must start: its window must appear on a private Xvfb of this
#      machine (shared with the root through the X socket), and Escape must end
#      it with status 0; without a display it must give its one-line reason
#      and status 1;
#   3. `apt-get purge velmo` and `apt-get autoremove --purge` must leave no
#      file behind: the root must hold exactly the files it held before.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/debian-root.sh
velmo_ensure_packages debootstrap xvfb x11-utils xdotool
[ "$(id -u)" -eq 0 ] || { echo "check-fresh-install: run as root (debootstrap, chroot)" >&2; exit 1; }

release=${VELMO_RELEASES[0]}
if [ "${1:-}" = --release ]; then release=${2:?usage: check-fresh-install.sh [--release CODENAME] [deb]}; shift 2; fi
if [ $# -ge 1 ]; then deb=$(realpath "$1"); else ./package; deb=$(realpath build/package/velmo_*.deb); fi
work=$(mktemp -d "${TMPDIR:-/var/tmp}/velmo-fresh.XXXXXX")
root=$work/root
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  for m in "$root/tmp/.X11-unix" "$root/proc"; do mountpoint -q "$m" && umount "$m"; done
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

echo "== A pristine Debian $release root (debootstrap --variant=minbase)"
velmo_make_debian_root "$release" "$root" "${XDG_CACHE_HOME:-$HOME/.cache}/velmo-pristine"
mount -t proc proc "$root/proc"
in_root apt-get update -qq
# Every file, link and folder in the root, but apt's and dpkg's own records,
# logs, /run (a tmpfs on a running system), and the backups adduser leaves of
# the user and group lists when a dependency adds its system user (dbus).
snapshot() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./tmp -o -path ./run -o -path ./var/cache \
     -o -path ./var/log -o -path ./var/lib/apt -o -path ./var/lib/dpkg \) -prune -o \
     \! -regex '\./etc/\(passwd\|group\|shadow\|gshadow\)-' -print | sort)
}
snapshot >"$work/before.txt"
in_root dpkg-query -W -f '${Package}\n' | sort >"$work/packages-before.txt"

echo "== apt-get install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
# Without the packages its dependencies merely recommend: what the package
# itself declares must be enough for velmo to start.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" >"$work/install.log" 2>&1 ||
  { tail -n 20 "$work/install.log" >&2; exit 1; }
in_root dpkg-query -W -f '${Package}\n' | sort >"$work/packages-after.txt"
pulled=$(comm -13 "$work/packages-before.txt" "$work/packages-after.txt")
echo "installed $(wc -l <<<"$pulled") packages: $(tr '\n' ' ' <<<"$pulled")"
in_root dpkg-query -W -f '${Status}\n' velmo | grep -q 'install ok installed'
[ -x "$root/usr/bin/velmo" ] && [ -f "$root/usr/share/man/man1/velmo.1.gz" ] &&
  [ -f "$root/usr/share/applications/org.velmo.Velmo.desktop" ] ||
  { echo "check-fresh-install: the program, its manual page or its menu entry is missing" >&2; exit 1; }

echo "== velmo starts"
if out=$(in_root velmo 2>&1); then echo "velmo without a display ended with status 0" >&2; exit 1; fi
[ "$out" = "velmo: no display to open the window on (DISPLAY is not set)" ] ||
  { echo "velmo without a display said: $out" >&2; exit 1; }
echo "without a display: '$out', status 1"
# A private X server on a free display number, which it writes to a file.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "check-fresh-install: Xvfb did not start" >&2; exit 1; }
display=:$(tr -d '[:space:]' <"$work/display")
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
in_root env DISPLAY="$display" velmo &
velmo_pid=$!
window=""
for _ in $(seq 100); do
  window=$(DISPLAY=$display xdotool search --classname '^org\.velmo\.Velmo$' 2>/dev/null | head -n 1) || true
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "check-fresh-install: no velmo window appeared" >&2; kill "$velmo_pid"; exit 1; }
echo "window: $(DISPLAY=$display xprop -id "$window" WM_CLASS)"
DISPLAY=$display xdotool windowfocus --sync "$window" key Escape
status=0; wait "$velmo_pid" || status=$?
[ "$status" -eq 0 ] || { echo "check-fresh-install: velmo ended with status $status after Escape" >&2; exit 1; }
echo "Escape ended it with status 0"
umount "$root/tmp/.X11-unix"
kill "$xvfb_pid"; xvfb_pid=""

echo "== apt-get purge velmo"
in_root dpkg-query -L velmo >"$work/velmo-files.txt"
in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q velmo >"$work/purge.log" 2>&1
in_root env DEBIAN_FRONTEND=noninteractive apt-get autoremove --purge -y -q >>"$work/purge.log" 2>&1
snapshot >"$work/after.txt"
while IFS= read -r path; do
  [ "$path" = /. ] && continue
  if [ -e "$root$path" ] && ! grep -qxF ".$path" "$work/before.txt"; then
    echo "check-fresh-install: $path is still there after the purge" >&2; exit 1
  fi
done <"$work/velmo-files.txt"
if ! diff -u "$work/before.txt" "$work/after.txt"; then
  echo "check-fresh-install: files left behind or gone (above)" >&2; exit 1
fi
in_root dpkg-query -W -f '${Package}\n' | sort | cmp -s - "$work/packages-before.txt" ||
  { echo "check-fresh-install: packages remain after the purge" >&2; exit 1; }
echo "purged: the root holds exactly the files and packages it held before"
echo "fresh install check passed"
