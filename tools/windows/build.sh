#!/usr/bin/env bash
# Cross-builds the Windows programs with MinGW-w64 on Debian: zucomm.dll, zutftp.exe, zuemu.exe
# and, when Qt for Windows is there, ZuProgramas.exe and zuemu-gui.exe, with their tests (run
# under Wine by ctest in the build folder).
# Usage: tools/windows/build.sh [build-dir [cmake options...]]   (default build-win, inside the
#        source tree)
#   ZU_QT_WIN   prefix of Qt built for Windows (default /opt/zu/qt6-mingw64, made by
#               tools/windows/build-qt.sh)
#   ZU_WINDOWS_ARCH=i686  a 32-bit build instead (cmake/mingw-w64-i686.cmake): no Qt; for the
#               32-bit zucomm.dll, its import libraries and its tests (name them in
#               ZU_WINDOWS_TARGETS: the whole tree is not meant to be built)
# Installs the Debian packages it needs when any is missing (as root, or with sudo).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/cmake/packages.sh"
# The cross compilers and what the programs build on; the icons (rsvg-convert, icotool) and
# the technician's HTML guide (cmark) of the setup program; nsis makes it (cpack -G NSIS).
# llvm-dlltool and llvm-readobj (llvm) make and read zucomm.lib, the import library for
# Microsoft-style linkers; clang and lld-link (lld) build a test program against it.
ZU_PACKAGES=(mingw-w64 g++-mingw-w64-x86-64-posix googletest libz-mingw-w64-dev libasio-dev
  cmake ninja-build librsvg2-bin icoutils cmark nsis llvm lld clang)
build=${1:-build-win}
shift || true  # the rest goes to CMake, e.g. -DZU_IPUPGRADE=127.0.0.1
case $build in /*) ;; *) build=$root/$build ;; esac
arch=${ZU_WINDOWS_ARCH:-x86_64}
case $arch in
  x86_64) triplet=x86_64-w64-mingw32 ;;
  i686) triplet=i686-w64-mingw32; ZU_PACKAGES+=(g++-mingw-w64-i686-posix) ;;
  *) echo "ZU_WINDOWS_ARCH is x86_64 or i686, not $arch" >&2; exit 2 ;;
esac
mingw_toolchain=$root/cmake/mingw-w64-$arch.cmake

# Asio is header-only: stage just its headers, so /usr/include (Linux's own headers) never
# reaches the MinGW include path.
asio=$build/deps/asio
mkdir -p "$asio"
ln -sfn /usr/include/asio.hpp "$asio/asio.hpp"
ln -sfn /usr/include/asio "$asio/asio"

# The Qt programs (ZuProgramas.exe, zuemu-gui.exe and the Qt tests) need Qt built for Windows,
# found through the toolchain file its install writes (it chains ours). They are built
# whenever that Qt exists (ZU_WINDOWS_QT=0 leaves them out); without it only the parts without
# Qt are built.
qt_toolchain=${ZU_QT_WIN:-/opt/zu/qt6-mingw64}/lib/cmake/Qt6/qt.toolchain.cmake
gui=OFF
toolchain=(-DCMAKE_TOOLCHAIN_FILE="$mingw_toolchain")
if [ -f "$qt_toolchain" ] && [ "${ZU_WINDOWS_QT:-1}" != 0 ] && [ "$arch" = x86_64 ]; then
  gui=ON
  ZU_PACKAGES+=(qt6-base-dev)  # the host Qt's tools (moc, uic) that Qt for Windows uses
  # Qt's DLLs load the MinGW runtime DLLs, so every program does: one C++ runtime per process.
  toolchain=(-DCMAKE_TOOLCHAIN_FILE="$qt_toolchain" -DQT_CHAINLOAD_TOOLCHAIN_FILE="$mingw_toolchain"
    -DZU_STATIC_RUNTIME=OFF)
fi

zu_install_packages

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${toolchain[@]}" \
  -DZU_BUILD_GUI=$gui -DZU_BUILD_BENCH=OFF -DZU_WERROR=ON \
  -DZU_GTEST_SOURCE_DIR=/usr/src/googletest \
  -DASIO_INCLUDE_DIR="$asio" \
  -DZLIB_INCLUDE_DIR=/usr/$triplet/include \
  -DZLIB_LIBRARY=/usr/$triplet/lib/libz.a \
  "$@" >/dev/null
# ZU_WINDOWS_TARGETS narrows the build to some targets (e.g. the benchmarks).
cmake --build "$build" -j "${ZU_JOBS:-$(nproc)}" ${ZU_WINDOWS_TARGETS:+--target $ZU_WINDOWS_TARGETS}
