#!/usr/bin/env bash
# Checks that a Windows executable needs nothing beside it: every DLL it
# imports is one of Windows' own (windows-system-dlls.txt). Prints
# the imports; fails naming any other.
set -euo pipefail
exe="$1"
allowed="$(dirname "$0")/windows-system-dlls.txt"
imports="$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -fu)"
[ -n "$imports" ] || { echo "$exe: no imports found" >&2; exit 1; }
echo "$exe imports: $(echo $imports)"
foreign="$(grep -vixF -f <(grep -v '^#' "$allowed") <<<"$imports" || true)"
if [ -n "$foreign" ]; then
  echo "$exe needs DLLs that are not Windows' own: $(echo $foreign)" >&2
  exit 1
fi
