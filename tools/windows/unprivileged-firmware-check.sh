#!/usr/bin/env bash
# The installed tool as a standard user uses it on a Windows PC: the setup program installs
# into Program Files, which that user may not write (a folder owned by root here, since Wine
# itself lets every user write everywhere), the tool starts the way its Start-menu shortcut
# starts it (working folder under Program Files), uploads firmware to an emulated terminal
# and shows the outcome. "saida.txt" and "said.txt" must land in the user's
# %LOCALAPPDATA%\ZuProgramas, and nothing may be written under the installation folder.
# Usage: tools/windows/unprivileged-firmware-check.sh SETUP.exe
#   As root (the terminal's TFTP server listens on port 69, and the check makes its user);
#   needs DISPLAY (an X server) and build/bin/zuemu. The setup program must be built with
#   -DZU_IPUPGRADE=127.0.0.1.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
setup=$(realpath "${1:?usage: $0 SETUP.exe}")
: "${DISPLAY:?set DISPLAY (an X server)}"
fail() {
  echo "unprivileged firmware check: $*" >&2
  if [ -n "${prefix:-}" ] && [ -d "$prefix/drive_c/users" ]; then
    echo "  the user's folder ZuProgramas:" >&2
    ls -la "$prefix/drive_c/users/$user/AppData/Local/ZuProgramas" >&2 2>/dev/null || echo "  (none)" >&2
    head -n 3 "$prefix/drive_c/users/$user/AppData/Local/ZuProgramas/saida.txt" >&2 2>/dev/null || true
    [ -f "${work:-}/tool.log" ] && tail -n 5 "$work/tool.log" >&2
    [ -f "${work:-}/terminal.log" ] && tail -n 5 "$work/terminal.log" >&2
  fi
  exit 1
}
pass() { echo "unprivileged firmware check: $*"; }
source "$root/cmake/shell-helpers.sh"
[ "$(id -u)" = 0 ] || fail "needs root (port 69 and a user of its own)"
[ -x "$root/build/bin/zuemu" ] || fail "no build/bin/zuemu"
case $(basename "$setup") in *ipupgrade-127.0.0.1*) ;; *)
  fail "$(basename "$setup") does not send to 127.0.0.1 (build with -DZU_IPUPGRADE=127.0.0.1)" ;;
esac

user=zutecnico
id "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$user"
home=$(getent passwd "$user" | cut -d: -f6)
prefix=$home/wine-zu
work=$(mktemp -d)
chmod 755 "$work"
emu_pid=
installed="$prefix/drive_c/Program Files/ZuProgramas"
as_user() {
  runuser -u "$user" -- env HOME="$home" WINEPREFIX="$prefix" WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY="$DISPLAY" "$@"
}
cleanup() {
  as_user wineserver -k >/dev/null 2>&1 || true
  [ -z "$emu_pid" ] || kill "$emu_pid" 2>/dev/null || true
  rm -rf "$work" "$prefix"
}
trap cleanup EXIT

as_user wineserver -k >/dev/null 2>&1 || true
rm -rf "$prefix"
as_user wineboot -i </dev/null >"$work/wineboot.log" 2>&1 || { tail -n 20 "$work/wineboot.log"; fail "wineboot"; }
cp "$setup" "$work/setup.exe" && chmod 644 "$work/setup.exe"
as_user wine "$work/setup.exe" /S </dev/null >/dev/null 2>&1 || fail "the setup program failed as $user"
[ -f "$installed/bin/ZuProgramas.exe" ] || fail "nothing installed in $installed"
# Program Files as on Windows: the user may read and run, not write.
chown -R root:root "$prefix/drive_c/Program Files"
chmod -R go-w "$prefix/drive_c/Program Files"
as_user touch "$installed/probe" 2>/dev/null && fail "$user can still write $installed"
pass "installed as $user; $installed is not writable for $user"

menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/ZuProgramas"
shortcut="$menu/ZuProgramas.lnk"
[ -f "$shortcut" ] || fail "no Start-menu entry $shortcut"
lnk_field() { python3 "$root/tools/windows/lnk.py" "$shortcut" | sed -n "s/^$1=//p"; }
target=$(lnk_field target)
workdir=$(lnk_field workdir)
[ -n "$target" ] && [ -n "$workdir" ] || fail "the shortcut names no target or working folder"
workdir_unix=$(as_user winepath -u "$workdir" 2>/dev/null)
[ -d "$workdir_unix" ] || fail "the shortcut's working folder $workdir is not there"
pass "the shortcut starts $target in $workdir"

# The terminal in firmware-loading mode, and an image whose name has a blank.
"$root/build/bin/zuemu" --firmware-mode --tftp-listen 127.0.0.1:69 \
  --tftp-save "$work/received.bin" >"$work/terminal.log" 2>&1 &
emu_pid=$!
image="$work/Firmware nova v3.bin"  # typed by xdotool: plain letters
head -c 200021 /dev/urandom >"$image"
chmod 644 "$image"
touch "$work/before"
sleep 1

(cd "$workdir_unix" && as_user wine "$target") </dev/null >"$work/tool.log" 2>&1 &
title="QUORVANE - PROGRAMAS - 2015"
tool_shown() { [ -n "$(zu_window_of "$title")" ]; }
zu_wait_for 600 tool_shown || { cat "$work/tool.log"; fail "no ZuProgramas window"; }
W=$(zu_window_of "$title")
click() { xdotool mousemove --window "$W" "$1" "$2" click 1; }
sleep 2
click 270 11   # the tab "Upgrade de Firmware"
sleep 1
click 357 267  # Edit35
xdotool key --window "$W" ctrl+a
xdotool type --delay 20 "Z:${image//\//\\}"
[ -z "${ZU_CHECK_SHOTS:-}" ] || xwd -id "$W" -silent >"$ZU_CHECK_SHOTS/before-upload.xwd"
click 408 308  # "Upgrade de Firmware"
zu_wait_for 150 zu_box_shown || fail "no confirmation box"
zu_answer_box
zu_wait_for 300 cmp -s "$image" "$work/received.bin" ||
  fail "the terminal did not receive the image ($(stat -c %s "$work/received.bin" 2>/dev/null || echo 0) bytes)"
pass "the client sent the image; the terminal received it byte for byte"
zu_wait_for 450 zu_box_shown || fail "no outcome box after the 22 ticks"
own="$prefix/drive_c/users/$user/AppData/Local/ZuProgramas"
first=$(head -n 1 "$own/said.txt" 2>/dev/null || true)
case $first in "Enviado com sucesso: 200021 bytes"*) ;; *)
  fail "said.txt in $own: '${first}'" ;;
esac
[ -f "$own/saida.txt" ] || fail "no saida.txt in $own"
zu_answer_box
pass "the outcome after the ticks: $first (from $own)"
written=$(find "$prefix/drive_c/Program Files" -newer "$work/before" | head -5)
[ -z "$written" ] || fail "written under Program Files: $written"
pass "nothing written under the installation folder"
