#!/usr/bin/env bash
# Makes the NSIS setup program from a Windows build and checks it under Wine the way a
# technician uses it, and what Wine itself does not enforce:
#  - the generated script: the firewall rules added at install and removed at uninstall, and
#    the check that no program of the installation runs, in both;
#  - the developer kit ("Kit de desenvolvimento"): offered unticked, its files as the setup
#    program carries them (both DLLs' exports among them), and nothing of it in a default install;
#  - a silent install; the files, and each Start-menu shortcut read back (tools/windows/lnk.py):
#    its target, working folder and icon;
#  - the version resource, icon, manifest and subsystem of each installed program and DLL, the
#    shipped DLLs stripped, the setup program's own version and icon (tools/windows/pe-check.py);
#  - the installed ZuProgramas.exe opens its window; while it runs, a second silent install and
#    an uninstall refuse to go on (exit code 3) and change nothing;
#  - tools/windows/unprivileged-firmware-check.sh, when present and executable;
#  - the silent uninstall removes the programs and the entries.
# Usage: tools/windows/installer-check.sh [build-dir]   (default build-win)
# Needs WINEPREFIX and DISPLAY (an X server, e.g. Xvfb) set by the caller.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build-win}
case $build in /*) ;; *) build=$root/$build ;; esac
: "${WINEPREFIX:?set WINEPREFIX}" "${DISPLAY:?set DISPLAY (an X server)}"
source "$root/cmake/shell-helpers.sh"
fail() { echo "installer check: $*" >&2; exit 1; }

(cd "$build" && cpack -G NSIS >cpack.log 2>&1) || { tail -n 20 "$build/cpack.log"; fail "cpack failed"; }
# The name this configuration gives (a build for another firmware address has its own).
name=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
setup=$build/$name.exe
[ -f "$setup" ] || fail "cpack made no $name.exe"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
echo "setup program: $(basename "$setup"), $(( $(stat -c %s "$setup") / 1024 )) KiB"

# --- The generated script, as makensis reads it (macros expanded). ---
nsi=$build/_CPack_Packages/win64/NSIS/project.nsi
[ -f "$nsi" ] || fail "no generated script $nsi"
expanded=$(mktemp)
trap 'rm -f "$expanded"' EXIT
(cd "$(dirname "$nsi")" && makensis -V1 -PPO project.nsi) >"$expanded" 2>&1 ||
  { tail -n 20 "$expanded"; fail "makensis cannot preprocess $nsi"; }
# The body of one section, by its name.
section() { awk -v want="Section \"$1\"" 'index($0, want) == 1 {inside = 1; next} /^SectionEnd/ {inside = 0} inside' "$expanded"; }
install_section=$(section "-Core installation")
uninstall_section=$(section "Uninstall")
# The running-program check: a section of its own, the first, so that it runs before any
# section copies files.
check_section=$(section "-Running programs closed")
[ -n "$install_section" ] && [ -n "$uninstall_section" ] && [ -n "$check_section" ] ||
  fail "no install, uninstall or running-program check section in $nsi"
first=$(grep -m 1 '^Section ' "$expanded")
[ "$first" = 'Section "-Running programs closed"' ] || fail "the first section is '$first', not the running-program check"
netsh='nsExec::ExecToLog '"'"'"$SYSDIR\netsh.exe" advfirewall firewall'
rules=(
  "ZuProgramas - terminais (TCP)|ZuProgramas.exe|TCP"
  "ZuProgramas - upgrade de firmware (UDP)|zutftp.exe|UDP"
  "ZuProgramas - terminal emulado zuemu (UDP)|zuemu.exe|UDP"
  "ZuProgramas - terminal emulado zuemu-gui (UDP)|zuemu-gui.exe|UDP"
  "ZuProgramas - configuracoes zuconf (TCP)|zuconf.exe|TCP"
)
for rule in "${rules[@]}"; do
  IFS='|' read -r rule_name program protocol <<<"$rule"
  add="$netsh add rule name=\"$rule_name\" dir=in action=allow program=\"\$INSTDIR\\bin\\$program\" protocol=$protocol profile=any enable=yes"
  grep -qF "$add" <<<"$install_section" || fail "the install adds no firewall rule \"$rule_name\" ($program, $protocol)"
  grep -qF "$netsh delete rule name=\"$rule_name\"" <<<"$uninstall_section" ||
    fail "the uninstall does not delete the firewall rule \"$rule_name\""
done
# Every add's exit code reaches the details (Pop after each netsh, a DetailPrint naming the rule).
[ "$(grep -c 'Firewall rule NOT added' <<<"$install_section")" -ge ${#rules[@]} ] ||
  fail "a failed firewall rule is not reported in the install's details"
for s in install uninstall; do
  body=check_section; [ $s = uninstall ] && body=uninstall_section
  for mutex in 'Global\ZuProgramas-running' 'Global\ZuProgramas-zuemu-gui-running'; do
    grep -qF "OpenMutexW(i 0x00100000, i 0, w \"$mutex\")" <<<"${!body}" ||
      fail "the $s does not check for the running program ($mutex)"
  done
done
grep -q 'LicenseData\|MUI_PAGE_LICENSE' "$nsi" && fail "the setup program still has a licence page"
echo "script: ${#rules[@]} firewall rules added and removed, the running-program check in install and uninstall, no licence page"

# --- The developer kit: an unticked section (/o), and the files it installs as CPack staged
# them for the setup program. ---
grep -q '^Section /o "Kit de desenvolvimento"' "$expanded" ||
  fail "the setup program offers no unticked section \"Kit de desenvolvimento\""
kit=$build/_CPack_Packages/win64/NSIS/$name/kit
[ -d "$kit/sdk" ] || fail "no developer kit staged in $kit"
x86_build=$(sed -n 's/^ZU_WINDOWS_X86_BUILD:PATH=//p' "$build/CMakeCache.txt")
kit_files=(sdk/include/zucomm.h sdk/zucomm.def sdk/x64/zucomm.dll sdk/x64/zucomm.lib sdk/x64/libzucomm.dll.a)
[ -z "$x86_build" ] || kit_files+=(sdk/x86/zucomm.dll sdk/x86/zucomm.lib sdk/x86/libzucomm.dll.a)
# Each folder of the repository's sdk/ (a binding and its example) goes in whole, but for a
# CMakeLists.txt; the guide as HTML.
if [ -d "$root/sdk" ]; then
  while IFS= read -r f; do kit_files+=("sdk/$f"); done < <(cd "$root/sdk" &&
    find . -mindepth 2 -type f ! -name CMakeLists.txt -printf '%P\n')
  while IFS= read -r f; do
    [ ! -e "$kit/sdk/$f" ] || fail "the developer kit carries the Linux build's $f"
  done < <(cd "$root/sdk" && find . -mindepth 1 -maxdepth 1 -type f -printf '%P\n')
fi
[ ! -f "$root/docs/sdk.md" ] || kit_files+=(sdk/sdk.html)
for f in "${kit_files[@]}"; do
  [ -f "$kit/$f" ] || fail "the developer kit lacks $f"
done
objdump_for() { case $(file -b "$1") in *80386*) echo i686-w64-mingw32-objdump ;; *) echo x86_64-w64-mingw32-objdump ;; esac; }
for arch in x64 x86; do
  dll=$kit/sdk/$arch/zucomm.dll
  [ -f "$dll" ] || continue
  want='x86-64'; [ $arch = x64 ] || want='Intel 80386'
  file -b "$dll" | grep -q "$want" || fail "sdk/$arch/zucomm.dll is not for $want: $(file -b "$dll")"
  bash "$root/tests/zucomm/check_dll_exports.sh" "$(objdump_for "$dll")" "$dll" "$root/zucomm/zucomm.h" >/dev/null ||
    fail "sdk/$arch/zucomm.dll does not export the operations of zucomm.h under their plain names"
done
echo "developer kit: offered unticked, ${#kit_files[@]} files${x86_build:+, 32-bit DLL included}; both DLLs export the 22 plain names"

# --- Silent install. ---
installed="$WINEPREFIX/drive_c/Program Files/ZuProgramas"
win_installed='C:\Program Files\ZuProgramas'
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/ZuProgramas"
rm -rf "$installed"
wine "$setup" /S </dev/null >/dev/null 2>&1 || fail "the setup program failed"
for f in bin/ZuProgramas.exe bin/zuemu-gui.exe bin/zuemu.exe bin/zutftp.exe bin/zuconf.exe bin/zucomm.dll \
         bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll bin/platforms/qwindows.dll \
         "doc/ZuProgramas on Windows.html" "doc/ZuProgramas user guide.html" \
         doc/images/installer-details.png doc/images/zuprogramas-firmware.png doc/Copyright.txt; do
  [ -f "$installed/$f" ] || fail "$f was not installed"
done
[ ! -e "$installed/doc/README.md" ] || fail "the developers' README.md is installed"
for f in sdk include lib; do
  [ ! -e "$installed/$f" ] || fail "a default install put $f in the installation (the developer kit is not chosen by default)"
done
grep -q 'netsh advfirewall firewall delete rule' "$installed/doc/ZuProgramas on Windows.html" ||
  fail "the installed guide does not say how to remove the firewall rules"
grep -q 'id="when-something-goes-wrong"' "$installed/doc/ZuProgramas user guide.html" ||
  fail "the installed user guide has no troubleshooting section"

# Each Start-menu entry: what it starts, from where, with which icon.
# C:\... of the prefix as a path here.
unix_path() { local p=${1//\\//}; case $p in [Cc]:/*) echo "$WINEPREFIX/drive_c/${p:3}" ;; *) echo "$p" ;; esac; }
entries=(
  "ZuProgramas.lnk|bin\\ZuProgramas.exe|window"
  "Terminal emulado (zuemu-gui).lnk|bin\\zuemu-gui.exe|window"
  "ZuProgramas on Windows (guide).lnk|doc\\ZuProgramas on Windows.html|document"
  "ZuProgramas user guide.lnk|doc\\ZuProgramas user guide.html|document"
  "Uninstall.lnk|Uninstall.exe|uninstaller"
)
[ "$(find "$menu" -name '*.lnk' | wc -l)" = ${#entries[@]} ] ||
  fail "Start-menu entries: $(cd "$menu" && ls | tr '\n' ' '), not ${#entries[@]}"
for entry in "${entries[@]}"; do
  IFS='|' read -r lnk target kind <<<"$entry"
  [ -f "$menu/$lnk" ] || fail "no Start-menu entry $lnk"
  fields=$(/usr/bin/python3 "$root/tools/windows/lnk.py" "$menu/$lnk") || fail "cannot read $lnk"
  field() { sed -n "s/^$1=//p" <<<"$fields"; }
  [ "$(field target)" = "$win_installed\\$target" ] || fail "$lnk starts '$(field target)', not '$win_installed\\$target'"
  workdir=$(field workdir)
  case $workdir in "$win_installed" | "$win_installed\\"*) ;; *) fail "$lnk starts in '$workdir', outside the installation" ;; esac
  [ -d "$(unix_path "$workdir")" ] || fail "$lnk starts in '$workdir', which does not exist"
  icon=$(field icon)
  if [ -n "$icon" ]; then  # otherwise Windows shows the target's own first icon
    [ -f "$(unix_path "$icon")" ] || fail "$lnk has the icon '$icon', which does not exist"
  fi
  if [ "$kind" = window ] && [ -n "$icon" ] && [ "$icon" != "$(field target)" ]; then
    fail "$lnk shows '$icon', not its program's icon"
  fi
  echo "shortcut $lnk: $(field target), in $workdir, icon ${icon:-of the target}"
done

# The resources of what was installed, and the setup program's own.
pe_args=(window="$installed/bin/ZuProgramas.exe" window="$installed/bin/zuemu-gui.exe"
  console="$installed/bin/zuemu.exe" console="$installed/bin/zutftp.exe"
  console="$installed/bin/zuconf.exe"
  dll="$installed/bin/zucomm.dll" setup="$setup")
while IFS= read -r dll; do
  [ "$(basename "$dll")" = zucomm.dll ] || pe_args+=(shipped="$dll")
done < <(find "$installed/bin" -name '*.dll' | sort)
/usr/bin/python3 "$root/tools/windows/pe-check.py" "$version" "${pe_args[@]}" || fail "resources of the installed files"

# --- The installed tool; a second setup and the uninstaller while it runs. ---
tool_pid=
stop_tool() {
  wine taskkill /IM ZuProgramas.exe /F </dev/null >/dev/null 2>&1 || true
  [ -z "$tool_pid" ] || wait "$tool_pid" 2>/dev/null || true
  tool_pid=
}
trap 'stop_tool; rm -f "$expanded"' EXIT
(cd "$installed" && exec wine "$win_installed\\bin\\ZuProgramas.exe") </dev/null >/dev/null 2>&1 &
tool_pid=$!
window_shown() { xdotool search --name "QUORVANE - PROGRAMAS - 2015" >/dev/null 2>&1; }
zu_wait_for 300 window_shown || fail "the installed ZuProgramas.exe showed no window within 30 s"
echo "the installed ZuProgramas.exe opened its window"
before=$(stat -c %Y "$installed/bin/ZuProgramas.exe")
status=0
wine "$setup" /S </dev/null >/dev/null 2>&1 || status=$?
[ "$status" = 3 ] || fail "a silent setup while ZuProgramas runs ended with $status, not 3 (refused)"
status=0
# _?= runs the uninstaller in place, so its exit code is its own. It takes the rest of the
# command line unquoted, and Wine quotes an argument with blanks: the folder's short name.
short=$(winepath -s "$win_installed" 2>/dev/null | tr -d '\r')
[ -n "$short" ] || fail "no short name for $win_installed"
wine "$installed/Uninstall.exe" /S "_?=$short" </dev/null >/dev/null 2>&1 || status=$?
[ "$status" = 3 ] || fail "a silent uninstall while ZuProgramas runs ended with $status, not 3 (refused)"
[ -f "$installed/bin/ZuProgramas.exe" ] && [ "$(stat -c %Y "$installed/bin/ZuProgramas.exe")" = "$before" ] ||
  fail "the refused setup or uninstall changed the installed files"
stop_tool
echo "while ZuProgramas runs: the setup program and the uninstaller refuse (exit code 3) and change nothing"

# --- The firmware tab as a user without rights to the installation folder. ---
if [ -x "$root/tools/windows/unprivileged-firmware-check.sh" ]; then
  "$root/tools/windows/unprivileged-firmware-check.sh" "$setup" || fail "the unprivileged firmware check failed"
fi

# --- Silent uninstall. The uninstaller copies itself away and returns at once; its copy
# removes the files. ---
wine "$installed/Uninstall.exe" /S </dev/null >/dev/null 2>&1 || fail "the uninstaller failed"
gone() { [ ! -e "$installed/bin/ZuProgramas.exe" ] && [ ! -e "$menu" ]; }
zu_wait_for 300 gone || fail "the uninstaller left $(find "$installed" "$menu" 2>/dev/null | head -3)"
echo "uninstalled: programs and Start-menu entries removed"
