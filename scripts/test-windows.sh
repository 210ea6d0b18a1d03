#!/usr/bin/env bash
# Builds velmo.exe (./windows) and runs the window tests of the Linux build
# (build/, ctest -L window) against it under Wine, on the tests' private Xvfb
# with openbox, which gives Wine's windows their exact geometry and quick
# ends. Wine runs in a private prefix made here and removed after, its server
# started here and stopped after; its own messages stay out of the output.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
velmo_ensure_packages "${VELMO_BUILD_PACKAGES[@]}" "${VELMO_TEST_PACKAGES[@]}" "${VELMO_WINDOWS_TEST_PACKAGES[@]}"

echo "== velmo.exe"
./windows

werror=OFF
[ "${CI:-}" = true ] && werror=ON
[ -f build/CMakeCache.txt ] ||
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVELMO_TESTS=ON -DVELMO_WERROR="$werror" >/dev/null
cmake --build build -j"$(nproc)" --target velmo_window_tests velmo_robustness_tests

prefix="$(mktemp -d "${TMPDIR:-/tmp}/velmo-wine.XXXXXX")"
wine_env=(WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64
  # No Mono or Gecko download offers: the program needs neither.
  WINEDLLOVERRIDES="mscoree,mshtml=")
stop_wine() {
  env "${wine_env[@]}" wineserver -k 2>/dev/null || true
  env "${wine_env[@]}" wineserver -w 2>/dev/null || true
  rm -rf "$prefix"
}
trap stop_wine EXIT

echo "== A private Wine prefix"
# Made without a display: nothing to show while Wine sets itself up. Then
# all of Wine that ran for it ends, its desktop process too, which would
# stay bound to no display; each test's Xvfb gets its own.
env -u DISPLAY -u WAYLAND_DISPLAY "${wine_env[@]}" wineboot --init >/dev/null 2>&1
env "${wine_env[@]}" wineserver --kill
env "${wine_env[@]}" wineserver --wait
# The server kept running from here to the end: each start of the program
# then takes well under a second instead of a few.
env "${wine_env[@]}" wineserver --persistent

echo "== The window tests against velmo.exe under Wine"
VELMO_PROGRAM="wine $PWD/build-windows/velmo.exe" \
VELMO_PROGRAM_ENV="${wine_env[*]}" \
VELMO_PROGRAM_NATIVE=0 \
VELMO_WINDOW_MANAGER=openbox \
  ctest --test-dir build -L window --output-on-failure --no-tests=error "$@"
