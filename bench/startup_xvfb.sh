#!/usr/bin/env bash
# Start-up of the real ZuProgramas executable on an X server: the time from starting the
# process to its main window being mapped and viewable, on a private Xvfb display,
# polled with xwininfo (each poll costs a few milliseconds, so the figure is that coarse).
# Each run starts the floor first, zu_bare_window (a bare Qt Widgets window of the tool's
# size with three tabs), then the tool, on the same display and polled the same way; the
# medians of both and the tool's median over the floor's are printed.
#
#   bench/startup_xvfb.sh [-r RUNS (5)] [-e PATH_TO_ZuProgramas (build/bin/ZuProgramas)]
#                         [-b PATH_TO_zu_bare_window (next to ZuProgramas)]
#                         [-d DISPLAY_NUMBER (97)]
set -u
runs=5
root=$(cd "$(dirname "$0")/.." && pwd)
exe="$root/build/bin/ZuProgramas"
bare=
display=97
while getopts "r:e:b:d:h" opt; do
  case $opt in
    r) runs=$OPTARG ;;
    e) exe=$OPTARG ;;
    b) bare=$OPTARG ;;
    d) display=$OPTARG ;;
    *) sed -n '2,11p' "$0"; exit 2 ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "startup_xvfb.sh: -r wants a number of runs" >&2; exit 2; }
for tool in Xvfb xwininfo; do
  command -v $tool >/dev/null || { echo "startup_xvfb.sh: $tool not found" >&2; exit 2; }
done
exe=$(realpath "$exe" 2>/dev/null || echo "$exe")
[ -n "$bare" ] || bare="$(dirname "$exe")/zu_bare_window"
bare=$(realpath "$bare" 2>/dev/null || echo "$bare")
for program in "$exe" "$bare"; do
  [ -x "$program" ] || { echo "startup_xvfb.sh: $program not built" >&2; exit 2; }
done

source "$root/cmake/shell-helpers.sh"
app=
workdir=$(mktemp -d)
ZU_XVFB_PID=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  [ -n "$ZU_XVFB_PID" ] && kill "$ZU_XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$workdir"
}
trap cleanup EXIT
zu_start_xvfb "$workdir/xvfb.log" 1280x1024x24 "$display" ||
  { echo "startup_xvfb.sh: no X server on :$display" >&2; exit 2; }
# Its socket is there; the runs start once it answers, too.
for _ in $(seq 100); do
  xwininfo -display ":$display" -root >/dev/null 2>&1 && break
  sleep 0.05
done
xwininfo -display ":$display" -root >/dev/null 2>&1 || { echo "startup_xvfb.sh: Xvfb did not start" >&2; exit 2; }

title="QUORVANE - PROGRAMAS - 2015"
bare_title="ZU BARE WINDOW"

# measure RUN TITLE PROGRAM [ARG...]: starts the program, waits until a window of that title
# is viewable, stops the program; sets ms to the milliseconds from start to viewable.
measure() {
  local run=$1 name=$2
  shift 2
  local start mapped=
  ms=
  start=$(date +%s%N)
  # In a scratch folder: the program writes nothing at start, but it must not find old files.
  (cd "$workdir" && DISPLAY=":$display" QT_QPA_PLATFORM=xcb exec "$@") >"$workdir/out.log" 2>&1 &
  app=$!
  while [ -z "$mapped" ]; do
    if xwininfo -display ":$display" -name "$name" 2>/dev/null | grep -q IsViewable; then
      mapped=$(date +%s%N)
    elif ! kill -0 "$app" 2>/dev/null || [ $(( $(date +%s%N) - start )) -gt 20000000000 ]; then
      echo "startup_xvfb.sh: run $run: no window \"$name\" from $1 within 20 s" >&2
      cat "$workdir/out.log" >&2
      return 1
    fi
  done
  kill "$app" 2>/dev/null
  wait "$app" 2>/dev/null
  app=
  ms=$(( (mapped - start) / 1000000 ))
}

# summary LABEL TIMES...: median, min, max and every time, in milliseconds.
median_of() { printf '%s\n' "$@" | sort -n | sed -n "$(( $# / 2 + 1 ))p"; }
summary() {
  local label=$1
  shift
  local sorted=($(printf '%s\n' "$@" | sort -n))
  printf '  %-34s median %d, min %d, max %d (all: %s)\n' "$label" "$(median_of "$@")" \
    "${sorted[0]}" "${sorted[$(( $# - 1 ))]}" "$*"
}

tool_times=()
bare_times=()
for run in $(seq "$runs"); do
  measure "$run" "$bare_title" "$bare" "$bare_title" || exit 1
  bare_times+=("$ms")
  measure "$run" "$title" "$exe" || exit 1
  tool_times+=("$ms")
done
tool_median=$(median_of "${tool_times[@]}")
bare_median=$(median_of "${bare_times[@]}")
echo "startup_xvfb.sh: $runs runs of $exe, each after one of $bare, on Xvfb :$display"
echo "  process start to window viewable (ms):"
summary "ZuProgramas" "${tool_times[@]}"
summary "bare window (3 empty tabs)" "${bare_times[@]}"
echo "  ratio of the medians, tool / bare window: $(awk -v t="$tool_median" -v b="$bare_median" \
  'BEGIN { printf "%.2f", (b > 0 ? t / b : 0) }')"
echo "  load average at the end: $(cat /proc/loadavg)"
