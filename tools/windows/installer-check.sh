#!/usr/bin/env bash
# Makes the NSIS setup program from a Windows build and checks it under Wine the way a
# technician uses it: a silent install, the installed ZuProgramas.exe opens its window, the
# Start-menu entries exist, and the silent uninstall removes the programs and the entries.
# Usage: tools/windows/installer-check.sh [build-dir]   (default build-win)
# Needs WINEPREFIX and DISPLAY (an X server, e.g. Xvfb) set by the caller.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build-win}
case $build in /*) ;; *) build=$root/$build ;; esac
: "${WINEPREFIX:?set WINEPREFIX}" "${DISPLAY:?set DISPLAY (an X server)}"
fail() { echo "installer check: $*" >&2; exit 1; }
# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() { local n=$1; shift; for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done; return 1; }

(cd "$build" && cpack -G NSIS >cpack.log 2>&1) || { tail -n 20 "$build/cpack.log"; fail "cpack failed"; }
setup=$(ls "$build"/ZuProgramas-*-win64-setup.exe | head -1)
echo "setup program: $(basename "$setup"), $(( $(stat -c %s "$setup") / 1024 )) KiB"

installed="$WINEPREFIX/drive_c/Program Files/ZuProgramas"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/ZuProgramas"
rm -rf "$installed"
wine "$setup" /S </dev/null >/dev/null 2>&1 || fail "the setup program failed"
for f in ZuProgramas.exe zuemu-gui.exe zuemu.exe zutftp.exe zucomm.dll Qt6Core.dll Qt6Gui.dll \
         Qt6Widgets.dll platforms/qwindows.dll; do
  [ -f "$installed/bin/$f" ] || fail "bin/$f was not installed"
done
for entry in "ZuProgramas.lnk" "Terminal emulado (zuemu-gui).lnk" "Uninstall.lnk"; do
  [ -f "$menu/$entry" ] || fail "no Start-menu entry $entry"
done
echo "installed: the programs, their DLLs and three Start-menu entries"

wine 'C:\Program Files\ZuProgramas\bin\ZuProgramas.exe' </dev/null >/dev/null 2>&1 &
app=$!
window_shown() { xdotool search --name "QUORVANE - PROGRAMAS - 2015" >/dev/null 2>&1; }
shown=0
wait_for 300 window_shown && shown=1
wine taskkill /IM ZuProgramas.exe /F </dev/null >/dev/null 2>&1 || true
wait "$app" 2>/dev/null || true
[ "$shown" = 1 ] || fail "the installed ZuProgramas.exe showed no window within 30 s"
echo "the installed ZuProgramas.exe opened its window"

# The uninstaller copies itself away and returns at once; its copy removes the files.
wine "$installed/Uninstall.exe" /S </dev/null >/dev/null 2>&1 || fail "the uninstaller failed"
gone() { [ ! -e "$installed/bin/ZuProgramas.exe" ] && [ ! -e "$menu" ]; }
wait_for 300 gone || fail "the uninstaller left $(find "$installed" "$menu" 2>/dev/null | head -3)"
echo "uninstalled: programs and Start-menu entries removed"
