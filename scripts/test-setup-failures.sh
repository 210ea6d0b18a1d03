#!/usr/bin/env bash
# Holds the set-up steps (scripts/packages.sh) to their word where apt
# fails them, against a stand-in apt that plays a machine's answers: a
# container image's apt with no package lists, one whose update fails, one
# that knows no `clang` or no package of the name asked. A step that can go
# on after reading the lists goes on; every other ends with a non-zero
# status and one line that says what it was doing, the command and its
# status. Quick and without a display; run by ./test.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The stand-ins, on a PATH that holds only them and the few tools the steps
# use, so that no clang of this machine's answers for apt. STATE is the
# folder the apt of a case keeps its lists and its log in; SCENE what it
# does: fresh (no lists until updated), update-fails, no-clang.
bin=$work/bin
mkdir -p "$bin"
for tool in bash sed head tail sort grep cat touch mkdir rm dirname env; do
  ln -s "$(command -v "$tool")" "$bin/$tool"
done
cat >"$bin/id" <<'STUB'
#!/bin/bash
echo 0
STUB
cat >"$bin/dpkg-query" <<'STUB'
#!/bin/bash
exit 1  # nothing installed
STUB
cat >"$bin/dpkg" <<'STUB'
#!/bin/bash
[ "$1" = --compare-versions ] && exec /usr/bin/dpkg "$@"
exit 1
STUB
cat >"$bin/apt-get" <<'STUB'
#!/bin/bash
echo "apt-get $*" >>"$STATE/log"
for word in "$@"; do
  case "$word" in
    update)
      if [ "$SCENE" = update-fails ]; then
        echo "E: Failed to fetch http://archive.invalid/dists/stable/InRelease  Temporary failure resolving" >&2
        exit 100
      fi
      touch "$STATE/lists"
      exit 0 ;;
    no-such-package)
      echo "E: Unable to locate package no-such-package" >&2
      exit 100 ;;
  esac
done
exit 0
STUB
cat >"$bin/apt-cache" <<'STUB'
#!/bin/bash
echo "apt-cache $*" >>"$STATE/log"
if [ ! -f "$STATE/lists" ]; then
  [ "$1" = policy ] && exit 0  # an unknown package: no answer, and no error
  echo "E: No packages found" >&2
  exit 100
fi
case "$1 $2" in
  "depends clang")
    [ "$SCENE" = no-clang ] && { echo "E: No packages found" >&2; exit 100; }
    printf 'clang\n  Depends: clang-19\n  Depends: llvm-19\n' ;;
  "policy appstream") printf 'appstream:\n  Installed: (none)\n  Candidate: 1.0.5-1\n' ;;
esac
STUB
chmod +x "$bin"/*

# name | scene | the steps, after sourcing scripts/packages.sh | expected status |
#   what stdout must hold | what the one line on stderr must hold | updates
cases=(
  "no lists: clang asked for, the lists read, clang found|fresh|velmo_use_llvm; echo llvm=\$VELMO_LLVM|0|llvm=19||1"
  "no lists: AppStream asked for, the lists read, its version found|fresh|velmo_appstream_asks_homepage && echo asks|0|asks||1"
  "no lists: clang asked for, then packages installed: the lists read once|fresh|velmo_use_llvm; velmo_ensure_packages cmake; echo done|0|done||1"
  "the update fails|update-fails|velmo_use_llvm|100||reading the package lists: \`apt-get update -qq\` failed with status 100|1"
  "apt knows no clang even with fresh lists|no-clang|velmo_use_llvm|1||cannot tell which clang this system ships|1"
  "a package that does not exist|fresh|velmo_ensure_packages cmake no-such-package|100||installing cmake no-such-package: \`apt-get install -y -qq --no-install-recommends cmake no-such-package\` failed with status 100|1"
  "any other command that fails names itself|fresh|ls_missing() { cat /no/such/file 2>/dev/null; }; ls_missing|1||\`cat /no/such/file 2> /dev/null\` failed with status 1|0"
  "a command substitution that fails|fresh|answer=\$(exit 3)|3||\`answer=\$(exit 3)\` failed with status 3|0"
)
failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name scene steps expected output line updates <<<"$entry"
  state=$work/state
  rm -rf "$state"
  mkdir -p "$state"
  touch "$state/log"
  status=0
  STATE=$state SCENE=$scene PATH=$bin "$bin/bash" -c \
    "set -euo pipefail; source scripts/packages.sh; $steps" setup-step >"$work/out" 2>"$work/err" || status=$?
  said=$(grep -c '^setup-step: ' "$work/err" || true)
  update_count=$(grep -c ' update' "$state/log" || true)
  problem=""
  [ "$status" -eq "$expected" ] || problem="status $status, expected $expected"
  [ -z "$output" ] || grep -qF -- "$output" "$work/out" || problem="${problem:+$problem; }stdout lacks '$output'"
  if [ -n "$line" ]; then
    [ "$said" -eq 1 ] || problem="${problem:+$problem; }$said lines of its own on stderr, expected 1"
    grep -qF -- "$line" "$work/err" || problem="${problem:+$problem; }stderr lacks '$line'"
  elif [ "$expected" -eq 0 ] && [ "$said" -ne 0 ]; then
    problem="${problem:+$problem; }a failure reported where none was"
  fi
  [ "$update_count" -eq "$updates" ] || problem="${problem:+$problem; }$update_count updates, expected $updates"
  if [ -n "$problem" ]; then
    echo "FAILED: $name: $problem" >&2
    sed 's/^/  stdout: /' "$work/out" >&2
    sed 's/^/  stderr: /' "$work/err" >&2
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
done
[ "$failures" -eq 0 ] || { echo "$failures set-up failure case(s) failed" >&2; exit 1; }
