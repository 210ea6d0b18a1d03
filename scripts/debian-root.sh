# Sourced by scripts/test-pristine.sh and scripts/check-fresh-install.sh: a
# pristine minimal Debian 12 root made by debootstrap from the archive this
# machine's own apt reads Debian 12 from (read at run time; no address is
# written anywhere). Needs root.

VELMO_SUITE=bookworm

# The archive this machine's apt reads `VELMO_SUITE` from.
velmo_debian_mirror() {
  local mirror
  mirror=$(apt-get indextargets --format '$(TARGET_OF) $(RELEASE) $(REPO_URI)' 'Identifier: Packages' |
           awk -v s="$VELMO_SUITE" '$1 == "deb" && $2 == s { print $3; exit }')
  [ -n "$mirror" ] || { echo "no '$VELMO_SUITE' archive in this machine's apt sources" >&2; return 1; }
  echo "$mirror"
}

# Makes a pristine root in the empty or missing folder `root`: debootstrap
# --variant=minbase, with the security and point updates this machine gets
# in its apt sources. With `cache` (a folder), the base system is made once
# a week and kept there as a tar file; later roots are unpacked from it.
velmo_make_debian_root() {
  local root="$1" cache="${2:-}" mirror
  mkdir -p "$root"
  local tarball="$cache/$VELMO_SUITE-minbase.tar"
  if [ -n "$cache" ] && [ -f "$tarball" ] && [ -z "$(find "$tarball" -mtime +6)" ]; then
    tar -xf "$tarball" -C "$root"
    return 0
  fi
  mirror=$(velmo_debian_mirror)
  echo "Making a Debian 12 base system with debootstrap (minbase)" >&2
  local log
  log=$(mktemp)
  debootstrap --variant=minbase "$VELMO_SUITE" "$root" "$mirror" >"$log" 2>&1 ||
    { tail -n 20 "$log" >&2; rm -f "$log"; return 1; }
  rm -f "$log"
  apt-get indextargets --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' |
    awk -v s="$VELMO_SUITE" '$1 == "deb" && ($3 == s "-security" || $3 == s "-updates") { print $1, $2, $3, $4 }' |
    sort -u >>"$root/etc/apt/sources.list"
  # Nothing of the downloads made while bootstrapping stays in the root.
  rm -rf "$root"/var/cache/apt/archives/*.deb
  if [ -n "$cache" ]; then
    mkdir -p "$cache"
    tar --one-file-system -cf "$tarball.part" -C "$root" . && mv "$tarball.part" "$tarball"
  fi
}
