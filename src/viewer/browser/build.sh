#!/usr/bin/env bash
# Builds the page into build-web/site/: the playback rules and the page's
# viewer compiled to WebAssembly (clang for wasm32-wasi, made able to suspend
# by binaryen's asyncify), the page, its script and styles, and the frames.
set -euo pipefail
cd "$(dirname "$0")/../../.."
# The clang the release ships (./web installs it), and its runtime's folder.
source scripts/packages.sh
velmo_use_llvm
clang=clang++-$VELMO_LLVM
runtime=$("$clang" -print-resource-dir)/lib/wasi
out=build-web
# Made whole in a staging folder, then moved into the site file by file, so
# a server (a test, `./web serve`) serving the site meanwhile never sees a
# half-written or missing file.
site=$out/stage
rm -rf "$site"
mkdir -p "$out/obj" "$site/frames" "$site/icons"

# Only the WebAssembly system headers: with a sysroot alone clang would also
# search the host's /usr/include and /usr/local/include.
cxxflags=(--target=wasm32-wasi -std=c++20 -Oz -fno-exceptions -fno-rtti
  -Wall -Wextra -Wpedantic -Werror
  -nostdlibinc -nostdinc++ -isystem /usr/include/wasm32-wasi/c++/v1 -idirafter /usr/include/wasm32-wasi
  -Isrc
  # A failed library check stops the module at once, as running out of
  # memory does (allocation.cpp): there is no C++ runtime library to report it.
  '-D_LIBCPP_VERBOSE_ABORT(...)=__builtin_trap()')
# The playback rules as the CMake build lists them (src/playback/sources.txt).
mapfile -t playback < <(grep '^[^#]' src/playback/sources.txt)
sources=("${playback[@]/#/src/playback/}"
  src/window_rules/input_queue.cpp src/window_rules/pointer_input.cpp src/window_rules/utf8.cpp src/viewer/browser/allocation.cpp src/viewer/browser/page_input.cpp
  src/viewer/browser/page_viewer.cpp src/viewer/browser/main.cpp)

objects=()
for source in "${sources[@]}"; do
  object=$out/obj/$(basename "${source%.cpp}").o
  # Rebuild when the source or any header it includes is newer.
  if [ ! -f "$object" ] || [ -n "$(find "$source" $(sed -n 's/^[^:]*://; s/\\$//; p' "$object.d" 2>/dev/null) -newer "$object" 2>/dev/null | head -1)" ]; then
    "$clang" "${cxxflags[@]}" -MMD -MF "$object.d" -c "$source" -o "$object"
  fi
  objects+=("$object")
done

# No entry point and no system interface: the page calls the exports, and
# the module may import only what imports.txt names.
"$clang" --target=wasm32-wasi -nostartfiles -nostdlib++ -fuse-ld=lld \
  -L/usr/lib/wasm32-wasi -L"$runtime" \
  -Wl,--no-entry -Wl,--allow-undefined-file=src/viewer/browser/imports.txt -Wl,--strip-all -Wl,--gc-sections \
  -Wl,-z,stack-size=65536 \
  "${objects[@]}" -o "$out/velmo-plain.wasm"
# The two imports that wait become suspensions the page resumes. Newer WASI
# C libraries copy and fill memory with the bulk memory instructions, which
# every browser that runs the page has.
wasm-opt -Oz --enable-bulk-memory --asyncify \
  --pass-arg=asyncify-imports@env.velmo_load_frame,env.velmo_wait_event,env.velmo_wait_screen \
  "$out/velmo-plain.wasm" -o "$site/velmo.wasm"
# Only the page's functions: a system interface or a runtime library that
# slipped in would fail in the browser, not here.
imports=$(wasm-dis "$site/velmo.wasm" | sed -n 's/^ *(import "\([^"]*\)" "\([^"]*\)".*/\1.\2/p' | sort)
expected=$(sed 's/^/env./' src/viewer/browser/imports.txt | sort)
if [ "$imports" != "$expected" ]; then
  echo "velmo.wasm imports what the page does not offer:" >&2
  diff <(echo "$expected") <(echo "$imports") >&2 || true
  exit 1
fi

page=src/viewer/browser/page
tools=src/viewer/browser/tools
cp $page/velmo.js $page/velmo.css "$site/"
# The page's licence goes with it (the page names it); nothing third-party
# is in the site.
cp LICENSE "$site/LICENSE.txt"
cp assets/frames/frame_*.jpg "$site/frames/"
cp assets/icons/velmo-32.png assets/icons/velmo-64.png assets/icons/velmo-128.png assets/icons/velmo-512.png "$site/icons/"
# The home-screen size browsers ask for beside 512, which the desktop icons
# do not ship: scaled down from 512 as the icon's own sizes are. Stripped of
# time stamps, so the same icon gives the same file and the offline copy
# stays as it was.
gm convert assets/icons/velmo-512.png -filter Lanczos -resize 192x192 -strip "$site/icons/velmo-192.png"
cp $page/velmo.webmanifest "$site/"
node $tools/png_to_ico.mjs assets/icons/velmo-32.png "$site/favicon.ico"
node $tools/fill_page.mjs "$site/velmo.wasm" $page/index.html > "$site/index.html.tmp"
mv "$site/index.html.tmp" "$site/index.html"

# The offline copy: every file of the site, each with its SHA-256.
node $tools/fill_offline_copy.mjs $page/sw.js "$site" > "$out/sw.js.tmp"
mv "$out/sw.js.tmp" "$site/sw.js"

published=$out/site
mkdir -p "$published"
# The files the page names first, then the page, then the offline copy's
# worker: a browser that sees a new page or worker finds what they name.
(cd "$site" && find . -type f ! -path ./index.html ! -path ./sw.js | sort; echo ./index.html; echo ./sw.js) | while read -r file; do
  if ! cmp -s "$site/$file" "$published/$file"; then
    mkdir -p "$(dirname "$published/$file")"
    cp "$site/$file" "$published/$file.new"
    mv "$published/$file.new" "$published/$file"
  fi
done
(cd "$published" && find . -type f) | while read -r file; do
  [ -f "$site/$file" ] || rm -f "$published/$file"
done
echo "Built $published/ ($(du -sb "$published" | cut -f1) bytes)"
