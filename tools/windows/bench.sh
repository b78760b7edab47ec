#!/usr/bin/env bash
# The link's query calls and the key poll tick, built for Windows and run under Wine: the same
# programs as bench/link_bench and bench/keypoll_bench (each with its floor in the same run).
# Google Benchmark is built from Debian's source package with the cross compiler.
# Usage: tools/windows/bench.sh [result-folder]      (default bench-results-windows)
# Needs Qt for Windows (tools/windows/build-qt.sh) for the key poll tick.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
source cmake/shell-helpers.sh
out=${1:-bench-results-windows}
mkdir -p "$out"
build=$root/build-win-bench
deps=${ZU_WINDOWS_DEPS:-$HOME/.cache/zu-windows}
mkdir -p "$deps"

# Debian's sources of Google Benchmark.
if ! ls -d "$deps"/benchmark-*/ >/dev/null 2>&1; then
  zu_enable_deb_src benchmark
  (cd "$deps" && apt-get source --download-only -qq benchmark 2>/dev/null &&
    tar -xzf benchmark_*.orig.tar.gz)
fi
benchmark_src=$(ls -d "$deps"/benchmark-*/ | head -1)

ZU_WINDOWS_TARGETS="link_bench keypoll_bench zu_windows_runtime" tools/windows/build.sh "$build" \
  -DCMAKE_BUILD_TYPE=Release -DZU_BUILD_BENCH=ON -DZU_BENCHMARK_SOURCE_DIR="$benchmark_src" \
  >"$out/build.log" 2>&1 || { tail -n 30 "$out/build.log"; exit 1; }
qt=${ZU_QT_WIN:-/opt/zu/qt6-mingw64}
mkdir -p "$build/bin/platforms"
[ ! -f "$qt/plugins/platforms/qoffscreen.dll" ] || cp "$qt/plugins/platforms/qoffscreen.dll" "$build/bin/platforms/"

export WINEPREFIX=$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
mkdir -p "$WINEPREFIX"
wineserver -k >/dev/null 2>&1 || true
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineboot -i </dev/null >/dev/null 2>&1
{
  echo "commit $(git rev-parse --short HEAD), $(date -u +%F), Wine $(wine --version)"
  (cd "$build/bin" && wine link_bench.exe --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true </dev/null 2>&1)
} | tee "$out/link_bench.txt"
if [ -f "$build/bin/keypoll_bench.exe" ]; then
  (cd "$build/bin" && QT_QPA_PLATFORM=offscreen wine keypoll_bench.exe --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true </dev/null 2>&1) | tee "$out/keypoll_bench.txt"
fi
