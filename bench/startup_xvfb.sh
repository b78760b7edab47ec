#!/usr/bin/env bash
# Start-up of the real ZuProgramas executable on an X server: the time from starting the
# process to its main window being mapped and viewable, on a private Xvfb display,
# polled with xwininfo (each poll costs a few milliseconds, so the figure is that coarse).
#
#   bench/startup_xvfb.sh [-r RUNS (5)] [-e PATH_TO_ZuProgramas (build/bin/ZuProgramas)]
#                         [-d DISPLAY_NUMBER (97)]
set -u
runs=5
root=$(cd "$(dirname "$0")/.." && pwd)
exe="$root/build/bin/ZuProgramas"
display=97
while getopts "r:e:d:h" opt; do
  case $opt in
    r) runs=$OPTARG ;;
    e) exe=$OPTARG ;;
    d) display=$OPTARG ;;
    *) sed -n '2,7p' "$0"; exit 2 ;;
  esac
done
for tool in Xvfb xwininfo; do
  command -v $tool >/dev/null || { echo "startup_xvfb.sh: $tool not found" >&2; exit 2; }
done
exe=$(realpath "$exe" 2>/dev/null || echo "$exe")
[ -x "$exe" ] || { echo "startup_xvfb.sh: $exe not built" >&2; exit 2; }

Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
for _ in $(seq 100); do
  xwininfo -display ":$display" -root >/dev/null 2>&1 && break
  sleep 0.05
done
xwininfo -display ":$display" -root >/dev/null 2>&1 || { echo "startup_xvfb.sh: Xvfb did not start" >&2; exit 2; }

title="QUORVANE - PROGRAMAS - 2015"
times=()
workdir=$(mktemp -d)
for run in $(seq "$runs"); do
  start=$(date +%s%N)
  # In a scratch folder: the program writes nothing at start, but it must not find old files.
  (cd "$workdir" && DISPLAY=":$display" QT_QPA_PLATFORM=xcb exec "$exe") >"$workdir/out.log" 2>&1 &
  app=$!
  mapped=
  while [ -z "$mapped" ]; do
    if xwininfo -display ":$display" -name "$title" 2>/dev/null | grep -q IsViewable; then
      mapped=$(date +%s%N)
    elif ! kill -0 "$app" 2>/dev/null || [ $(( $(date +%s%N) - start )) -gt 20000000000 ]; then
      echo "startup_xvfb.sh: run $run: no window within 20 s" >&2
      cat "$workdir/out.log" >&2
      exit 1
    fi
  done
  times+=($(( (mapped - start) / 1000000 )))
  kill "$app" 2>/dev/null
  wait "$app" 2>/dev/null
  app=
done
rm -rf "$workdir"
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "startup_xvfb.sh: $runs runs of $exe on Xvfb :$display"
echo "  process start to window viewable (ms): median ${sorted[$((runs / 2))]}, min ${sorted[0]}, max ${sorted[$((runs - 1))]} (all: ${times[*]})"
echo "  load average at the end: $(cat /proc/loadavg)"
