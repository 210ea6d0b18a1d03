#!/usr/bin/env bash
# Holds scripts/check-docs.sh to its word on a stale page
# (tests/docs/stale.md): it must fail, naming exactly the lines the page
# marks as stale (`<!-- stale -->`, or `# stale` in a fenced block), and
# no other. Quick and without a display; run by ./test.
set -euo pipefail
cd "$(dirname "$0")/.."
page=tests/docs/stale.md

status=0
found=$(scripts/check-docs.sh "$page") || status=$?
if [ "$status" -eq 0 ]; then
  echo "check-docs.sh passed $page, which names what is not there" >&2
  exit 1
fi
expected=$(grep -nE '(<!-- stale -->|# stale)$' "$page" | cut -d: -f1 | sort -n | uniq)
named=$(cut -d: -f2 <<<"$found" | sort -n | uniq)
if [ "$expected" != "$named" ]; then
  echo "check-docs.sh on $page: lines named differ from the lines marked stale" >&2
  diff <(echo "$expected") <(echo "$named") >&2 || true
  echo "$found" >&2
  exit 1
fi
# Each line names its own file first.
if grep -qv "^$page:" <<<"$found"; then
  echo "check-docs.sh named a line of another file:" >&2
  echo "$found" >&2
  exit 1
fi
echo "check-docs.sh names the $(wc -l <<<"$expected") stale lines of $page"
