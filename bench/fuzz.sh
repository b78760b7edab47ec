#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (-DZU_FUZZ=ON) and runs each for a bounded time.
#
#   bench/fuzz.sh [-t SECONDS_PER_TARGET (60)] [-b BUILD_DIR (build-fuzz)] [-j JOBS (2)]
#                 [TARGET...]
#
# Without TARGET names every fuzz target the build defines is run. Each target keeps its
# corpus in BUILD_DIR/fuzz-corpus/<target> (grown from run to run) and writes any crash,
# leak or time-out input to BUILD_DIR/fuzz-artifacts/<target>/. Prints, per target, how
# long it ran, its exit status, the inputs executed, the corpus size, the coverage libFuzzer
# reached (cov: code edges, ft: features) and what it found.
# Exits 1 when any target found something or failed to run.
set -u

seconds=60
jobs=2
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
while getopts "t:b:j:h" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    b) build=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) sed -n '2,11p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
case $seconds in ''|*[!0-9]*) echo "fuzz.sh: -t needs a whole number of seconds" >&2; exit 2 ;; esac

command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ not found" >&2; exit 2; }

# Only the fuzz targets and what they need: no GUI, no benchmarks.
if [ ! -f "$build/CMakeCache.txt" ]; then
  mkdir -p "$build"
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZU_FUZZ=ON -DZU_BUILD_GUI=OFF -DZU_BUILD_BENCH=OFF >"$build/fuzz-configure.log" 2>&1 ||
    { echo "fuzz.sh: configure failed, see $build/fuzz-configure.log" >&2; exit 2; }
fi

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(cmake --build "$build" --target help 2>/dev/null |
    sed -n 's/^\([A-Za-z0-9_]*fuzz[A-Za-z0-9_]*\): .*/\1/p' | sort -u)
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz.sh: the build defines no fuzz target" >&2
  exit 2
fi

cmake --build "$build" --target "${targets[@]}" -j"$jobs" >"$build/fuzz-build.log" 2>&1 ||
  { echo "fuzz.sh: build failed, see $build/fuzz-build.log" >&2; exit 2; }

status=0
printf '%-24s %8s %6s %12s %8s %6s %7s  %s\n' target ran_s exit executions corpus cov ft found
for t in "${targets[@]}"; do
  corpus="$build/fuzz-corpus/$t"
  artifacts="$build/fuzz-artifacts/$t"
  mkdir -p "$corpus" "$artifacts"
  seeds=()
  [ -d "$root/fuzz/corpus/$t" ] && seeds=("$root/fuzz/corpus/$t")
  log="$build/fuzz-$t.log"
  start=$(date +%s.%N)
  # timeout is a backstop for a fuzzer that hangs past its own limit.
  timeout --kill-after=10 $((seconds + 60)) "$build/bin/$t" "$corpus" "${seeds[@]}" \
    -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts/" \
    -rss_limit_mb=2048 >"$log" 2>&1
  rc=$?
  end=$(date +%s.%N)
  ran=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  size=$(find "$corpus" -type f | wc -l)
  # The last status line: "#N DONE cov: C ft: F corp: ...".
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  found=$(find "$artifacts" -type f -newermt "@${start%.*}" | wc -l)
  what="nothing"
  if [ "$found" -gt 0 ] || [ $rc -ne 0 ]; then
    what="$found new artifact(s) in $artifacts; see $log"
    status=1
  fi
  printf '%-24s %8s %6s %12s %8s %6s %7s  %s\n' "$t" "$ran" "$rc" "${execs:-?}" "$size" \
    "${cov:-?}" "${ft:-?}" "$what"
done
exit $status
