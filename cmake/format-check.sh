#!/usr/bin/env bash
# Checks that every tracked C/C++ source and header is formatted as .clang-format says.
# Lists the files that differ and exits 1 when any does; 0 when all are formatted.
# Usage: cmake/format-check.sh   (CLANG_FORMAT names another clang-format; default Debian's 14)
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format || true)}
[ -n "$clang_format" ] || { echo "clang-format not found (Debian package clang-format)" >&2; exit 2; }

mapfile -t files < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hh' '*.hpp' '*.hxx')
[ ${#files[@]} -gt 0 ] || { echo "No C/C++ files tracked here" >&2; exit 2; }
status=0
out=$("$clang_format" --dry-run --Werror "${files[@]}" 2>&1) || status=$?
# Each difference is reported as "<file>:<line>:<col>: error: code should be clang-formatted".
mapfile -t differ < <(printf '%s\n' "$out" |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | uniq)
if [ ${#differ[@]} -gt 0 ]; then
  echo "Not formatted as .clang-format says (${#differ[@]} of ${#files[@]} files):"
  printf '  %s\n' "${differ[@]}"
  echo "Fix with: $clang_format -i <file>...   (from the top of the source tree)"
  exit 1
fi
if [ "$status" != 0 ]; then
  # Failed without naming a difference: a broken .clang-format or an unreadable file.
  printf '%s\n' "$out" >&2
  echo "clang-format failed (exit $status)" >&2
  exit 2
fi
echo "All ${#files[@]} C/C++ files are formatted."
