#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy: the bugprone and performance checks) over every translation unit
# of ours that the build compiles: the main build with the Qt parts, the tests and the
# benchmarks. Files generated in the build folder (moc) are left out. Exits 1 on any finding.
# Clean results are kept in ~/.cache/zu-tidy (ZU_TIDY_CACHE), so an unchanged unit is analysed once.
# Usage: cmake/tidy-check.sh [build-dir]   (default build, the main build; configured and built
#        here first, as moc and uic output must exist before clang-tidy reads our sources)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
jobs=$(nproc)
command -v clang-tidy >/dev/null || { echo "clang-tidy not found (Debian package clang-tidy)" >&2; exit 2; }

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DZU_BUILD_GUI=ON -DZU_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs"

# Our sources: the top folders that cmake/layers.txt names (the one list of the tree's folders),
# never a build folder inside them. .clang-tidy's header filter must name the same folders.
folders=$(sed -e 's/#.*//' cmake/layers.txt | sed -n 's|^\([^[:space:]/:]*\)[^[:space:]:]*:.*|\1|p' |
  sort -u | paste -sd'|')
filter=$(sed -n "s|^HeaderFilterRegex: '/(\([^)]*\)).*|\1|p" .clang-tidy)
if [ "$filter" != "$folders" ]; then
  echo "clang-tidy: .clang-tidy's HeaderFilterRegex names ($filter)," >&2
  echo "  cmake/layers.txt's folders are ($folders): make them agree" >&2
  exit 1
fi
# Units whose clean result is known from an earlier run (here or in another clone) are not
# analysed again: cmake/tidy-cached.py keys each by its command, the content of everything it
# includes, .clang-tidy and the clang-tidy version.
ZU_JOBS=$jobs python3 cmake/tidy-cached.py "$build" "$root" "$folders" "$build/tidy.log"
