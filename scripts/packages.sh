# Sourced by ./run, ./test, ./web, ./package, ./windows, bench/run,
# bench/web/run, assets/frames/render*.sh, scripts/test-*.sh and
# scripts/check-fresh-install.sh: installs the Debian packages a step needs.
#
# A step that fails says so in one line on the way out: what it was doing,
# the command and its status (velmo_report_failure). A machine whose apt
# has never read its package lists (every Debian container image) is the
# first one a newcomer tries: every question to apt updates the lists once
# where they are missing and asks again.

# The one line a failed step leaves: the script, what it was doing (the
# innermost `velmo_doing` a function set on the way), the command and its
# status. Only the script's own shell reports, not a subshell on its way
# out, so a failure is told once.
velmo_report_failure() {
  local status=$1 command=$2
  [ "$BASH_SUBSHELL" -eq 0 ] || return 0
  echo "${0##*/}: ${velmo_doing:+$velmo_doing: }\`$command\` failed with status $status" >&2
}
trap 'velmo_report_failure $? "$BASH_COMMAND"' ERR
set -E  # functions and subshells report through the same trap

# Runs an apt-get command as root: directly when root, with sudo when it
# needs no password; otherwise says what to run and fails. Another apt or
# dpkg at work (an unattended upgrade, a second build) holds the lock for a
# while: it waits for it rather than fail. A failure ends the script,
# naming the command as it ran.
velmo_apt_get() {
  local sudo=() status=0
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
      sudo=(sudo)
    else
      echo "This needs root. Run this, then run this again:" >&2
      echo "  sudo apt-get $*" >&2
      exit 1
    fi
  fi
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 "$@" || status=$?
  [ "$status" -eq 0 ] && return 0
  echo "${0##*/}: ${velmo_doing:+$velmo_doing: }\`${sudo[*]}${sudo:+ }apt-get $*\` failed with status $status" >&2
  exit "$status"
}

# Reads the package lists, once per run of a script and the scripts it
# starts: a second update in the same run would fetch the same again.
velmo_update_package_lists() {
  [ -z "${VELMO_APT_UPDATED:-}" ] || return 0
  local velmo_doing="reading the package lists"
  velmo_apt_get update -qq
  export VELMO_APT_UPDATED=1
}

# Asks apt-cache, leaving its answer in VELMO_APT_ANSWER. Where apt cannot
# answer yet (no package lists at all, as in a container image, or lists
# older than the package), it reads the lists once and asks again. Fails
# where even fresh lists give no answer (an empty one counts as none).
velmo_apt_cache() {
  local status=0
  VELMO_APT_ANSWER=$(apt-cache "$@" 2>/dev/null) || status=$?
  [ "$status" -eq 0 ] && [ -n "$VELMO_APT_ANSWER" ] && return 0
  if [ -z "${VELMO_APT_UPDATED:-}" ]; then
    velmo_update_package_lists
    status=0
    VELMO_APT_ANSWER=$(apt-cache "$@" 2>/dev/null) || status=$?
    [ "$status" -eq 0 ] && [ -n "$VELMO_APT_ANSWER" ] && return 0
  fi
  [ "$status" -ne 0 ] || status=1
  return "$status"
}

