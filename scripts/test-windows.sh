#!/usr/bin/env bash
# Builds velmo.exe (./windows) and runs the window tests of the Linux build
# (build/, ctest -L window) against it under Wine, each on its own private
# Xvfb. No window manager: Wine then gives the window exactly the place and
# client size the program asks for, and as the program ends at once
# (TerminateProcess) Wine has no window to take down. Wine runs in a private
# prefix made here and removed after, its server started here and stopped
# after (scripts/wine-prefix.sh); its own messages stay out of the output.
# Extra arguments go to ctest (e.g. -R Steering).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
velmo_ensure_packages "${VELMO_BUILD_PACKAGES[@]}" "${VELMO_TEST_PACKAGES[@]}" "${VELMO_WINDOWS_TEST_PACKAGES[@]}"

echo "== velmo.exe"
./windows
echo "== The licence check of velmo.exe, on broken link maps and notices"
scripts/test-windows-licences.sh

werror=OFF
[ "${CI:-}" = true ] && werror=ON
[ -f build/CMakeCache.txt ] ||
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVELMO_TESTS=ON -DVELMO_WERROR="$werror" >/dev/null
cmake --build build -j"$(nproc)" --target velmo_window_tests velmo_robustness_tests

echo "== A private Wine prefix"
source scripts/wine-prefix.sh
velmo_wine_prefix_start

echo "== The window tests against velmo.exe under Wine"
# Left out, for what Wine does with the X server's pointer events (as the
# window's messages show), unlike Windows:
# - a pointer move sent right after a button's release can reach the program
#   before the release (press, a move with the button still held, then the
#   release at the moved position), which makes the click a drag: the two
#   tests whose click is followed at once by a move;
# - while a button is held, moves outside the window arrive clamped to the
#   window's frame (x no less than -3, y no less than -16).
known_faults='ScrubbingWhilePlayingBackwardResumesBackward|QuickClicksAFewPixelsApartAreNoDoubleClick'
known_faults+='|WhileAButtonIsHeldMovesOutsideTheWindowStillScrub'
# A test that fails is run once more: under Wine on two busy cores a pointer
# move now and then arrives late.
VELMO_PROGRAM="wine $PWD/build-windows/velmo.exe" \
VELMO_PROGRAM_ENV="${VELMO_WINE_ENV[*]}" \
VELMO_PROGRAM_NATIVE=0 \
  ctest --test-dir build -L window -E "$known_faults" --repeat until-pass:2 --output-on-failure \
    --no-tests=error "$@"
