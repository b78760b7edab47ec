#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy: the bugprone and performance checks) over every translation unit
# of ours that the build compiles: the main build with the Qt parts, the tests and the
# benchmarks. Files generated in the build folder (moc) are left out. Exits 1 on any finding.
# Usage: cmake/tidy-check.sh [build-dir]   (default build, the main build; configured and built
#        here first, as moc and uic output must exist before clang-tidy reads our sources)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
jobs=$(nproc)
run_tidy=$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)
[ -n "$run_tidy" ] || { echo "run-clang-tidy not found (Debian package clang-tidy)" >&2; exit 2; }

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DZU_BUILD_GUI=ON -DZU_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs"

# Our sources: the folders of the tree, never a build folder inside it.
folders='app|bench|config|console|core|emulator|firmware|fuzz|link|protocol|tests|tools|ui|zucomm|zuconf'
log=$build/tidy.log
status=0
"$run_tidy" -p "$build" -j "$jobs" -quiet "^$root/($folders)/" 2>&1 |
  sed 's/\x1b\[[0-9;]*m//g' >"$log" || status=$?
# A finding is "<file>:<line>:<col>: warning|error: ... [check]"; the rest is progress.
if grep -qE '^[^ ]+:[0-9]+:[0-9]+: (warning|error):' "$log"; then
  grep -E -A3 '^[^ ]+:[0-9]+:[0-9]+: (warning|error):' "$log"
  echo "clang-tidy: $(grep -cE '^[^ ]+:[0-9]+:[0-9]+: (warning|error):' "$log") finding(s); all output in $log" >&2
  exit 1
fi
if [ "$status" != 0 ]; then
  tail -n 30 "$log" >&2
  echo "clang-tidy failed (exit $status); all output in $log" >&2
  exit 1
fi
echo "clang-tidy: no findings in $(grep -c '^clang-tidy' "$log") translation units"
