#!/usr/bin/env bash
# Builds libjpeg-turbo as a static library for 64-bit Windows from Debian's
# own source package, at the version the Linux build uses, once: it lands in
# a cache outside the repository, keyed by its source version,
#   ${XDG_CACHE_HOME:-~/.cache}/velmo-windows/<source>-<version>/
# and a later run finds it there. Prints its install prefix.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/velmo-windows"
toolchain="$root/cmake/MingwToolchain.cmake"
jobs=$(nproc)

# The source package and version a binary package of this machine comes from.
source_of() { dpkg-query -W -f='${source:Package} ${source:Version}' "$1"; }

# apt-get source needs deb-src entries. They are made from this machine's own
# apt sources (same archives, suites, components and keys) in a private apt
# folder of the cache, with its own package lists: /etc/apt and the system's
# lists stay as they are, and no root is needed.
apt_dir="$cache/apt"
apt_private=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
  -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache")

# Earlier versions of this script wrote their deb-src entries into /etc/apt;
# they go, once.
remove_old_deb_src() {
  local old=() file
  for file in /etc/apt/sources.list.d/velmo-deb-src.list /etc/apt/sources.list.d/velmo-deb-src.sources; do
    [ ! -e "$file" ] || old+=("$file")
  done
  [ ${#old[@]} -gt 0 ] || return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then sudo=(sudo); else
      echo "An earlier version of this script added ${old[*]}; remove it as root: sudo rm ${old[*]}" >&2
      return 0
    fi
  fi
  echo "Removing ${old[*]}, added by an earlier version of this script (the entries now live in $apt_dir)" >&2
  "${sudo[@]}" rm -f "${old[@]}"
}

ensure_deb_src() {
  [ -z "${deb_src_ready:-}" ] || return 0
  remove_old_deb_src
  rm -rf "$apt_dir"
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  # One-line format: each "deb" line again as "deb-src".
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ ! -f "$file" ] || sed -n 's/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p' "$file"
  done >"$apt_dir/sources.list"
  # deb822 format: each stanza whose Types has "deb" again, as "deb-src".
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*[[:space:]]deb([[:space:]]|$)/ {
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print
         }' "$file"
  done >"$apt_dir/deb822"
  [ ! -s "$apt_dir/deb822" ] || mv "$apt_dir/deb822" "$apt_dir/sources.list.d/deb-src.sources"
  rm -f "$apt_dir/deb822"
  if [ ! -s "$apt_dir/sources.list" ] && [ ! -e "$apt_dir/sources.list.d/deb-src.sources" ]; then
    echo "No apt sources found to derive deb-src entries from." >&2
    exit 1
  fi
  apt-get "${apt_private[@]}" update -qq >"$apt_dir/update.log" 2>&1 || { cat "$apt_dir/update.log" >&2; exit 1; }
  deb_src_ready=1
}

# Unpacks a source package into `dir`/src (patches applied, as Debian builds it).
fetch_source() {
  local package="$1" version="$2" dir="$3"
  ensure_deb_src
  rm -rf "$dir/download"
  mkdir -p "$dir/download"
  if ! (cd "$dir/download" && apt-get "${apt_private[@]}" source -qq "$package=$version" >/dev/null 2>"$dir/download.log"); then
    # An archive can miss a file of a source package (seen: a .dsc answered
    # 404 while its tarballs are there). The tarballs the signed index lists
    # are then enough: each is checked against its SHA-256 there.
    grep -q '404' "$dir/download.log" && unpack_without_dsc "$package" "$version" "$dir/download" || {
      cat "$dir/download.log" >&2
      exit 1
    }
  fi
  local unpacked
  unpacked="$(find "$dir/download" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
  rm -rf "$dir/src"
  mv "$unpacked" "$dir/src"
  rm -rf "$dir/download" "$dir/download.log"
}

# What dpkg-source -x does for a "3.0 (quilt)" source package, from its
# tarballs alone: the upstream tarball, the debian/ folder over it, then
# Debian's patches in their order. Fails for any other format, or when a
# tarball cannot be had or does not match the index.
unpack_without_dsc() {
  local package="$1" version="$2" download="$3" format url name size hash
  format=$(apt-cache "${apt_private[@]}" showsrc "$package" |
           awk -v v="$version" 'BEGIN { RS = "" } $0 ~ "\nVersion: " v "\n" { if (match($0, /\nFormat: [^\n]*/)) { print substr($0, RSTART + 9, RLENGTH - 9); exit } }')
  [ "$format" = "3.0 (quilt)" ] || return 1
  echo "The archive misses a file of $package $version; unpacking it from its tarballs" >&2
  local files=()
  while read -r url name size hash; do
    case "$name" in *.dsc) continue ;; esac
    /usr/lib/apt/apt-helper download-file "${url//\'/}" "$download/$name" "$hash" >/dev/null 2>&1 || return 1
    files+=("$name")
  done < <(apt-get "${apt_private[@]}" source --print-uris -qq "$package=$version" | grep "^'")
  local tree="$download/$package-${version#*:}" file
  mkdir -p "$tree"
  for file in "${files[@]}"; do
    case "$file" in *.orig.tar.*) tar -xf "$download/$file" -C "$tree" --strip-components=1 || return 1 ;; esac
  done
  for file in "${files[@]}"; do
    case "$file" in *.debian.tar.*) tar -xf "$download/$file" -C "$tree" || return 1 ;; esac
  done
  if [ -f "$tree/debian/patches/series" ]; then
    local patch
    while read -r patch _; do
      case "$patch" in ''|'#'*) continue ;; esac
      patch -d "$tree" -p1 -s -F0 <"$tree/debian/patches/$patch" || return 1
    done <"$tree/debian/patches/series"
  fi
  rm -f "${files[@]/#/$download/}"
}

# Configures and builds a CMake project for Windows, its output in `log`.
cross_cmake() {
  local log="$1"
  shift
  cmake -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release "$@" >>"$log" 2>&1 ||
    { tail -n 40 "$log" >&2; exit 1; }
}

# Only TurboJPEG's static library is needed, with its SIMD code (nasm).
build_turbojpeg() {
  local dir="$1" log="$1/build.log"
  : >"$log"
  cross_cmake "$log" -S "$dir/src" -B "$dir/build" -DCMAKE_INSTALL_PREFIX="$dir/prefix" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON -DREQUIRE_SIMD=ON
  cmake --build "$dir/build" -j"$jobs" --target turbojpeg-static >>"$log" 2>&1 ||
    { tail -n 40 "$log" >&2; exit 1; }
  mkdir -p "$dir/prefix/lib/pkgconfig" "$dir/prefix/include"
  cp "$dir/build/libturbojpeg.a" "$dir/prefix/lib/"
  cp "$dir/src/turbojpeg.h" "$dir/prefix/include/"
  cp "$dir/build/pkgscripts/libturbojpeg.pc" "$dir/prefix/lib/pkgconfig/"
}

# Builds the library unless its cache entry is complete; prints its prefix.
library() {
  local binary="$1" builder="$2" package version
  read -r package version <<<"$(source_of "$binary")"
  local dir="$cache/$package-${version#*:}"
  if [ ! -f "$dir/complete" ]; then
    echo "Building $package $version for Windows (once; cached in $dir)" >&2
    rm -rf "$dir"
    mkdir -p "$dir"
    fetch_source "$package" "$version" "$dir"
    "$builder" "$dir"
    rm -rf "$dir/build" "$dir/src"
    touch "$dir/complete"
  fi
  echo "$dir/prefix"
}

library libturbojpeg0-dev build_turbojpeg
