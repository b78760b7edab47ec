#!/usr/bin/env bash
# Builds Qt Base for 64-bit Windows from Debian's own source package of the Qt the project
# uses (6.4.2), with Debian's MinGW-w64 and the host Qt's tools, and installs it into a prefix
# that the Windows build looks for. Needs no binaries from anywhere but Debian.
# Usage: tools/windows/build-qt.sh [prefix]      (default: $ZU_QT_WIN or /opt/zu/qt6-mingw64)
# Takes about 70 minutes on two cores (measured while other builds ran); run it once per
# machine.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
prefix="${1:-${ZU_QT_WIN:-/opt/zu/qt6-mingw64}}"
work="${ZU_QT_WIN_WORK:-${TMPDIR:-/tmp}/zu-qt-win-build}"
source "$root/cmake/shell-helpers.sh"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

if [ -f "$prefix/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
  echo "Qt for Windows is already in $prefix"; exit 0
fi

zu_enable_deb_src qt6-base
need=(mingw-w64 dpkg-dev qt6-base-dev qt6-base-dev-tools ninja-build cmake)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] ||
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

mkdir -p "$work"
cd "$work"
if [ ! -d qtbase-src ]; then
  apt-get source --download-only -qq qt6-base
  dsc=$(ls qt6-base_6.4.2*.dsc | head -1)
  rm -rf qtbase-src.tmp
  dpkg-source --no-check -x "$dsc" qtbase-src.tmp >/dev/null
  mv qtbase-src.tmp qtbase-src
fi

features_off=(sql network dbus opengl printsupport concurrent xml icu vulkan tabletevent
  system_zlib system_pcre2 system_png system_jpeg system_freetype system_harfbuzz
  system_doubleconversion system_sqlite)
args=()
for f in "${features_off[@]}"; do args+=("-DFEATURE_$f=OFF"); done

cmake -S qtbase-src -B build -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
  -DINPUT_opengl=no "${args[@]}" >configure.log 2>&1 || { tail -40 configure.log; exit 1; }
start=$(date +%s)
cmake --build build -j "$(nproc)"
"${sudo[@]}" cmake --install build >/dev/null
# The prefix keeps its own copy of the MinGW toolchain file (and of the part it includes from
# beside itself), so it does not depend on this checkout: Qt's toolchain file loads it.
"${sudo[@]}" cp "$root/cmake/mingw-w64-x86_64.cmake" "$prefix/lib/cmake/zu-mingw-w64-x86_64.cmake"
"${sudo[@]}" cp "$root/cmake/mingw-w64-common.cmake" "$prefix/lib/cmake/mingw-w64-common.cmake"
"${sudo[@]}" sed -i "s|$root/cmake/mingw-w64-x86_64.cmake|$prefix/lib/cmake/zu-mingw-w64-x86_64.cmake|" \
  "$prefix/lib/cmake/Qt6/qt.toolchain.cmake"
echo "Qt for Windows built in $(( $(date +%s) - start )) s and installed in $prefix"
