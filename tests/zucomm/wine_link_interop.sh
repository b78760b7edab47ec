#!/usr/bin/env bash
# zucomm.dll under Wine with a terminal from the Linux side: the Windows host program opens the
# link on 127.0.0.1 and prints its port; the Linux zuemu connects as terminal 42 and presses "7".
# Passes when the host lists the terminal from 127.0.0.1, gets the key, sees it leave, and the
# host's text shows on the terminal's display. Every wait is bounded.
# Usage: wine_link_interop.sh <host.exe> <Linux zuemu>    (WINEPREFIX as for ctest)
set -u
source "$(cd "$(dirname "$0")/../.." && pwd)/cmake/shell-helpers.sh"
host_exe=$1
zuemu=$2
if [ ! -x "$zuemu" ]; then
  echo "FAIL: no Linux zuemu at $zuemu (cmake --build build --target zuemu)"
  exit 1
fi
work=$(mktemp -d)
host_pid= emu_pid=
cleanup() {
  [ -n "$emu_pid" ] && kill "$emu_pid" 2>/dev/null
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $1"
  echo "--- host:"; cat "$work/host.txt" 2>/dev/null
  echo "--- zuemu:"; tail -n 20 "$work/zuemu.txt" 2>/dev/null
  exit 1
}
# appears <grep pattern> <file> <seconds>: waits that long for a line of the file to match.
appears() { zu_wait_for $(($3 * 10)) grep -q -- "$1" "$2" 2>/dev/null; }

# The link's settings for a host that does not set its own (CApiHost.c).
ZUCOMM_PORT=0 ZUCOMM_BIND=127.0.0.1 ZUCOMM_SLOTS=4 WINEDEBUG=${WINEDEBUG:--all} wine "$host_exe" </dev/null >"$work/host.txt" 2>"$work/host.err" &
host_pid=$!
appears '^port [0-9]' "$work/host.txt" 90 || fail "the host printed no port"
port=$(sed -n 's/^port \([0-9]*\).*/\1/p' "$work/host.txt" | head -n 1)
echo "zucomm.dll listens on 127.0.0.1:$port under Wine"

"$zuemu" --host 127.0.0.1 --port "$port" --number 42 --type 7 --status >"$work/zuemu.txt" 2>&1 </dev/null &
emu_pid=$!
appears '^terminal 42 from 127.0.0.1' "$work/host.txt" 30 || fail "terminal 42 not listed by ZuIDInfo/ZuIPInfo"
appears '^key 55' "$work/host.txt" 30 || fail "key 7 did not arrive through ZuGet"
appears '\[42\] |Ola do Windows' "$work/zuemu.txt" 30 || fail "the text did not reach the display"
echo "listed, key received, text shown"

kill "$emu_pid"
wait "$emu_pid" 2>/dev/null
emu_pid=
appears '^terminal gone' "$work/host.txt" 30 || fail "the host did not see the terminal leave"
for ((i = 0; i < 300; i++)); do kill -0 "$host_pid" 2>/dev/null || break; sleep 0.1; done
wait "$host_pid"
rc=$?
host_pid=
[ "$rc" -eq 0 ] || fail "the host ended with $rc"
echo "PASS"
