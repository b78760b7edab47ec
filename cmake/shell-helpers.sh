#!/usr/bin/env bash
# Helpers the project's shell scripts share. A script sources this file by a path built from its
# own location, so that it runs from any folder, e.g.
#   source "$(cd "$(dirname "$0")/.." && pwd)/cmake/shell-helpers.sh"
# Nothing here changes the caller's shell options or folder.

# zu_wait_for <tenths of a second> <command...>: runs the command until it succeeds, at most that
# many times, a tenth of a second apart; fails when it never did.
zu_wait_for() {
  local tries=$1
  shift
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# zu_free_display <number...>: prints the first of these X display numbers that no X server
# holds (neither its socket nor its lock file exists); fails when all are taken.
zu_free_display() {
  local n
  for n in "$@"; do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      echo "$n"
      return 0
    fi
  done
  return 1
}

# zu_start_xvfb <log file> <screen, e.g. 1280x1024x24> <display number...>: starts Xvfb on the
# first free display of those, without TCP and without a reset when its last client leaves,
# waits up to 10 s for its socket, exports DISPLAY and sets ZU_XVFB_PID (the caller stops it).
# Fails, saying why (and with the server's log), when all are taken or the server did not start.
zu_start_xvfb() {
  local log=$1 screen=$2
  shift 2
  local display
  if ! display=$(zu_free_display "$@"); then
    echo "X displays :$1 to :${!#} are all taken" >&2
    return 1
  fi
  Xvfb ":$display" -screen 0 "$screen" -nolisten tcp -noreset >"$log" 2>&1 &
  ZU_XVFB_PID=$!
  if ! zu_wait_for 100 test -S "/tmp/.X11-unix/X$display"; then
    cat "$log" >&2
    echo "Xvfb did not start on :$display" >&2
    return 1
  fi
  export DISPLAY=":$display"
}

# zu_enable_deb_src <source package>: when apt-get cannot fetch that source package yet, adds a
# deb-src twin of the system's own Debian entry (/etc/apt/sources.list.d/zu-deb-src.sources)
# and updates the package lists. As root, or with sudo.
zu_enable_deb_src() {
  apt-get source --print-uris -qq "$1" >/dev/null 2>&1 && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
    "${sudo[@]}" tee /etc/apt/sources.list.d/zu-deb-src.sources >/dev/null
  "${sudo[@]}" apt-get update -qq
}

# The service tool's windows under Wine, found by their titles with xdotool.
# zu_window_of <title>: the id of the first window with exactly that title, or nothing.
zu_window_of() { xdotool search --name "^$1\$" 2>/dev/null | head -1; }
# zu_message_box: the tool's message box (the window whose title is the program's), or nothing.
zu_message_box() { zu_window_of ZuProgramas; }
zu_box_shown() { [ -n "$(zu_message_box)" ]; }
# zu_answer_box: presses the message box's OK button (its place in the box's bottom right).
zu_answer_box() {
  local box X Y WIDTH HEIGHT
  box=$(zu_message_box)
  eval "$(xdotool getwindowgeometry --shell "$box")"
  xdotool mousemove $((X + WIDTH - 52)) $((Y + HEIGHT - 22)) click 1
}
