#!/usr/bin/env bash
# Every manual page formats without a warning from man/groff (the check lintian runs on an
# installed page) and names its program in its NAME line.
# Usage: manpages_test.sh <folder of the .1 pages>; exit 77 (skipped) without man, groff or col.
set -uo pipefail
folder=$1
for tool in man groff col; do
    command -v $tool >/dev/null || { echo "Skipped: manual pages: $tool is not installed"; exit 77; }
done
passed=0 failed=0
for page in "$folder"/*.1; do
    name=$(basename "$page" .1)
    problems=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    # The NAME line as man shows it: "<program> - <what it does>".
    name_line=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | col -b |
        awk '/^NAME/{getline; print; exit}' | sed 's/^ *//')
    case $name_line in
        "$name - "?*) ;;
        *) problems+="${problems:+$'\n'}NAME line is '$name_line'" ;;
    esac
    if [ -n "$problems" ]; then
        echo "FAIL $name.1:"; echo "$problems" | sed 's/^/  /'; failed=$((failed + 1))
    else
        passed=$((passed + 1))
    fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
