#!/usr/bin/env bash
# zuconf apply to 50 emulated terminals (one zuemu process, --count 50) on 127.0.0.1: the
# configuration of terminal 1 is read and copied to all 50 keeping their identities (--force:
# each already holds it, and the write path is what is measured); each is backed up first (the
# default), written, restarts, and is read back. Prints the machine load, zuconf's own figure
# (from the moment all terminals are connected: total and per terminal), the command's wall
# time and the processor time it used.
# Usage: bench/zuconf_apply.sh [build folder]   (default build; needs bin/zuconf and bin/zuemu)
#   ZU_BENCH_PORT  the link's port (default 5901); ZU_BENCH_COUNT terminals (default 50)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build}/bin
port=${ZU_BENCH_PORT:-5901}
count=${ZU_BENCH_COUNT:-50}
work=$(mktemp -d)
emu_pid=
cleanup() {
  [ -z "$emu_pid" ] || kill "$emu_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export ZUCOMM_PORT=$port ZUCOMM_BIND=127.0.0.1 ZUCOMM_SLOTS=64

"$bin/zuemu" --port "$port" --number 1 --count "$count" --print none >"$work/zuemu.log" 2>&1 &
emu_pid=$!
echo "load: $(uptime)"
"$bin/zuconf" get -t 1 -o "$work/one.zuconf" --wait 30
start=$(date +%s%N)
TIMEFORMAT='%U %S'
{ time "$bin/zuconf" apply "$work/one.zuconf" -t "1-$count" --keep-identity --force --wait 30 \
  --backup-dir "$work/copias" >"$work/table.txt" 2>"$work/progress.txt"; } 2>"$work/cpu.txt"
end=$(date +%s%N)
grep -c ' ok$' "$work/table.txt" | sed 's/^/terminals written and checked: /'
echo "backups saved first: $(find "$work/copias" -name '*.zuconf' | wc -l)"
tail -n 1 "$work/progress.txt"
echo "wall time of zuconf apply (link opened, terminals connecting, backed up, written, read back): $(((end - start) / 1000000)) ms"
read -r user sys <"$work/cpu.txt"
echo "processor time of zuconf apply: user ${user} s, system ${sys} s"
