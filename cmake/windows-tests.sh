#!/usr/bin/env bash
# The Windows stage of ./test: cross-builds the parts without Qt (zucomm.dll, zutftp.exe,
# zuemu.exe and their tests) with MinGW-w64 and runs the tests under Wine, in a fresh Wine
# prefix inside the build folder. Needs no X display and no input.
#   ZU_WINDOWS=0 skips it; ZU_WINDOWS_BUILD names the build folder (default build-win).
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${ZU_WINDOWS:-1}" = 0 ] && exit 0
started=$SECONDS
build=${ZU_WINDOWS_BUILD:-build-win}
case $build in /*) ;; *) build=$PWD/$build ;; esac
step() { echo "== Windows: $* ($((SECONDS - started)) s)"; }

step "packages"
source cmake/packages.sh
ZU_PACKAGES=(mingw-w64 g++-mingw-w64-x86-64-posix wine wine64 googletest libz-mingw-w64-dev
  libasio-dev cmake ninja-build)
zu_install_packages

# The Linux zuemu that connects to zucomm.dll under Wine (./test has built it already).
step "Linux zuemu for the link test under Wine"
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target zuemu >/dev/null

qt_prefix=${ZU_QT_WIN:-/opt/zu/qt6-mingw64}
if [ ! -f "$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
  echo "== Windows: Qt tests for Windows skipped: no Qt for Windows in $qt_prefix (ZU_QT_WIN; tools/windows/build-qt.sh builds it)"
fi

step "cross build in $build"
mkdir -p "$build"
tools/windows/build.sh "$build" >"$build/build.log" 2>&1 || { tail -n 40 "$build/build.log"; exit 1; }

step "fresh Wine prefix"
export WINEPREFIX=$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY
# A server still running for an earlier prefix here would outlive its folder: end it first.
[ -d "$WINEPREFIX" ] && { wineserver -k >/dev/null 2>&1 || true; }
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
# A persistent server, and Wine's own services started here: started by the first test, they
# would hold that test's output open until the last test ends.
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineboot -i </dev/null >/dev/null 2>&1

step "tests under Wine"
(cd "$build" && ctest --output-on-failure -j "$(nproc)" </dev/null)
step "done"
