# Sourced by scripts/test-pristine.sh and scripts/check-fresh-install.sh: a
# pristine minimal Debian root made by debootstrap, of the release named by
# its code name (bookworm, trixie, ...), from the archive this machine's own
# apt reads Debian from (read at run time; no address is written anywhere).
# Needs root.

# The releases the project supports and tests, current stable first.
VELMO_RELEASES=(trixie bookworm)

# The archive, and the security archive, this machine's apt reads Debian from:
# "ARCHIVE SECURITY" (a suite's own archive, or any Debian one, is used for
# another release: the archive serves them all).
velmo_debian_archives() {
  local suite="$1" targets main security
  targets=$(apt-get indextargets --format '$(TARGET_OF) $(RELEASE) $(REPO_URI)' 'Identifier: Packages' |
            awk '$1 == "deb"')
  main=$(awk -v s="$suite" '$2 == s { print $3; exit }' <<<"$targets")
  [ -n "$main" ] || main=$(awk '$2 !~ /-(security|updates|backports|proposed-updates)$/ { print $3; exit }' <<<"$targets")
  security=$(awk '$2 ~ /-security$/ { print $3; exit }' <<<"$targets")
  [ -n "$main" ] || { echo "no Debian archive in this machine's apt sources" >&2; return 1; }
  echo "$main ${security:-}"
}

# The release's number, for messages: "13" for trixie.
velmo_release_number() {
  local root="$1"
  (. "$root/etc/os-release" 2>/dev/null && echo "${VERSION_ID:-?}")
}

# Leaves the root's apt without package lists, as a container image's is:
# debootstrap keeps the lists it read, and a set-up step that asks apt
# before it reads them itself must fail here as it would there.
velmo_forget_package_lists() {
  local root="$1"
  find "$root/var/lib/apt/lists" -mindepth 1 -maxdepth 1 -type f ! -name lock -delete
  rm -rf "$root/var/lib/apt/lists/partial/"*
}

# Makes a pristine root of release `suite` in the empty or missing folder
# `root`: debootstrap --variant=minbase, with the release's security and
# point updates, and no package lists. With `cache` (a folder), the base
# system is made once a week and kept there as a tar file; later roots are
# unpacked from it.
velmo_make_debian_root() {
  local suite="$1" root="$2" cache="${3:-}" archives main security
  mkdir -p "$root"
  local tarball="$cache/$suite-minbase.tar"
  if [ -n "$cache" ] && [ -f "$tarball" ] && [ -z "$(find "$tarball" -mtime +6)" ]; then
    tar -xf "$tarball" -C "$root"
    velmo_forget_package_lists "$root"
    return 0
  fi
  archives=$(velmo_debian_archives "$suite")
  read -r main security <<<"$archives"
  echo "Making a Debian $suite base system with debootstrap (minbase)" >&2
  local log
  log=$(mktemp)
  debootstrap --variant=minbase "$suite" "$root" "$main" >"$log" 2>&1 ||
    { tail -n 20 "$log" >&2; rm -f "$log"; return 1; }
  rm -f "$log"
  {
    echo "deb $main $suite-updates main"
    [ -z "$security" ] || echo "deb $security $suite-security main"
  } >>"$root/etc/apt/sources.list"
  # Nothing of the downloads made while bootstrapping stays in the root.
  rm -rf "$root"/var/cache/apt/archives/*.deb
  velmo_forget_package_lists "$root"
  if [ -n "$cache" ]; then
    mkdir -p "$cache"
    tar --one-file-system -cf "$tarball.part" -C "$root" . && mv "$tarball.part" "$tarball"
  fi
}
