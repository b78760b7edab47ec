#!/usr/bin/env bash
# Renders an SVG icon of packaging/ into a Windows icon file with the sizes Windows asks for
# (16 and 24 in lists and title bars, 32 and 48 on the desktop and in Explorer, 64 and 256
# for large views; 256 is stored as PNG, as Windows Vista and later read it).
# Usage: tools/windows/make-icons.sh ICON.svg OUT.ico
# Needs rsvg-convert (librsvg2-bin) and icotool (icoutils).
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 ICON.svg OUT.ico" >&2; exit 2; }
svg=$1
ico=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pngs=()
for size in 16 24 32 48 64; do
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$work/$size.png"
  pngs+=("$work/$size.png")
done
rsvg-convert -w 256 -h 256 "$svg" -o "$work/256.png"
icotool -c -o "$work/icon.ico" "${pngs[@]}" --raw="$work/256.png"
mv "$work/icon.ico" "$ico"
