#!/usr/bin/env bash
# Lists the tests of ctest's last run in BUILD_DIR that skipped themselves,
# one a line: "NAME: REASON" (the line GoogleTest printed after "Skipped"),
# each line after an optional PREFIX. Prints nothing when none skipped.
#
#   scripts/skipped-tests.sh BUILD_DIR [PREFIX]
set -euo pipefail
log="$1/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0
awk -v prefix="${2:-}" '
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); reason = ""; next }
  after_skipped { reason = $0; after_skipped = 0 }
  /: Skipped$/ { after_skipped = 1 }
  /^Skip regular expression found in output/ && !(name in seen) {
    seen[name] = 1
    print prefix name ": " (reason == "" ? "(no reason given)" : reason)
  }' "$log"
