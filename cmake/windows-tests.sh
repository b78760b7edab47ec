#!/usr/bin/env bash
# The Windows stage of ./test: cross-builds zucomm.dll, zutftp.exe, zuemu.exe and their tests
# with MinGW-w64 and runs the tests under Wine, in a fresh Wine prefix inside the build folder. It also builds the 32-bit zucomm.dll and its import libraries
# (a small tree of their own, build-win-x86) and checks them, and runs its tests under 32-bit
# Wine where this machine runs 32-bit programs at all. With Qt for Windows (a prefix made by
# tools/windows/build-qt.sh, or unpacked here from the archive of it beside the repository,
# ../shared/windows/) it also
# builds the Qt programs and their tests, runs those on an Xvfb display of its own, and makes,
# installs, starts and uninstalls the NSIS setup program, and uses the installed tool as a
# standard user would. Needs no input.
#   ZU_WINDOWS=0 skips it; ZU_WINDOWS_BUILD names the build folder (default build-win; the 32-bit
#   tree is beside it, with -x86 added to its name); ZU_WINDOWS_X86_WINE=0 leaves out 32-bit Wine.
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
# i686: the 32-bit zucomm.dll; llvm (llvm-dlltool, llvm-readobj), lld (lld-link) and clang: its
# import library for Microsoft-style linkers, made and used as such a linker would.
ZU_PACKAGES=(mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 googletest
  libz-mingw-w64-dev libasio-dev cmake ninja-build nsis xvfb xdotool librsvg2-bin icoutils cmark
  python3-pefile llvm lld clang)
zu_install_packages

# 32-bit Wine needs a kernel that runs 32-bit x86 programs, which some virtual machines' kernels
# refuse ("Exec format error"): a three-instruction 32-bit program tells. Only then is wine32
# installed. Installed where it cannot run, it would break Wine as a whole: Debian's `wine`
# starts every program through the 32-bit loader once wine32 is there.
runs_32bit_programs() {
  local dir status=0
  dir=$(mktemp -d)
  printf '.globl _start\n_start:\n movl $1, %%eax\n xorl %%ebx, %%ebx\n int $0x80\n' >"$dir/exit.s"
  { as --32 -o "$dir/exit.o" "$dir/exit.s" && ld -m elf_i386 -o "$dir/exit" "$dir/exit.o" &&
    "$dir/exit"; } >/dev/null 2>&1 || status=$?
  rm -rf "$dir"
  return "$status"
}
x86_wine=0
x86_wine_parts="Windows: the 32-bit zucomm.dll's tests under 32-bit Wine"
if [ "${ZU_WINDOWS_X86_WINE:-1}" = 0 ]; then
  zu_skipped "$x86_wine_parts" "ZU_WINDOWS_X86_WINE=0"
elif ! runs_32bit_programs; then
  zu_skipped "$x86_wine_parts" "this machine's kernel does not run 32-bit x86 programs (the import libraries and the 32-bit DLL's exports are still checked)"
else
  x86_wine=1
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" dpkg --add-architecture i386
    "${sudo[@]}" apt-get update -qq || true
  fi
  ZU_PACKAGES=(wine32:i386)
  zu_install_packages
fi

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

# The 32-bit zucomm.dll, its import libraries, the C program built against each and, for 32-bit
# Wine, the link library's tests: no Qt, nothing else of the tree. Before the 64-bit build, whose
# setup program's developer kit takes the 32-bit files from here.
build_x86=$build-x86
step "32-bit cross build in $build_x86"
mkdir -p "$build_x86"
x86_targets="zucomm zucomm_c_host zucomm_c_host_msvc"
[ "$x86_wine" = 0 ] || x86_targets+=" zucomm_wine_host link_tests link_fault_tests link_unit_tests"
ZU_WINDOWS_ARCH=i686 ZU_WINDOWS_TARGETS=$x86_targets tools/windows/build.sh "$build_x86" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
  >"$build_x86/build.log" 2>&1 || { tail -n 40 "$build_x86/build.log"; exit 1; }

step "cross build in $build"
mkdir -p "$build"
# Built for a terminal in firmware-loading mode at 127.0.0.1, so that the installed tool's upload
# reaches an emulated terminal here (the setup program's name says so).
# Without debug information: the test build is made afresh in every CI run, and MinGW's debug
# sections take a large share of its compile and link time (the setup program ships stripped
# files either way).
tools/windows/build.sh "$build" -DZU_IPUPGRADE=127.0.0.1 -DZU_WINDOWS_X86_BUILD="$build_x86" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
  >"$build/build.log" 2>&1 || { tail -n 40 "$build/build.log"; exit 1; }

# use_wine_loader <folder> <loader>: `wine` (and the commands that go through wine-stable:
# wineboot, winepath) start the given loader, first on PATH. The 64-bit prefix is used through
# the 64-bit loader, as Debian's `wine` does when only wine64 is installed: with wine32 beside it,
# `wine` starts everything through the 32-bit loader, and the setup program's silent install was
# seen to land in "Program Files (x86)" then. The 32-bit tests use the 32-bit loader, in a 32-bit
# prefix of their own.
use_wine_loader() {
  local dir=$1 loader=$2 name
  mkdir -p "$dir"
  for name in wine wine-stable; do
    printf '#!/bin/sh\nWINELOADER=%s exec %s "$@"\n' "$loader" "$loader" >"$dir/$name"
    chmod +x "$dir/$name"
  done
  PATH=$dir:$PATH
}
step "fresh Wine prefix"
export WINEPREFIX=$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
path_before_wine=$PATH
[ ! -x /usr/lib/wine/wine64 ] || use_wine_loader "$build/wine-loader" /usr/lib/wine/wine64
export PATH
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

step "32-bit zucomm.dll: exports and import libraries"
zu_ctest "$build_x86" "Windows 32-bit build" --output-on-failure -R '^zucomm_(dll_exports|import_libs)$' </dev/null
if [ "$x86_wine" = 1 ]; then
  step "32-bit zucomm.dll: its tests under 32-bit Wine"
  wineserver -k >/dev/null 2>&1 || true
  export WINEPREFIX=$build_x86/wine WINEARCH=win32 PATH=$path_before_wine
  use_wine_loader "$build_x86/wine-loader" /usr/lib/wine/wine
  export PATH
  [ -d "$WINEPREFIX" ] && { wineserver -k >/dev/null 2>&1 || true; }
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  : >"$build_x86/wineboot.log"
  start_wine_x86() {
    wineserver -p </dev/null >>"$build_x86/wineboot.log" 2>&1 &&
      WINEDEBUG=err+all wineboot -i </dev/null >>"$build_x86/wineboot.log" 2>&1
  }
  start_wine_x86 || { grep -v fixme "$build_x86/wineboot.log" | tail -n 30; exit 1; }
  zu_ctest "$build_x86" "Windows 32-bit build" --output-on-failure -j "$(nproc)" \
    -R '^(link_tests|link_fault_tests|link_unit_tests|zucomm_.*)$' </dev/null
fi
step "done"