# Installs those of the named packages that are missing.
velmo_ensure_packages() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing ${missing[*]}" >&2
  velmo_update_package_lists
  local velmo_doing="installing ${missing[*]}"
  velmo_apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The clang this Debian release ships as its own (what its `clang` package
# depends on: 14 on Debian 12, 19 on Debian 13), read from apt, never
# written here; where apt cannot tell, the newest clang-N installed. Sets
# and exports VELMO_LLVM, and the package lists that depend on it:
# VELMO_FUZZ_PACKAGES and VELMO_WEB_PACKAGES.
velmo_use_llvm() {
  if [ -z "${VELMO_LLVM:-}" ]; then
    VELMO_LLVM=""
    velmo_release_llvm
    [ -n "$VELMO_LLVM" ] ||
      VELMO_LLVM=$({ compgen -c clang++- || true; } | sed -n 's/^clang++-\([0-9][0-9]*\)$/\1/p' | sort -n | tail -n 1)
    [ -n "$VELMO_LLVM" ] || { echo "${0##*/}: cannot tell which clang this system ships: apt knows no 'clang' package" >&2; exit 1; }
    export VELMO_LLVM
  fi
  # The fuzzer: clang and its runtimes (libFuzzer, the sanitizers).
  VELMO_FUZZ_PACKAGES=("clang-$VELMO_LLVM" "libclang-rt-$VELMO_LLVM-dev")
  # The page: clang for WebAssembly with the WASI C library and compiler
  # runtime, binaryen for asyncify, Node.js for the build's page filling and
  # the static server, GraphicsMagick for the installed app's 192-pixel icon.
  VELMO_WEB_PACKAGES=("clang-$VELMO_LLVM" "lld-$VELMO_LLVM" wasi-libc "libc++-$VELMO_LLVM-dev-wasm32"
    "libc++abi-$VELMO_LLVM-dev-wasm32" "libclang-rt-$VELMO_LLVM-dev-wasm32" binaryen nodejs graphicsmagick)
}

# Sets VELMO_LLVM to the clang version the release's `clang` package
# depends on; leaves it empty where apt knows no `clang` even with fresh
# package lists.
velmo_release_llvm() {
  local velmo_doing="asking apt which clang this release ships"
  velmo_apt_cache depends clang || return 0
  VELMO_LLVM=$(sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' <<<"$VELMO_APT_ANSWER" | head -n 1)
}

# What building the viewer needs: Xlib for the X window (viewer/x11/), with
# libxext-dev for the shared-memory framebuffer (MIT-SHM), libxrandr-dev
# for the screen's refresh rate, which paces the drawing, and its monitors,
# and libxinerama-dev for the monitors of a server without RandR's; for the native
# Wayland window (viewer/wayland/) the client and cursor libraries, wayland-scanner
# (libwayland-bin) and the protocol files it makes xdg-shell's and
# xdg-decoration's client code from (wayland-protocols), xkbcommon for typed
# characters and libdecor, which draws a title bar where the compositor
# draws none.
VELMO_BUILD_PACKAGES=(g++ cmake make pkg-config libturbojpeg0-dev libx11-dev libxext-dev libxrandr-dev
  libxinerama-dev libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev libdecor-0-dev)

# What the tests need on top: GoogleTest, Google Benchmark, a private X
# server with its keyboard data, and the X libraries the tests drive it with;
# xrandr (x11-xserver-utils) to divide its screen into monitors;
# Xorg with its dummy video driver, a private server whose screen RandR
# resizes, as Xvfb's cannot be;
# a window manager (openbox) for a desktop's placement and frames; weston to
# run the program as a Wayland client, with libdecor's plugin that draws the
# window's title bar as on a desktop; sway and mutter (in its own session
# bus, dbus-run-session) as the other compositors people use, nested in Xvfb
# as weston is; KWin, the one of them that offers a fractional output scale;
# passwd for the unprivileged user sway insists on; plasma-wayland-protocols
# for KDE's fake input, through which the tests touch KWin's screen.
VELMO_TEST_PACKAGES=(googletest libgtest-dev libbenchmark-dev xvfb xkb-data x11-xkb-utils
  x11-xserver-utils xserver-xorg-core xserver-xorg-video-dummy libx11-dev libxext-dev libxtst-dev
  openbox weston libdecor-0-plugin-1-cairo
  sway mutter kwin-wayland dbus passwd plasma-wayland-protocols)

# GNOME's own title bar for libdecor's windows: the GTK plugin, which
# Debian 13 has (its default-libdecor-0-plugin-1 depends on it) and Debian
# 12 does not. Sets VELMO_LIBDECOR_GTK_PACKAGES to it where the release has
# it, empty elsewhere. Asked by the plugins' common prefix, which the
# cairo one answers on every release: an empty answer means lists to read.
velmo_libdecor_gtk_plugin() {
  local velmo_doing="asking apt which libdecor plugins this release has"
  VELMO_LIBDECOR_GTK_PACKAGES=()
  velmo_apt_cache pkgnames libdecor-0-plugin-1- || return 0
  if grep -qx libdecor-0-plugin-1-gtk <<<"$VELMO_APT_ANSWER"; then
    VELMO_LIBDECOR_GTK_PACKAGES=(libdecor-0-plugin-1-gtk)
  fi
}

# Rendering the frames and the icon from the scene (assets/frames/render.sh,
# assets/frames/render-icon.sh): POV-Ray, and ImageMagick to encode and check.
VELMO_RENDER_PACKAGES=(povray imagemagick)

# Building velmo.exe for Windows (./windows): MinGW-w64's compilers with the
# posix thread model (std::thread, std::future), nasm for TurboJPEG's SIMD
# code, dpkg-dev for `apt-get source`, icotool for the .exe's icon; the Linux
# build's TurboJPEG package names the version to build.
VELMO_WINDOWS_PACKAGES=(g++ cmake make pkg-config g++-mingw-w64-x86-64-posix nasm dpkg-dev icoutils
  libturbojpeg0-dev)

# Testing it (./test --windows) and measuring it (bench/run --wine): Wine.
VELMO_WINDOWS_TEST_PACKAGES=(wine wine64)

# Building the Debian package (./package): debhelper and dpkg's build tools,
# and build-essential, which dpkg-buildpackage checks for before it starts.
VELMO_PACKAGE_PACKAGES=(build-essential debhelper dpkg-dev)

# Checking it (scripts/test-package.sh): Debian's package checker, the
# desktop entry and AppStream validators, a manual page checker.
VELMO_PACKAGE_TEST_PACKAGES=(lintian desktop-file-utils appstream mandoc groff-base imagemagick)

# The page's packages come with clang's (velmo_use_llvm); its tests add
# Debian's Chromium, driven by puppeteer-core from npm.
VELMO_WEB_TEST_PACKAGES=(chromium)

# npm comes with some builds of nodejs and as its own package with Debian's.
velmo_ensure_npm() {
  command -v npm >/dev/null || velmo_ensure_packages npm
}

# The web tests' npm packages (puppeteer-core, pinned by the lock file; it
# downloads no browser), installed again only when the lock file changed.
velmo_ensure_web_test_modules() {
  velmo_ensure_npm
  local folder
  folder="$(dirname "${BASH_SOURCE[0]}")/../tests/web"
  if [ ! "$folder/node_modules/.package-lock.json" -nt "$folder/package-lock.json" ]; then
    (cd "$folder" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  fi
}

# Whether the release's AppStream is 1.0 or newer, which asks every
# component for a home page (Debian 13 on): ./package then tells lintian's
# AppStream check that the project has none yet, and the package checks
# expect that override in the package.
velmo_appstream_asks_homepage() {
  local version velmo_doing="asking apt which AppStream this release ships"
  velmo_apt_cache policy appstream
  version=$(sed -n 's/^ *Candidate: //p' <<<"$VELMO_APT_ANSWER")
  [ -n "$version" ] && [ "$version" != "(none)" ] && dpkg --compare-versions "$version" ge 1.0
}
