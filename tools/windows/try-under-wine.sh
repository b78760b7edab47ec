#!/usr/bin/env bash
# Uses ZuProgramas.exe under Wine the way a technician does, on an Xvfb display of its own, and
# checks each step by what the tool shows (read through the clipboard) or what the emulated
# terminals print: "Iniciar Sistema"; two emulated terminals (the Linux zuemu) connect; the keys
# typed on them are in the tool's key list and echoed to their displays; a text reaches
# terminal 1's display; its configuration is read, the SSID edited and saved, spoilt on the
# screen and read back from the terminal; the firmware tab sends a file whose name has blanks
# and accents with zutftp.exe to an emulated terminal in firmware-loading mode (TFTP on
# 127.0.0.1:69) and reports the outcome after the 22 ticks. Saves a PNG of each tab.
# Usage: tools/windows/try-under-wine.sh [png-folder]      (default build-win-try/screens)
# Builds build-win-try (Windows, ZU_IPUPGRADE=127.0.0.1) and build/bin/zuemu, and refuses to run
# from builds that stay older than the tree (and, drawing into docs/, from uncommitted changes).
# As root: the link listens on port 1001 and the terminal's TFTP server on port 69.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
build=${ZU_TRY_BUILD:-$root/build-win-try}  # a Windows build folder (sent to 127.0.0.1)
out=${1:-$build/screens}
mkdir -p "$out"
work=$(mktemp -d)
pids=()
ZU_XVFB_PID=
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  WINEPREFIX=$build/wine wineserver -k 2>/dev/null || true
  [ -z "$ZU_XVFB_PID" ] || kill "$ZU_XVFB_PID" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "try under Wine: $*" >&2; exit 1; }
pass() { echo "ok: $*"; }

source cmake/packages.sh
source cmake/shell-helpers.sh
ZU_PACKAGES=(xvfb xdotool x11-apps xclip)  # x11-apps: xwd; xclip reads the clipboard
zu_install_packages
source tools/screenshots/fresh-build.sh
# Pictures for docs/images come from committed code only; both builds are this tree's, current.
case $(cd "$out" && pwd -P) in "$(pwd -P)/docs"*) zu_require_committed_tree || exit 1 ;; esac
[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja >/dev/null
zu_require_fresh_build build zuemu >"$work/zuemu-build.log" 2>&1 ||
  { tail -n 30 "$work/zuemu-build.log"; fail "build/bin/zuemu is not this tree's, current"; }
tools/windows/build.sh "$build" -DZU_IPUPGRADE=127.0.0.1 >"$work/build.log" 2>&1 ||
  { tail -n 30 "$work/build.log"; fail "the Windows build failed"; }
[ -f "$build/bin/ZuProgramas.exe" ] || fail "no ZuProgramas.exe: Qt for Windows is missing (tools/windows/build-qt.sh)"
# shellcheck disable=SC2086  # ZU_WINDOWS_TARGETS: the targets build.sh was narrowed to
zu_require_fresh_build "$build" ${ZU_WINDOWS_TARGETS:-all} >>"$work/build.log" 2>&1 ||
  { tail -n 30 "$work/build.log"; fail "$build is not this tree's, current"; }

zu_start_xvfb "$work/xvfb.log" 1280x1024x24 91 92 93 94 || fail "no X server for the tool"
export WINEPREFIX=$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -d "$WINEPREFIX" ] || wineboot -i </dev/null >/dev/null 2>&1

# Two terminals, fed keys through FIFOs, and a third in firmware-loading mode.
mkfifo "$work/t1" "$work/t2"
for t in 1 2; do sleep 1000 >"$work/t$t" & pids+=($!); done
build/bin/zuemu --number 1 --lcd 16x2 --stdin <"$work/t1" >"$work/t1.out" 2>&1 & pids+=($!)
build/bin/zuemu --number 2 --lcd 20x4 --keyboard qwerty --stdin <"$work/t2" >"$work/t2.out" 2>&1 & pids+=($!)
build/bin/zuemu --firmware-mode --tftp-listen 127.0.0.1:69 --tftp-save "$work/received.bin" \
  >"$work/fw.out" 2>&1 & pids+=($!)

(cd "$build/bin" && exec wine ZuProgramas.exe) >"$work/tool.log" 2>&1 & pids+=($!)
title="QUORVANE - PROGRAMAS - 2015"
tool_shown() { [ -n "$(zu_window_of "$title")" ]; }
zu_wait_for 900 tool_shown || { cat "$work/tool.log"; fail "no ZuProgramas window"; }
W=$(zu_window_of "$title")
shot() { xwd -id "$W" -silent >"$work/shot.xwd" && tools/windows/xwd2png.py "$work/shot.xwd" "$out/$1"; }
click() { xdotool mousemove --window "$W" "$1" "$2" click 1; }
type_into() { click "$1" "$2"; xdotool key --window "$W" ctrl+a 2>/dev/null; xdotool type --delay 20 "$3" 2>/dev/null; }
# What a control shows: selected and copied (Ctrl+A, Ctrl+C) into the clipboard, which Wine
# shares with the X server.
copied_text() {
  click "$1" "$2"; xdotool key --window "$W" ctrl+a ctrl+c 2>/dev/null; sleep 0.5
  xclip -o -selection clipboard 2>/dev/null | tr -d '\r'
}
pass "ZuProgramas.exe shows its window"
sleep 2  # the window takes clicks once it has drawn

