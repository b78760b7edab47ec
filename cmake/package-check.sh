#!/usr/bin/env bash
# The Debian package stage of ./test, on a built tree (default build/, or ZU_BUILD_DIR):
#   1. makes the packages (cpack) and checks what they hold;
#   2. lintian: no error;
#   3. installs zuprogramas, starts the installed ZuProgramas the way its desktop entry does,
#      as an unprivileged user on a private Xvfb display (xcb), presses "Iniciar Sistema" and
#      checks that the tool itself listens on port 1001;
#   4. installs libzucomm-dev and python3-zucomm, builds and runs a small C program against
#      the library (plain -lzucomm, pkg-config, CMake's find_package), the C++ example, and
#      opens the link from Python;
#   5. removes the packages and checks that nothing of them is left.
# It installs system-wide, so it runs as root only; ZU_PACKAGE_CHECK=0 skips it. Whatever
# happens, it removes the packages, stops the X server and deletes the user it created.
set -euo pipefail
cd "$(dirname "$0")/.."

source cmake/skips.sh
source cmake/shell-helpers.sh
skip() { zu_skipped "Debian package check" "$*"; exit 0; }
[ "${ZU_PACKAGE_CHECK:-1}" = 0 ] && skip "ZU_PACKAGE_CHECK=0"
[ "$(id -u)" -eq 0 ] || skip "it installs the package and needs root"
for p in zuprogramas libzucomm-dev python3-zucomm; do
  if dpkg-query -W "$p" >/dev/null 2>&1; then
    skip "$p is installed on this machine already and is left as it is"
  fi
done
if [ -n "$(ss -Hltn 'sport = :1001')" ]; then skip "something listens on port 1001 already"; fi

build=${ZU_BUILD_DIR:-build}
user=zupkgcheck
title="QUORVANE - PROGRAMAS - 2015"
work=$(mktemp -d /tmp/zu-package-check.XXXXXX)
created_user=0 ZU_XVFB_PID="" tool_pid="" installed=()

