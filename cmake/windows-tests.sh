#!/usr/bin/env bash
# The Windows stage of ./test: cross-builds the parts without Qt (zucomm.dll, zutftp.exe,
# zuemu.exe and their tests) with MinGW-w64 and runs the tests under Wine, in a fresh Wine
# prefix inside the build folder. With Qt for Windows (a prefix made by tools/windows/build-qt.sh,
# or unpacked here from the archive of it beside the repository, ../shared/windows/) it also
# builds the Qt programs and their tests, runs those on an Xvfb display of its own, and makes,
# installs, starts and uninstalls the NSIS setup program, and uses the installed tool as a
# standard user would. Needs no input.
#   ZU_WINDOWS=0 skips it; ZU_WINDOWS_BUILD names the build folder (default build-win).
set -euo pipefail
cd "$(dirname "$0")/.."
source cmake/skips.sh
source cmake/shell-helpers.sh
if [ "${ZU_WINDOWS:-1}" = 0 ]; then
  zu_skipped "Windows stage" "ZU_WINDOWS=0"
  exit 0
fi
started=$SECONDS
build=${ZU_WINDOWS_BUILD:-build-win}
case $build in /*) ;; *) build=$PWD/$build ;; esac
step() { echo "== Windows: $* ($((SECONDS - started)) s)"; }

step "packages"
source cmake/packages.sh
ZU_PACKAGES=(mingw-w64 g++-mingw-w64-x86-64-posix wine wine64 googletest libz-mingw-w64-dev
  libasio-dev cmake ninja-build nsis xvfb xdotool librsvg2-bin icoutils cmark python3-pefile)
zu_install_packages

# The Linux zuemu that connects to zucomm.dll under Wine (./test has built it already).
step "Linux zuemu for the link test under Wine"
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target zuemu >/dev/null

qt_prefix=${ZU_QT_WIN:-/opt/zu/qt6-mingw64}
# Qt for Windows made once by tools/windows/build-qt.sh, kept as an archive beside the
# repository: unpacked when no prefix exists yet (its SHA-256 must match).
qt_archive_dir=${ZU_QT_WIN_ARCHIVE_DIR:-$PWD/../shared/windows}
qt_archive=$qt_archive_dir/qt6-mingw64-6.4.2+dfsg-10.tar.xz
if [ ! -f "$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake" ] && [ "${ZU_WINDOWS_QT:-1}" != 0 ] &&
   [ -f "$qt_archive" ] && [ "$(basename "$qt_prefix")" = qt6-mingw64 ]; then
  step "unpacking Qt for Windows from $qt_archive"
  expected=$(awk '{print $1; exit}' "$qt_archive_dir/qt6-mingw64.sha256")
  actual=$(sha256sum "$qt_archive" | awk '{print $1}')
  if [ "$expected" != "$actual" ]; then
    echo "== Windows: $qt_archive has SHA-256 $actual, qt6-mingw64.sha256 says $expected" >&2
    exit 1
  fi
  mkdir -p "$(dirname "$qt_prefix")"
  rm -rf "$qt_prefix.unpacking" && mkdir -p "$qt_prefix.unpacking"
  tar -xJf "$qt_archive" -C "$qt_prefix.unpacking"
  mv "$qt_prefix.unpacking/qt6-mingw64" "$qt_prefix" && rmdir "$qt_prefix.unpacking"
fi
with_qt=0
windows_qt_parts="Windows: the Qt programs, their tests and the setup program"
if [ "${ZU_WINDOWS_QT:-1}" = 0 ]; then
  zu_skipped "$windows_qt_parts" "ZU_WINDOWS_QT=0"
elif [ -f "$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
  with_qt=1
else
  zu_skipped "$windows_qt_parts" "no Qt for Windows in $qt_prefix and no archive in $qt_archive_dir (ZU_QT_WIN; tools/windows/build-qt.sh builds it)"
fi

step "cross build in $build"
mkdir -p "$build"
# Built for a terminal in firmware-loading mode at 127.0.0.1, so that the installed tool's upload
# reaches an emulated terminal here (the setup program's name says so).
# Without debug information: the test build is made afresh in every CI run, and MinGW's debug
# sections take a large share of its compile and link time (the setup program ships stripped
# files either way).
tools/windows/build.sh "$build" -DZU_IPUPGRADE=127.0.0.1 \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
  >"$build/build.log" 2>&1 || { tail -n 40 "$build/build.log"; exit 1; }

step "fresh Wine prefix"
export WINEPREFIX=$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY
ZU_XVFB_PID=
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -z "$ZU_XVFB_PID" ] || kill "$ZU_XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT
# The Qt programs draw with Windows' own platform, through Wine, on an X server of the stage's
# own (-noreset: it stays up between test programs).
if [ "$with_qt" = 1 ]; then
  zu_start_xvfb "$build/xvfb.log" 1280x1024x24 87 88 89 90 || exit 1
fi
# A server still running for an earlier prefix here would outlive its folder: end it first.
[ -d "$WINEPREFIX" ] && { wineserver -k >/dev/null 2>&1 || true; }
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
# A persistent server, and Wine's own services started here: started by the first test, they
# would hold that test's output open until the last test ends.
# A first start in a new prefix has failed once in a fresh clone with nothing said (exit 53):
# its output is kept, and a failed start is tried once more before the stage gives up.
start_wine() {
  wineserver -p </dev/null >>"$build/wineboot.log" 2>&1 &&
    WINEDEBUG=err+all wineboot -i </dev/null >>"$build/wineboot.log" 2>&1
}
: >"$build/wineboot.log"
wine_status=0
start_wine || wine_status=$?
if [ "$wine_status" != 0 ]; then
  echo "== Windows: the Wine prefix did not start (exit $wine_status); once more"
  wineserver -k >/dev/null 2>&1 || true
  sleep 2
  start_wine || { grep -v fixme "$build/wineboot.log" | tail -n 30; exit 1; }
fi

# Wine's desktop process takes the standard error of the program that starts it and lives until
# no program has used the desktop for a second: a window test that started it would look
# unfinished to CTest while other window tests run beside it. A keeper holds the desktop for the
# whole stage, its output in a log (it ends with the Wine server).
if [ "$with_qt" = 1 ]; then
  step "holding Wine's desktop"
  wine "$build/bin/zu_wine_desktop_keeper.exe" </dev/null >"$build/desktop-keeper.log" 2>&1 &
  keeper=$!
  # The desktop process runs within 30 s, and the keeper is still there a second later.
  zu_wait_for 300 pgrep -f 'explorer.exe /desktop' >/dev/null && sleep 1 &&
    kill -0 "$keeper" 2>/dev/null || {
    cat "$build/desktop-keeper.log" >&2
    echo "== Windows: Wine's desktop did not start for the keeper" >&2
    exit 1
  }
fi

step "tests under Wine"
zu_ctest "$build" "Windows build" --output-on-failure -j "$(nproc)" </dev/null
if [ "$with_qt" = 1 ]; then
  step "setup program: make, install silently, start, uninstall"
  tools/windows/installer-check.sh "$build"
fi
step "done"
