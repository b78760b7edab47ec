#!/usr/bin/env bash
# Pictures of the setup program's pages and of the installed tool, for docs/images: the setup
# runs without /S under Wine in a virtual desktop (where Wine draws the title bars, with each
# window's icon) on an Xvfb display of its own, and each page is saved before Enter moves on.
#   installer-welcome.png, installer-folder.png, installer-startmenu.png,
#   installer-installing.png, installer-details.png (the firewall rules in the details),
#   installer-finish.png, installed-tool.png (the installed ZuProgramas, its icon in the title bar)
# Usage: tools/windows/installer-screens.sh [build-dir [png-folder]]  (build-win, docs/images)
# Needs a Windows build with Qt (tools/windows/build.sh) of this tree, which it brings up to date
# (refusing uncommitted changes); makes its setup program with cpack.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build-win}
case $build in /*) ;; *) build=$root/$build ;; esac
out=${2:-$root/docs/images}
mkdir -p "$out"
source "$root/cmake/packages.sh"
source "$root/cmake/shell-helpers.sh"
ZU_PACKAGES=(wine wine64 nsis xvfb xdotool x11-apps)  # x11-apps: xwd
zu_install_packages
fail() { echo "installer screens: $*" >&2; exit 1; }

source "$root/tools/screenshots/fresh-build.sh"
# Pictures of this tree's committed code only, from a build of it that is current.
(cd "$root" && zu_require_committed_tree) || exit 1
# ZU_SETUP_TARGETS: the targets the setup program holds, when the build folder was configured
# with -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON to leave the tests out (default: all).
# shellcheck disable=SC2086
(cd "$root" && zu_require_fresh_build "$build" ${ZU_SETUP_TARGETS:-all}) >"$build/pictures-build.log" 2>&1 ||
  { tail -n 20 "$build/pictures-build.log"; fail "$build is not this tree's, current"; }
(cd "$build" && cpack -G NSIS >cpack.log 2>&1) || { tail -n 20 "$build/cpack.log"; fail "cpack failed"; }
name=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
setup=$build/$name.exe
[ -f "$setup" ] || fail "no $setup"

work=$(mktemp -d)
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
ZU_XVFB_PID=
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -z "$ZU_XVFB_PID" ] || kill "$ZU_XVFB_PID" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
size=1024x720
zu_start_xvfb "$work/xvfb.log" "${size}x24" $(seq 120 129) || fail "no X server for the pictures"
mkdir -p "$WINEPREFIX"
wineboot -i </dev/null >/dev/null 2>&1

# The whole screen is the virtual desktop.
shot() { xwd -root -silent >"$work/shot.xwd" && "$root/tools/windows/xwd2png.py" "$work/shot.xwd" "$out/$1"; }
key() { xdotool key "$@"; }
in_desktop() { wine explorer "/desktop=ZuProgramas,$size" "$@" </dev/null >>"$work/wine.log" 2>&1; }
desktop_up() { xdotool search --name "ZuProgramas - Wine desktop" >/dev/null 2>&1; }

in_desktop "$setup" &
zu_wait_for 300 desktop_up || fail "no Wine desktop"
xdotool windowfocus --sync "$(xdotool search --name "ZuProgramas - Wine desktop" | head -1)" 2>/dev/null || true
sleep 6
for page in installer-welcome installer-folder installer-startmenu; do
  shot "$page.png"
  key Return
  sleep 3
done
shot installer-installing.png
# The page stays when done; its details end with each firewall rule's outcome.
sleep 20
key alt+d
sleep 3
shot installer-details.png
key Return
sleep 3
shot installer-finish.png
key Return
sleep 3
installed="$WINEPREFIX/drive_c/Program Files/ZuProgramas/bin/ZuProgramas.exe"
[ -f "$installed" ] || fail "the setup program installed nothing (see the pictures in $out)"

in_desktop 'C:\Program Files\ZuProgramas\bin\ZuProgramas.exe' &
sleep 12
shot installed-tool.png
echo "pictures in $out"
