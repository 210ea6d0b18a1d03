#!/usr/bin/env bash
# Runs ./test, as a newcomer would, on a pristine Debian: a minimal root
# made by debootstrap (scripts/debian-root.sh), into which the committed tree
# is cloned; nothing is installed there but what the project's own scripts
# install. A missing install step fails the run. CI runs this (.ci/run), on
# each release the project supports.
#
#   scripts/test-pristine.sh [--release CODENAME] [--command release|bench] [arguments for ./test, e.g. --windows]
#
# --command release runs ./release there instead (arguments for it after),
# and copies what it made to dist/CODENAME/ here: the Debian package of a
# release other than this machine's. --command bench runs bench/run there
# (arguments for it after) and copies its results to bench/out/CODENAME/:
# the figures on the displays another release's compositors give.
# CODENAME: trixie (Debian 13, the default), bookworm (Debian 12), or any
# other release the machine's Debian archive serves.
# Needs root (debootstrap, chroot, mounts). The base system is made once a
# week, and the packages the run downloads and the Windows libraries it
# builds are kept, all per release, in
#   ${XDG_CACHE_HOME:-~/.cache}/velmo-pristine/
# so a later run installs the same packages without fetching them again.
# The root runs in mount and process namespaces of its own: when the run
# ends, every process started in it ends and every mount made for it goes;
# the root itself is removed after.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
cd "$repo"
source scripts/packages.sh
source scripts/debian-root.sh
[ "$(id -u)" -eq 0 ] || { echo "test-pristine: run as root (debootstrap, chroot)" >&2; exit 1; }
velmo_ensure_packages debootstrap git
release=${VELMO_RELEASES[0]}
if [ "${1:-}" = --release ]; then
  [ $# -ge 2 ] || { echo "usage: scripts/test-pristine.sh [--release CODENAME] [./test arguments]" >&2; exit 2; }
  release=$2
  shift 2
fi
command=test
if [ "${1:-}" = --command ]; then
  case "${2:-}" in
    test|release) command=$2 ;;
    bench) command=bench/run ;;
    *) echo "test-pristine: --command test, release or bench" >&2; exit 2 ;;
  esac
  shift 2
fi

cache="${XDG_CACHE_HOME:-$HOME/.cache}/velmo-pristine"
archives=$cache/archives-$release
mkdir -p "$archives"
work=$(mktemp -d "${TMPDIR:-/var/tmp}/velmo-pristine.XXXXXX")
root=$work/root
trap 'rm -rf --one-file-system "$work"' EXIT

start=$SECONDS
echo "== A pristine Debian $release root (debootstrap --variant=minbase)"
velmo_make_debian_root "$release" "$root" "$cache"
# The network set-up of this machine, as its installer would have made it:
# the name service, and the certificate authorities it trusts beyond
# Debian's own (a proxy's, say), which ca-certificates takes in once a
# script installs it.
[ -f /etc/resolv.conf ] && cp -L /etc/resolv.conf "$root/etc/resolv.conf"
if compgen -G '/usr/local/share/ca-certificates/*.crt' >/dev/null; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp -L /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
fi
commit=$(git rev-parse HEAD)
git clone -q --no-hardlinks "$repo" "$root/root/velmo"
git -C "$root/root/velmo" checkout -q --detach "$commit"
# The packages earlier runs downloaded, as links: apt finds them there and
# fetches only what is new, and each run keeps its own apt lock.
cp -l "$archives"/*.deb "$root/var/cache/apt/archives/" 2>/dev/null ||
  cp "$archives"/*.deb "$root/var/cache/apt/archives/" 2>/dev/null || true
echo "Debian $(velmo_release_number "$root") ($release) root ready in $((SECONDS - start)) s; testing commit $(git log -1 --format='%h %s' "$commit")"

# Inside the namespaces: the system's own file systems, a fresh /run and
# shared memory, then ./test (or ./release) as root in the clone.
inside() {
  local root="$1" cache="$2" release="$3" command="$4"; shift 4
  mount -t proc proc "$root/proc"
  mount -t sysfs -o ro sysfs "$root/sys"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
  mount -t tmpfs -o mode=755 tmpfs "$root/run"
  # The Windows libraries, built once per release and source version.
  mkdir -p "$cache/windows-$release" "$root/root/.cache/velmo-windows"
  mount --bind "$cache/windows-$release" "$root/root/.cache/velmo-windows"
  chroot "$root" env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM=dumb CI="${CI:-}" bash -c 'cd /root/velmo && "./$0" "$@"' "$command" "$@"
}
status=0
unshare --mount --propagation private --pid --fork --kill-child \
  bash -c "$(declare -f inside); inside \"\$@\"" inside "$root" "$cache" "$release" "$command" "$@" || status=$?
# What each install step brought onto the pristine system: the packages it
# named, and how many came in with them.
if [ -f "$root/var/log/apt/history.log" ]; then
  echo "== Packages the pristine system got, by step"
  awk '/^Commandline:/ { n = split($0, w, " "); named = ""
         for (i = 2; i <= n; ++i) if (w[i] !~ /^-/ && w[i-1] !~ /^-o$/ && w[i] != "apt-get" && w[i] != "install") named = named " " w[i] }
       /^Install:/ { count = gsub(/\), /, "&") + 1; printf "%4d packages for:%s\n", count, named }' \
    "$root/var/log/apt/history.log"
fi
# What this run downloaded, kept for the next one.
cp -ln "$root"/var/cache/apt/archives/*.deb "$archives/" 2>/dev/null ||
  cp -n "$root"/var/cache/apt/archives/*.deb "$archives/" 2>/dev/null || true
if [ "$command" = release ] && [ "$status" -eq 0 ]; then
  rm -rf "dist/$release"
  mkdir -p "dist/$release"
  cp "$root"/root/velmo/dist/* "dist/$release/"
  echo "== The release made on Debian $release: dist/$release/"
fi
if [ "$command" = bench/run ] && compgen -G "$root/root/velmo/bench/out/*" >/dev/null; then
  mkdir -p "bench/out/$release"
  cp -r "$root"/root/velmo/bench/out/* "bench/out/$release/"
  echo "== The figures measured on Debian $release: bench/out/$release/"
fi
echo "== ./$command $* in the pristine Debian $release root: status $status, $((SECONDS - start)) s in all"
exit "$status"
