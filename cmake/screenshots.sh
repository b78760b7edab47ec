#!/usr/bin/env bash
# Redraws the pictures of docs/images that the user guide and the README show, from this
# tree's programs: zu_screenshots on an Xvfb display of its own with Qt's xcb platform (the
# fonts and style a technician's desktop gives), the link on 127.0.0.1 port 1001 as a
# technician sees it (ZU_SCREENSHOT_PORT picks another; below 1024 needs root).
#   cmake/screenshots.sh [build-folder]      (default: build, a Ninja build of this tree)
# Builds zu_screenshots and zutftp first, and refuses to draw from a build of another tree, a
# build that stays out of date, or a tree with changes that are not committed.
set -euo pipefail
cd "$(dirname "$0")/.."
source cmake/shell-helpers.sh
source tools/screenshots/fresh-build.sh
build="${1:-build}"
port=${ZU_SCREENSHOT_PORT:-1001}
fail() { echo "screenshots: $*" >&2; exit 1; }

if [ "$port" -lt 1024 ] && [ "$(id -u)" -ne 0 ]; then
  fail "port $port needs root (ZU_SCREENSHOT_PORT=5001 draws with another port)"
fi
zu_require_committed_tree || exit 1
zu_require_fresh_build "$build" zu_screenshots zutftp || exit 1

work=$(mktemp -d /tmp/zu-screenshots.XXXXXX)
ZU_XVFB_PID=""
cleanup() {
  [ -z "$ZU_XVFB_PID" ] || { kill "$ZU_XVFB_PID" 2>/dev/null; wait "$ZU_XVFB_PID" 2>/dev/null; }
  rm -rf "$work"
}
trap cleanup EXIT
zu_start_xvfb "$work/xvfb.log" 1280x1024x24 $(seq 130 139) || fail "no X server for the pictures"
QT_QPA_PLATFORM=xcb "$build/bin/zu_screenshots" docs/images "$port"