# Tab 1. Control places are fixed: see the forms' geometry in console/ and firmware/.
click 207 200  # "Iniciar Sistema"
zu_wait_for 150 grep -q "0.0.0.0:1001" <(ss -Hltn 'sport = :1001') || fail "nothing listens on port 1001"
pass "\"Iniciar Sistema\": the link listens on port 1001"
two_connected() { [ "$(ss -Htn state established 'dport = :1001' | wc -l)" -ge 2 ]; }
zu_wait_for 300 two_connected || fail "the terminals did not connect"
sleep 2  # the list refreshes
echo "123" >"$work/t1"; echo "ab" >"$work/t2"
# Both terminals' keys in "Dados enviados pelo Terminal", and echoed to their displays
# ("Ecoa no Display" is ticked from the start).
# Every key has its line; a key taken at a free slot after a terminal's slot (the poll asks that
# terminal again there) is listed with nothing after "Term.:", so the number is checked on the
# first key of each terminal only.
keys_listed() {
  local list line; list=$(copied_text 139 290)
  for line in "1 - chr(49) - Term.:1" "a - chr(97) - Term.:2" "2 - chr(50) - Term.:" \
              "3 - chr(51) - Term.:" "b - chr(98) - Term.:"; do
    grep -qF -- "$line" <<<"$list" || return 1
  done
}
zu_wait_for 50 keys_listed || fail "the key list does not show the keys of both terminals: $(copied_text 139 290 | tail -n 5 | tr '\n' '|')"
echo ":show" >"$work/t1"; echo ":show" >"$work/t2"
zu_wait_for 50 grep -q "123" "$work/t1.out" || fail "terminal 1's display did not echo its keys"
zu_wait_for 50 grep -q "ab" "$work/t2.out" || fail "terminal 2's display did not echo its keys"
pass "the keys of both terminals are in the key list and echoed to their displays"
type_into 580 271 "Ola do Windows"; click 713 271  # "Dados", "Enviar"
sleep 2
echo ":show" >"$work/t1"
zu_wait_for 50 grep -q "Ola do Window" "$work/t1.out" || fail "the text did not reach terminal 1's display"
pass "a text on terminal 1's display"
shot wine-console.png

# Tab 2: read, edit the SSID, save, spoil the field, read again.
click 150 11
sleep 1
click 190 66; sleep 4                       # "Pedir Configuração Atual"
type_into 103 477 "OFICINA"; click 614 66; sleep 3   # the SSID, "Salvar Nova Configuração"
type_into 103 477 "X"; click 190 66; sleep 4
ssid=$(copied_text 103 477)
[ "$ssid" = OFICINA ] || fail "the SSID read back from the terminal is '$ssid', not OFICINA"
shot wine-config.png
pass "configuration read, the SSID edited, saved, and read back from the terminal: $ssid"

# Tab 3: the upload with zutftp.exe.
image="$work/Firmware Cabeçalho v2.bin"
head -c 300017 /dev/urandom >"$image"
click 270 11
sleep 1
type_into 357 267 "Z:${image//\//\\}"
click 408 308                               # "Upgrade de Firmware"
zu_wait_for 100 zu_box_shown || fail "no confirmation box"
zu_answer_box
zu_wait_for 150 test -s "$work/received.bin" || fail "the terminal received nothing"
zu_wait_for 100 cmp -s "$image" "$work/received.bin" || fail "the received image differs"
pass "zutftp.exe sent the image; the terminal received it byte for byte"
zu_wait_for 400 zu_box_shown || fail "no outcome after the 22 ticks"
box=$(zu_message_box)
# The box is found before Wine has it on screen now and then (xwd: BadMatch): try again.
zu_wait_for 50 xwd -id "$box" -silent -out "$work/box.xwd" 2>/dev/null || fail "cannot picture the outcome box"
tools/windows/xwd2png.py "$work/box.xwd" "$out/wine-firmware-outcome.png"
zu_answer_box
box_gone() { ! zu_box_shown; }
zu_wait_for 50 box_gone || fail "the outcome box did not close"
# Wine may leave the closed box's place unpainted: another tab and back repaints the page.
click 150 11
sleep 1
click 270 11
sleep 2
shot wine-firmware.png
grep -q "^Enviado com sucesso: 300017 bytes" "$build/bin/saida.txt" || fail "saida.txt: $(head -1 "$build/bin/saida.txt")"
pass "the outcome box after the ticks: $(head -1 "$build/bin/saida.txt")"
echo "screenshots in $out"