cleanup() {
  local status=$?
  set +e
  [ -n "$tool_pid" ] && kill "$tool_pid" 2>/dev/null && wait "$tool_pid" 2>/dev/null
  [ -n "$ZU_XVFB_PID" ] && kill "$ZU_XVFB_PID" 2>/dev/null && wait "$ZU_XVFB_PID" 2>/dev/null
  # All in one call: dpkg removes the packages that depend on zuprogramas first.
  [ ${#installed[@]} -gt 0 ] && dpkg --purge "${installed[@]}" >/dev/null 2>&1
  [ "$created_user" = 1 ] && userdel "$user" 2>/dev/null
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() { echo "package check FAILED: $*" >&2; exit 1; }
pass() { echo "  ok: $*"; }

# No "producer | grep -q" below: grep -q leaves at the first match, the producer then dies of
# SIGPIPE, and pipefail turns the match into a failure now and then.
echo "== Debian package check"
(cd "$build" && cpack -G DEB -B "$work/deb") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack could not make the packages"; }
runtime=$(ls "$work"/deb/zuprogramas_*.deb)
dev=$(ls "$work"/deb/libzucomm-dev_*.deb)
python=$(ls "$work"/deb/python3-zucomm_*_all.deb)
for deb in "$runtime" "$dev" "$python"; do
  echo "  $(basename "$deb"): $(du -k "$deb" | cut -f1) KiB," \
    "installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"
done

# What each package holds.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
dpkg-deb -c "$runtime" | awk '{print $6}' | sed 's|^\./|/|' >"$work/runtime.files"
dpkg-deb -c "$dev" | awk '{print $6}' | sed 's|^\./|/|' >"$work/dev.files"
dpkg-deb -c "$python" | awk '{print $6}' | sed 's|^\./|/|' >"$work/python.files"
for f in /usr/bin/ZuProgramas /usr/bin/zutftp /usr/bin/zuconf /usr/bin/zuemu /usr/bin/zuemu-gui \
  "/usr/lib/$multiarch/libzucomm.so.1" /usr/share/man/man1/ZuProgramas.1.gz \
  /usr/share/man/man1/zutftp.1.gz /usr/share/man/man1/zuconf.1.gz /usr/share/man/man1/zuemu.1.gz \
  /usr/share/man/man1/zuemu-gui.1.gz /usr/share/applications/zuprogramas.desktop \
  /usr/share/doc/zuprogramas/copyright /usr/share/doc/zuprogramas/changelog.gz \
  /usr/share/doc/zuprogramas/user-guide.html; do
  grep -qxF "$f" "$work/runtime.files" || fail "zuprogramas lacks $f"
done
for f in "/usr/lib/$multiarch/libzucomm.so" /usr/include/zucomm.h; do
  grep -qxF "$f" "$work/dev.files" || fail "libzucomm-dev lacks $f"
  grep -qxF "$f" "$work/runtime.files" && fail "zuprogramas holds $f, a development file"
done
for f in "/usr/lib/$multiarch/pkgconfig/zucomm.pc" "/usr/lib/$multiarch/cmake/zucomm/zucommConfig.cmake" \
  "/usr/lib/$multiarch/cmake/zucomm/zucommConfigVersion.cmake" /usr/include/zucomm.hpp \
  /usr/share/zucomm/csharp/ZuComm.cs /usr/share/zucomm/pascal/zucomm.pas \
  /usr/share/doc/libzucomm-dev/sdk.html /usr/share/doc/libzucomm-dev/examples/cpp/example.cpp; do
  grep -qxF "$f" "$work/dev.files" || fail "libzucomm-dev lacks $f"
done
grep -qxF /usr/lib/python3/dist-packages/zucomm.py "$work/python.files" ||
  fail "python3-zucomm lacks /usr/lib/python3/dist-packages/zucomm.py"
dpkg-deb -I "$runtime" shlibs | grep -x "libzucomm 1 zuprogramas (>= .*)" >/dev/null ||
  fail "zuprogramas has no shlibs entry for libzucomm.so.1"
dpkg-deb -f "$runtime" Depends | grep -w libcap2-bin >/dev/null || fail "zuprogramas does not depend on libcap2-bin"
pass "package contents: programs, libzucomm.so.1, manual pages; link and header in libzucomm-dev"
pass "libzucomm-dev: zucomm.pc, the CMake package, the kit and its guide; python3-zucomm: the module"

echo "== lintian"
lintian_status=0
lintian --tag-display-limit 0 "$runtime" "$dev" "$python" >"$work/lintian.txt" 2>&1 || lintian_status=$?
sed 's/^/  /' "$work/lintian.txt"
errors=$(grep -c '^E: ' "$work/lintian.txt" || true)
warnings=$(grep -c '^W: ' "$work/lintian.txt" || true)
echo "  lintian: $errors errors, $warnings warnings"
[ "$errors" -eq 0 ] && [ "$lintian_status" -eq 0 ] || fail "lintian reports errors"

echo "== installing zuprogramas"
installed+=(zuprogramas)
dpkg -i "$runtime" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i failed"; }
grep -q "did not get the capability" "$work/dpkg.log" &&
  { cat "$work/dpkg.log"; fail "the postinst could not set the capability"; }
[ "$(getcap /usr/bin/ZuProgramas)" = "/usr/bin/ZuProgramas cap_net_bind_service=ep" ] ||
  fail "ZuProgramas has capabilities '$(getcap /usr/bin/ZuProgramas)'"
for p in zutftp zuconf zuemu zuemu-gui; do
  [ -z "$(getcap "/usr/bin/$p")" ] || fail "$p has a capability: $(getcap "/usr/bin/$p")"
done
pass "ZuProgramas has cap_net_bind_service=ep; zutftp, zuconf, zuemu, zuemu-gui have none"
for p in ZuProgramas zutftp zuconf zuemu zuemu-gui; do
  readelf -d "/usr/bin/$p" | grep -E 'RPATH|RUNPATH' >/dev/null && fail "/usr/bin/$p has an RPATH"
done
readelf -d "/usr/lib/$multiarch/libzucomm.so.1" | grep 'Library soname: \[libzucomm.so.1\]' >/dev/null ||
  fail "libzucomm.so.1 lacks its SONAME"
ldconfig -p | grep -E "libzucomm\.so\.1 .*=> (/usr)?/lib/$multiarch/libzucomm\.so\.1\$" >/dev/null ||
  fail "the loader's cache does not know libzucomm.so.1"
pass "no RPATH; libzucomm.so.1 has its SONAME and is in the loader's cache"

echo "== the installed ZuProgramas as a normal user on Xvfb"
if ! id "$user" >/dev/null 2>&1; then
  useradd --system --user-group --no-create-home --home-dir /nonexistent \
    --shell /usr/sbin/nologin "$user"
  created_user=1
fi
zu_start_xvfb "$work/xvfb.log" 1280x1024x24 84 85 86 || fail "no X server for the tool"

# The command of the desktop entry, found through the user's PATH like a menu does.
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/zuprogramas.desktop)
install -d -o "$user" -g "$user" -m 700 "$work/home" "$work/run"
chmod 755 "$work"
(cd "$work/home" && exec setpriv --reuid="$user" --regid="$user" --init-groups \
  env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
  DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 $exec_line) >"$work/tool.log" 2>&1 &
tool_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name "^$title\$" | head -1) ||
  { cat "$work/tool.log"; fail "the ZuProgramas window did not appear"; }
# /proc/PID belongs to root for a program started with a capability: read the ids instead.
uid=$(id -u "$user")
[ "$(awk '/^Uid:/{print $2, $3, $4, $5}' "/proc/$tool_pid/status")" = "$uid $uid $uid $uid" ] ||
  fail "the tool does not run as $user"
cap_eff=$(awk '/^CapEff/{print $2}' "/proc/$tool_pid/status")
[ "$cap_eff" = 0000000000000400 ] || fail "the tool runs with capabilities $cap_eff"
pass "window shown; the tool runs as $user with cap_net_bind_service only"

# Click "Iniciar Sistema". The window's controls sit at fixed places: the button (128x32) at
# 124,71 in the group box at 19,89 of the first tab's page; only the height of the tab bar
# above the page (about 26 px) depends on the style, and the button is 32 px tall.
xdotool mousemove --window "$window" $((19 + 124 + 64)) $((89 + 71 + 16 + 26)) click 1
listening=""
for _ in $(seq 100); do
  listening=$(ss -Hltnp 'sport = :1001')
  [ -n "$listening" ] && break
  sleep 0.2
done
[ -n "$listening" ] || { cat "$work/tool.log"; fail "nothing listens on port 1001"; }
grep -q "pid=$tool_pid," <<<"$listening" || fail "port 1001 is held by another process: $listening"
pass "after \"Iniciar Sistema\" ZuProgramas listens on port 1001"
kill "$tool_pid"
wait "$tool_pid" 2>/dev/null || true
tool_pid=""

echo "== installing libzucomm-dev and python3-zucomm"
installed+=(libzucomm-dev python3-zucomm)
dpkg -i "$dev" "$python" >"$work/dpkg-dev.log" 2>&1 || { cat "$work/dpkg-dev.log"; fail "dpkg -i failed"; }
version=$(dpkg-deb -f "$dev" Version)
# The probe prints the version it was built with (ZU_VERSION, when given) and the link's port.
cat >"$work/probe.c" <<'C'
#include <stdio.h>
#include <zucomm.h>

#ifndef ZU_VERSION
#define ZU_VERSION "-"
#endif

int main(void) {
    ZuText port;
    if (!ConfigZu(0, 0)) return 1;
    ZuPorta(port);
    printf("%s %.*s\n", ZU_VERSION, port[0], (const char*)port + 1);
    ZuClose();
    return 0;
}
C
cc -Wall -Werror -o "$work/probe" "$work/probe.c" -lzucomm || fail "cannot build against libzucomm"
readelf -d "$work/probe" | grep 'Shared library: \[libzucomm.so.1\]' >/dev/null ||
  fail "a program built against libzucomm does not ask for libzucomm.so.1"
# run_probe <program> <version>: runs it on a port the system picks; fails unless it prints
# that version and a port.
run_probe() {
  local out
  out=$(ZUCOMM_PORT=0 ZUCOMM_BIND=127.0.0.1 "$1") || fail "$1 could not open the link"
  [[ "$out" =~ ^"$2 "[1-9][0-9]*$ ]] || fail "$1 printed '$out', not '$2 <port>'"
  echo "${out#* }"
}
port=$(run_probe "$work/probe" -)
pass "a C program builds against zucomm.h and -lzucomm and opens the link (port $port)"

[ "$(pkg-config --modversion zucomm)" = "$version" ] ||
  fail "pkg-config --modversion zucomm gives '$(pkg-config --modversion zucomm)', not $version"
# shellcheck disable=SC2046  # the flags are separate words
cc -Wall -Werror -DZU_VERSION="\"$(pkg-config --modversion zucomm)\"" -o "$work/probe-pc" \
  "$work/probe.c" $(pkg-config --cflags --libs zucomm) || fail "cannot build with pkg-config"
port=$(run_probe "$work/probe-pc" "$version")
pass "with pkg-config --cflags --libs zucomm: version $version, port $port"

mkdir -p "$work/cmake-probe"
cp "$work/probe.c" "$work/cmake-probe/"
cat >"$work/cmake-probe/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(probe C)
find_package(zucomm 0.1 CONFIG REQUIRED)
add_executable(probe probe.c)
target_compile_definitions(probe PRIVATE "ZU_VERSION=\"${zucomm_VERSION}\"")
target_link_libraries(probe PRIVATE zucomm::zucomm)
CMAKE
cmake -S "$work/cmake-probe" -B "$work/cmake-probe/build" -G Ninja >"$work/cmake-probe.log" 2>&1 &&
  cmake --build "$work/cmake-probe/build" >>"$work/cmake-probe.log" 2>&1 ||
  { cat "$work/cmake-probe.log"; fail "cannot build with find_package(zucomm)"; }
port=$(run_probe "$work/cmake-probe/build/probe" "$version")
pass "with find_package(zucomm CONFIG) and zucomm::zucomm: version $version, port $port"

# The C++ wrapper and the installed example, with the flags pkg-config gives.
# shellcheck disable=SC2046
c++ -std=c++17 -Wall -Wextra -Werror -o "$work/example-cpp" \
  /usr/share/doc/libzucomm-dev/examples/cpp/example.cpp $(pkg-config --cflags --libs zucomm) ||
  fail "the installed C++ example does not build with zucomm.hpp"
pass "the C++ example builds against the installed zucomm.hpp"

# The system's python3, which reads /usr/lib/python3/dist-packages, finds the module and the
# module finds libzucomm.so.1 through the loader.
port=$(cd / && ZUCOMM_PORT=0 ZUCOMM_BIND=127.0.0.1 /usr/bin/python3 -c \
  'import zucomm
with zucomm.Link() as link: print(int(link.port()))') || fail "python3 cannot open the link with zucomm"
[ "$port" -gt 0 ] 2>/dev/null || fail "the Python module's link reports port '$port'"
pass "python3's zucomm module opens the link through libzucomm.so.1 (port $port)"

echo "== removing the packages"
dpkg --purge python3-zucomm libzucomm-dev zuprogramas >"$work/purge.log" 2>&1 ||
  { cat "$work/purge.log"; fail "dpkg --purge failed"; }
installed=()
for f in $(cat "$work/runtime.files" "$work/dev.files" "$work/python.files"); do
  [ -f "$f" ] || [ -L "$f" ] || continue
  fail "$f is left after the packages were removed"
done
ldconfig -p | grep libzucomm >/dev/null && fail "the loader's cache still lists libzucomm"
pass "packages removed; no file of theirs is left"
echo "== Debian package check passed"
