# Sourced by scripts/test-windows.sh and bench/run: a private Wine prefix
# for running velmo.exe, made in a temporary folder and removed after, with
# a Wine server started here and stopped after (only this prefix's).

# Runs `command` on exit, before whatever the caller had set to run then.
velmo_on_exit() {
  local command="$1" previous="" current
  current=$(trap -p EXIT)
  if [ -n "$current" ]; then
    eval "set -- $current"  # trap -- 'what' EXIT
    previous=$3
  fi
  trap "$command${previous:+; $previous}" EXIT
}

# Makes the prefix and starts its server; sets VELMO_WINE_ENV to the
# NAME=value entries that run a program in it, and stops it all on exit.
velmo_wine_prefix_start() {
  VELMO_WINE_PREFIX="$(mktemp -d "${TMPDIR:-/tmp}/velmo-wine.XXXXXX")"
  VELMO_WINE_ENV=(WINEPREFIX="$VELMO_WINE_PREFIX" WINEDEBUG=-all WINEARCH=win64
    # No Mono or Gecko download offers: the program needs neither.
    WINEDLLOVERRIDES="mscoree,mshtml=")
  velmo_on_exit velmo_wine_prefix_stop
  # Made without a display: nothing to show while Wine sets itself up.
  env -u DISPLAY -u WAYLAND_DISPLAY "${VELMO_WINE_ENV[@]}" wineboot --init >/dev/null 2>&1
  env "${VELMO_WINE_ENV[@]}" wineserver --kill
  env "${VELMO_WINE_ENV[@]}" wineserver --wait
  # The server runs from here to the end: each start of the program then
  # takes well under a second instead of a few. Wine's services start with
  # it here, their output going nowhere, rather than with the program's
  # first start, whose output (a test's) they would hold open to the end.
  env "${VELMO_WINE_ENV[@]}" wineserver --persistent
  env -u DISPLAY -u WAYLAND_DISPLAY "${VELMO_WINE_ENV[@]}" wine cmd /c exit >/dev/null 2>&1
  # Wine's desktop process started with them, on no display, and would stay
  # so. The program's X server gets a desktop process of its own, which
  # ends with that server.
  local pid
  for pid in $(pgrep -f 'explorer\.exe /desktop' || true); do
    if grep -qzx "WINEPREFIX=$VELMO_WINE_PREFIX" "/proc/$pid/environ" 2>/dev/null; then kill "$pid"; fi
  done
}

velmo_wine_prefix_stop() {
  [ -n "${VELMO_WINE_PREFIX:-}" ] || return 0
  env "${VELMO_WINE_ENV[@]}" wineserver --kill 2>/dev/null || true
  env "${VELMO_WINE_ENV[@]}" wineserver --wait 2>/dev/null || true
  rm -rf "$VELMO_WINE_PREFIX"
  VELMO_WINE_PREFIX=""
}
