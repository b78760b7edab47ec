#!/usr/bin/env bash
# Redraws the pictures of docs/ (user guide and README) offscreen:
#   cmake/screenshots.sh [build-folder]      (default: build)
# Builds zu_screenshots when missing; needs no display.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake --build "$build" --target zu_screenshots
QT_QPA_PLATFORM=offscreen "$build/bin/zu_screenshots" docs/images
