#!/usr/bin/env bash
# Builds the Release tree and runs every benchmark and load driver of this folder, one after
# the other, on the commit that is checked out. Each program's output goes to
# OUT/<program>.txt and a summary of exit statuses to OUT/summary.txt, headed by the commit,
# the date and the machine's load, so the figures in bench/README.md can name their run.
#
#   bench/run_all.sh [-o OUT (bench-results)] [-b BUILD (build-release)] [-s SOAK_SECONDS (120)]
#                    [-f FUZZ_SECONDS (60)] [-x] [PROGRAM...]
#
# -x skips what needs root (the TFTP comparison, which also needs tftpd-hpa and tftp-hpa).
# With PROGRAM names only those run.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/bench-results"
build="$root/build-release"
soak=120
fuzz=60
skip_root=0
while getopts "o:b:s:f:xh" opt; do
  case $opt in
    o) out=$OPTARG ;;
    b) build=$OPTARG ;;
    s) soak=$OPTARG ;;
    f) fuzz=$OPTARG ;;
    x) skip_root=1 ;;
    *) sed -n '2,10p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
mkdir -p "$out"
out=$(cd "$out" && pwd)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 2
cmake --build "$build" -j "$(nproc)" || exit 2
bin="$build/bin"

summary="$out/summary.txt"
{
  echo "commit $(git -C "$root" rev-parse --short HEAD)$(git -C "$root" diff --quiet || echo ' (with uncommitted changes)')"
  echo "date $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
} >"$summary"

# run NAME COMMAND...: runs one program, keeps its output, records its exit status.
run() {
  local name=$1
  shift
  if [ ${#selected[@]} -gt 0 ] && [[ ! " ${selected[*]} " == *" $name "* ]]; then return; fi
  echo "== $name: $*"
  local start=$SECONDS
  "$@" >"$out/$name.txt" 2>&1
  local rc=$?
  printf '%-18s exit %d, %d s, load after %s\n' "$name" "$rc" $((SECONDS - start)) \
    "$(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$summary"
}
selected=("$@")

export QT_QPA_PLATFORM=offscreen
run link_bench "$bin/link_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
run keypoll_bench "$bin/keypoll_bench"
run config_roundtrip "$bin/config_roundtrip" 50
run keypath_driver "$bin/keypath_driver"
run idle_driver "$bin/idle_driver"
run startup_driver "$bin/startup_driver"
unset QT_QPA_PLATFORM
run startup_xvfb "$root/bench/startup_xvfb.sh" -e "$bin/ZuProgramas"
run soak_driver "$bin/soak_driver" --seconds "$soak"
run link_flood "$bin/link_flood"
run fuzz "$root/bench/fuzz.sh" -t "$fuzz"
if [ "$skip_root" = 0 ] && [ "$(id -u)" = 0 ]; then
  run tftp_relay_compare "$root/bench/tftp_relay_compare.sh" "$build"
fi
echo "results in $out"
