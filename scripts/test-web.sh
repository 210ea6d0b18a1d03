#!/usr/bin/env bash
# The page in a real browser: builds it (as ./web does), installs the tests'
# npm packages (puppeteer-core, pinned by tests/web/package-lock.json; it
# downloads no browser) and runs tests/web with Node's own test runner
# against Debian's headless Chromium. Each test starts and stops its own
# server and browser.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
velmo_use_llvm
velmo_ensure_packages "${VELMO_WEB_PACKAGES[@]}" "${VELMO_WEB_TEST_PACKAGES[@]}"
velmo_ensure_web_test_modules
src/viewer/browser/build.sh

# One file at a time: the tests watch the screen's pace, two browsers at
# once on two cores would blur it.
failed=0
for file in tests/web/*.test.mjs; do
  echo "-- $file"
  node --test "$file" || failed=1
done
exit $failed
